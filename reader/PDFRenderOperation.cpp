/*
 * Draws one PDF page, or a fraction of it, onto white and passes the picture to the target. An
 * operation made from a URL has neither document nor page until render() runs; render() keeps both
 * in members, and mediaRect() reads that page, so its answer can change once rendering has begun.
 * Both main() and a direct syncLoad() take the same path: render, pack the result, deliver on the
 * main thread.
 */
#include "reader/PDFRenderOperation.h"

#include "base/views/PageDrawing.h"
#include "base/views/PageTheme.h"

#include "base/AppServices.h"
#include "platform/foundation/MainThread.h"
#include "platform/pdfkit/BitmapContext.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QString>
#include <QtMath>

namespace {

double mainScreenScale()
{
    const AppServices *services = AppServices::current();
    // Without services the scale is 0, which is not 1.0, so render() leaves the context's
    // interpolation as it is.
    return services ? services->getMainScreenScale() : 0;
}

} // namespace

PDFRenderOperation::PDFRenderOperation(std::shared_ptr<pdfkit::PdfDocument> pdf,
    std::shared_ptr<const pdfkit::PdfPage> page, const QSizeF &size, const QRectF &cropRect, Target target,
    const QVariant &param)
    : object_(std::move(target))
    , param_(param)
    , size_(size)
    , pdf_(std::move(pdf))
    , page_(std::move(page))
    , cropRect_(cropRect)
    , screenScale_(mainScreenScale())
{
}

PDFRenderOperation::PDFRenderOperation(const QUrl &pdfUrl, qint64 pageNo, const QSizeF &size,
    const QRectF &cropRect, Target target, const QVariant &param)
    : object_(std::move(target))
    , param_(param)
    , size_(size)
    , cropRect_(cropRect)
    , pdfUrl_(pdfUrl)
    , pageNo_(pageNo)
    , screenScale_(mainScreenScale())
{
}

PDFRenderOperation::~PDFRenderOperation() = default;

void PDFRenderOperation::main()
{
    syncLoad();
}

QRectF PDFRenderOperation::mediaRect() const
{
    const QRectF box = page_ ? PageDrawing::visibleBox(*page_) : QRectF(0, 0, 612, 792);
    // Crop (0.5, 0, 0.5, 1) of a 612 x 792 box at the origin gives (306, 0, 306, 792), its right
    // half.
    return QRectF(box.x() + box.width() * cropRect_.x(), box.y() + box.height() * cropRect_.y(),
        box.width() * cropRect_.width(), box.height() * cropRect_.height());
}

QImage PDFRenderOperation::render()
{
    if (!pdf_ && pdfUrl_.isValid()) {
        const QString path = pdfUrl_.toLocalFile();
        if (!path.isEmpty()) {
            pdf_ = pdfkit::PdfDocument::open(path);
            const AppServices *services = AppServices::current();
            const QString password = services ? services->passwordForFile(path) : QString();
            if (pdf_ && !password.isEmpty())
                pdf_->unlock(password.toUtf8());
        }
    }
    // The range is checked on the 64-bit number before it is narrowed to int; outside it page_
    // stays null and drawing goes on without a page.
    if (!page_ && pdf_ && pageNo_ >= 1 && pageNo_ <= pdf_->pageCount())
        page_ = pdf_->page(int(pageNo_));

    if (!(size_.width() > 0 && size_.height() > 0)) // also NaN
        return {};
    // An image of whole pixels; the page is still scaled to the exact size given.
    const QSize pixels(qCeil(size_.width() - 1e-9), qCeil(size_.height() - 1e-9));
    // The page leaves its background transparent: the picture starts white.
    pdfkit::BitmapContext context(pixels, Qt::white);
    if (context.isNull())
        return {};
    QPainter &painter = context.painter();
    // The tint covers whole pixels, not just size_: a width of 100.2 makes 101 pixels, and the
    // last, partly covered column is tinted too.
    const QRectF whole(QPointF(0, 0), QSizeF(pixels));
    if (screenScale_ == 1.0)
        context.setInterpolation(pdfkit::BitmapContext::Interpolation::Medium);
    PageDrawing::draw(painter, page_.get(), size_, mediaRect());
    PageTheme::current(PageTheme::PageColour::Multiply).apply(painter, whole);
    return context.takeImage();
}

void PDFRenderOperation::syncLoad()
{
    const QImage image = render();
    QVariantMap result;
    if (!image.isNull()) {
        result.insert(QStringLiteral("image"), image);
        if (param_.isValid())
            result.insert(QStringLiteral("param"), param_);
    }
    // Delivery only on the main thread, so targets need no locking.
    fnd::MainThread::runOrPost([target = object_, result] {
        // The closure owns copies of the target and the result, so it does not need the operation
        // when it runs.
        if (target)
            target(result);
    });
}
