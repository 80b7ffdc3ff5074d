/*
 * Drives one web view from load to a picture or PDF by acting as its delegate. start() arms the
 * cap and loads; the load reports lead to settle(), whose timer runs afterSettling(), which takes
 * the view's picture or calls print(), and finish() delivers the result. Late callbacks are
 * dropped by checking m_state, and those handed to the view also hold a copy of m_alive, which
 * tells them whether this render still exists.
 */
#include "platform/web/WebRender.h"

#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebView.h"

#include <QPageLayout>
#include <QPainter>
#include <QTemporaryFile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace ui {

WebRender::WebRender(const WebRenderRequest &request, Output output, const QPageSize &pageSize, Done done)
    : m_request(request)
    , m_output(output)
    , m_pageSize(pageSize)
    , m_done(std::move(done))
{
    m_cap.setSingleShot(true);
    m_cap.setTimerType(Qt::PreciseTimer); // a deadline: never early, and on time
    m_step.setSingleShot(true);
    QObject::connect(&m_cap, &QTimer::timeout, [this] { finish({}); });
}

// The view is not owned and must outlive the render. Its delegate is cleared only while it is
// still this render, so a successor's is left alone.
WebRender::~WebRender()
{
    *m_alive = false;
    if (m_view && m_view->delegate() == this)
        m_view->setDelegate(nullptr);
}

void WebRender::start(WebView *view, std::function<void()> finished)
{
    m_view = view;
    m_finished = std::move(finished);
    // Set before the load calls below, since webViewShouldStartLoad() refuses navigations in any
    // later state.
    m_state = State::Loading;
    // The cap covers loading, settling and printing together; a negative capMs counts as 0.
    m_cap.start(qMax(0, m_request.capMs));

    view->setGroundColor(m_request.transparent ? QColor(Qt::transparent) : QColor(Qt::white));
    view->engineView()->setAttribute(Qt::WA_TranslucentBackground, m_request.transparent);
    view->showOffScreen(m_request.size, m_request.scale);
    view->setDelegate(this);
    if (m_request.restriction)
        view->loadRestrictedHtml(m_request.html, m_request.baseFile, *m_request.restriction);
    else
        view->loadHtmlString(m_request.html, m_request.baseFile);
}

bool WebRender::webViewShouldStartLoad(WebView *, const QUrl &url, WebNavigationType)
{
    if (url.path().contains(QLatin1String("MathJax/End"))) {
        // A signal during loading moves straight to Settling, so the finish report that follows is
        // ignored and cannot start a second pause.
        if (m_state == State::Settling || m_state == State::Loading)
            settle(0);
        return false;
    }
    // Once the load has finished, the page can no longer navigate away from what is being
    // rendered.
    return m_state == State::Loading;
}

void WebRender::webViewDidStartLoad(WebView *)
{
    m_started = true;
}

void WebRender::webViewDidFinishLoad(WebView *)
{
    if (m_state != State::Loading || !m_started)
        return;
    settle(m_request.formulas ? m_request.formulaMs : m_request.settleMs);
}

void WebRender::webViewDidFailLoad(WebView *, const QString &)
{
    if (m_state == State::Loading && m_started)
        finish({});
}

void WebRender::settle(int ms)
{
    m_state = State::Settling;
    // settle() can run twice: with formulaMs at 3000 and the end signalled after 400 ms, the
    // second call replaces the remaining 2600 ms with 0. Without the disconnect, afterSettling()
    // would then run twice on one timeout.
    m_step.disconnect();
    QObject::connect(&m_step, &QTimer::timeout, [this] { afterSettling(); });
    m_step.start(qMax(0, ms));
}

void WebRender::afterSettling()
{
    m_state = State::Framing;
    std::shared_ptr<bool> alive = m_alive;
    if (m_output == Output::Pdf) {
        m_view->whenFrameShown([this, alive] {
            if (*alive && m_state == State::Framing)
                print(false);
        });
        return;
    }
    m_view->settledPicture({}, {}, [this, alive](const QImage &shot) {
        if (!*alive || m_state != State::Framing)
            return;
        if (shot.isNull() || isBlank(shot)) {
            print(true); // the compositor gave nothing: the page printed shows what it holds
            return;
        }
        Result r;
        r.picture = shot;
        r.picture.setDevicePixelRatio(m_request.scale > 0 ? m_request.scale : 1);
        finish(r);
    });
}

void WebRender::print(bool forPicture)
{
    m_state = State::Printing;
    QPageSize pageSize = m_pageSize;
    // The picture fallback ignores the caller's page size: a page of the requested size in points
    // keeps the picture's proportions.
    if (forPicture || !pageSize.isValid())
        pageSize = QPageSize(m_request.size, QPageSize::Point);
    std::shared_ptr<bool> alive = m_alive;
    m_view->createPdf(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF()),
        [this, alive, forPicture](const QByteArray &pdf) {
            if (!*alive || m_state != State::Printing)
                return;
            Result r;
            if (!forPicture) {
                r.pdf = pdf;
            } else {
                const qreal scale = m_request.scale > 0 ? m_request.scale : 1;
                // A 200 x 100 request at scale 2 gives 400 x 200 pixels, and the ratio of 2 makes
                // it measure 200 x 100 again.
                r.picture = pictureOfPdf(pdf, (m_request.size * scale).toSize());
                if (!r.picture.isNull())
                    r.picture.setDevicePixelRatio(scale);
            }
            finish(r);
        });
}

void WebRender::finish(Result result)
{
    // The cap and a view callback can both get here; only the first delivers.
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    m_cap.stop();
    m_step.stop();
    if (m_view) {
        // The delegate goes first, so that no report caused by stopping the load comes back to
        // this render.
        m_view->setDelegate(nullptr);
        m_view->stopLoading();
    }
    // The result first, then the pool, which may delete this render.
    std::shared_ptr<bool> alive = m_alive;
    // The caller's handler may delete this render too, so the local copy of the flag is read
    // before m_finished is touched.
    if (m_done)
        m_done(result);
    if (*alive && m_finished)
        m_finished();
}

bool WebRender::isBlank(const QImage &image)
{
    if (image.isNull())
        return true;
    // One 32-bit format lets whole pixels be compared as integers. A fully transparent image
    // counts as blank as well.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

QImage WebRender::pictureOfPdf(const QByteArray &pdf, const QSize &pixels)
{
    if (!pdf.startsWith("%PDF") || pixels.isEmpty())
        return {};
    // Our PDF engine opens files: the bytes pass through a private temporary file.
    QTemporaryFile file;
    // Flushed because the PDF engine reads the file by name, and buffered bytes would be missing
    // there.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    const std::unique_ptr<pdfkit::PdfDocument> doc = pdfkit::PdfDocument::open(file.fileName());
    if (!doc || doc->pageCount() < 1)
        return {};
    const std::unique_ptr<pdfkit::PdfPage> page = doc->page(1);
    const QRectF box = page->cropBox();
    if (box.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Page space is y upwards: flip it onto the picture, the page's top-left at (0, 0).
    p.scale(pixels.width() / box.width(), pixels.height() / box.height());
    // The last transform applies first: y is negated, then moved by the box's larger y, then
    // scaled. In a box from 0 to 842, y = 842 lands on row 0 and y = 0 on the bottom edge.
    p.translate(-box.left(), box.bottom());
    p.scale(1, -1);
    if (!page->draw(p))
        return {};
    p.end();
    return image;
}

} // namespace ui
