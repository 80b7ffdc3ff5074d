#include "epub/EPubWebView.h"

#include "platform/web/WebRestriction.h"
#include "platform/web/WebViewDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

// The web view's reports: only the load this view started counts, and the page navigates nowhere.
class EPubWebView::Delegate : public ui::WebViewDelegate
{
public:
    explicit Delegate(EPubWebView &owner)
        : m_owner(owner)
    {
    }
    bool m_expectLoad = false;
    // Reports of the page shown before (a stopped load) still arrive after a new load started:
    // only those after this load's own start count.
    bool m_started = false;

    bool webViewShouldStartLoad(ui::WebView *, const QUrl &, ui::WebNavigationType type) override
    {
        // A link, a form or a page's own navigation would leave the file the view shows.
        return m_expectLoad && type == ui::WebNavigationType::Other;
    }
    void webViewDidStartLoad(ui::WebView *) override { m_started = m_expectLoad; }
    void webViewDidFinishLoad(ui::WebView *) override { ended(true); }
    void webViewDidFailLoad(ui::WebView *, const QString &) override { ended(false); }

private:
    void ended(bool finished)
    {
        if (!m_expectLoad || !m_started)
            return; // a stopped or replaced page
        m_expectLoad = false;
        m_owner.loadEnded(finished);
    }
    EPubWebView &m_owner;
};

EPubWebView::EPubWebView(const QRectF &frame)
    : ui::View(frame)
    , m_delegate(std::make_unique<Delegate>(*this))
{
}

EPubWebView::~EPubWebView()
{
    if (m_web)
        m_web->setDelegate(nullptr);
}

QString EPubWebView::coverPage(const QString &fileName)
{
    return QStringLiteral(
        "<?xml version='1.0' encoding='utf-8'?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xml:lang=\"zh-CN\"> "
        "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/><title>Cover</title>"
        "<style type=\"text/css\" title=\"override_css\">@page {padding: 0pt; margin:0pt}body { text-align: "
        "center; padding:0pt; margin: 0pt; }div { margin: 0pt; padding: 0pt; }</style></head><body><div><img "
        "src=\"%1\" alt=\"cover\" style=\"height: 100%\"/></div></body></html>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(fileName)).toHtmlEscaped());
}

bool EPubWebView::isText(const QByteArray &bytes)
{
    // A picture is no text: its bytes break UTF-8, or hold NULs that text never does.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError() && !bytes.contains('\0');
}

QString EPubWebView::pageText(const QByteArray &bytes, bool readable, const QString &fileName)
{
    if (!readable || !isText(bytes))
        return coverPage(fileName);
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("&amp;#8226;"), QString(QChar(0x2022)));
    text.remove(QStringLiteral("<title/>"));
    return text;
}

void EPubWebView::loadUrl(const QString &path, int type)
{
    Q_UNUSED(type); // the template of type 0 comes with the reader's pages
    QFile file(path);
    m_readable = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = m_readable ? file.readAll() : QByteArray();
    const QString text = pageText(bytes, m_readable, QFileInfo(path).fileName());
    // The cover page of a picture names the picture beside it: served as the picture's own path,
    // the page would stand in the picture's place.
    QString base = QFileInfo(path).absoluteFilePath();
    if (!m_readable || !isText(bytes))
        base += QStringLiteral(".cover.html");

    m_currentUrl = path;
    m_loading = true;
    m_loaded = false;
    if (!m_web) {
        // Made at the first load, not with the view: the root makes its cover view before the
        // window and the engine's first views are up.
        m_web = std::make_shared<ui::WebView>(bounds());
        m_web->setDelegate(m_delegate.get());
    }
    if (window()) {
        if (m_web->superview() != this)
            addSubview(m_web);
        m_web->setFrame(bounds());
    } else if (!m_web->superview()) {
        m_web->showOffScreen(bounds().size());
    }
    ui::WebRestriction restriction; // no script of the book runs; nothing from the network
    m_delegate->m_expectLoad = true;
    m_delegate->m_started = false;
    m_web->loadRestrictedHtml(text, base, restriction, { .servedRoot = m_bookFolder, .html = true });
}

void EPubWebView::clear()
{
    if (m_loading && m_web)
        m_web->stopLoading();
    m_delegate->m_expectLoad = false;
    m_loading = false;
    m_loaded = false;
}

void EPubWebView::loadEnded(bool finished)
{
    m_loading = false;
    m_loaded = true;
    if (m_observer)
        m_observer(*this, finished && m_readable);
}

void EPubWebView::settledPicture(const QSize &size, ui::WebView::PictureResult done)
{
    if (!m_web) {
        done(QImage());
        return;
    }
    m_web->settledPicture({}, size, std::move(done));
}
