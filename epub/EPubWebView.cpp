/*
 * Shows one book file at a time in a web view and carries its load from request to settled page.
 * loadUrl() reads the file, turns it into a page, hands it to the web view and marks the view as
 * loading. The web view's reports pass through WebDelegate to loadEnded(), which leads either to
 * loadFailed() or through loadFinished() and the page's own answer to settled(), where the view
 * counts as loaded and the delegate is told. m_inLoading guards this path: a request made while it
 * is set is parked and picked up by checkLoadingOver(). Work put off by a timer is registered
 * under this view's address, so that it can be cancelled by name or all at once.
 */
#include "epub/EPubWebView.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/RgbaColor.h"
#include "base/views/NoteEditability.h"
#include "base/views/NotePageIcons.h"
#include "epub/EPubPageTemplate.h"
#include "epub/EUIHighlightingView.h"
#include "epub/EUIWebView.h"
#include "epub/EpubNotifications.h"
#include "epub/EpubXMLRequest.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebViewDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace {

const QString kDefaultHighlightStyleKey = QStringLiteral("default_highlightStyle");

// Alpha is dropped: red 255, green 128, blue 0 gives "#FF8000".
QString colorText(const RgbaColor &color)
{
    return QString::asprintf("#%02X%02X%02X", RgbaColor::truncated255(color.red),
        RgbaColor::truncated255(color.green), RgbaColor::truncated255(color.blue));
}

// A script answer read as a number; "" and text that is no number read as 0.
double numberOf(const QString &answer)
{
    bool ok = false;
    const double v = answer.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

// The web view's reports: only the load this view started counts, and the page navigates nowhere.
class EPubWebView::WebDelegate : public ui::WebViewDelegate
{
public:
    explicit WebDelegate(EPubWebView &owner)
        : m_owner(owner)
    {
    }
    // Set by loadUrl() just before the page is handed over, cleared when that load ends or clear()
    // stops it. While it is false, end reports are ignored.
    bool m_expectLoad = false;
    // Reports of the page shown before (a stopped load) still arrive after a new load started:
    // only those after this load's own start count.
    bool m_started = false;

    bool webViewShouldStartLoad(ui::WebView *, const QUrl &url, ui::WebNavigationType type) override
    {
        return m_owner.shouldStartLoad(url, type, m_expectLoad);
    }
    // A start seen while no load is expected leaves this false, so the end that follows it is
    // ignored as well.
    void webViewDidStartLoad(ui::WebView *) override { m_started = m_expectLoad; }
    void webViewDidFinishLoad(ui::WebView *) override { ended(true); }
    void webViewDidFailLoad(ui::WebView *, const QString &) override { ended(false); }
    // The page's own popup menu takes the shared edit bar's place.
    bool webViewMenuWillShow(ui::WebView *, const QRectF &) override
    {
        if (m_owner.m_web)
            m_owner.m_web->menuWillBeShown();
        return false;
    }

private:
    void ended(bool finished)
    {
        if (!m_expectLoad || !m_started)
            return; // a stopped or replaced page
        // Cleared before the owner is told: the owner's delegate may start the next load from
        // inside that call, which sets the flag again, and clearing it afterwards would make that
        // load's end go unheard.
        m_expectLoad = false;
        m_owner.loadEnded(finished);
    }
    // A plain reference is enough, because the view owns this object through m_webDelegate.
    EPubWebView &m_owner;
};

// Only the highlighting view is made here. The web view comes with the first load and is then put
// below it, so code that runs earlier must expect m_web to be null.
EPubWebView::EPubWebView(const QRectF &frame)
    : ui::View(frame)
    , m_webDelegate(std::make_unique<WebDelegate>(*this))
{
    setBackgroundColor(Qt::white);
    m_highlightingView = std::make_shared<EUIHighlightingView>(bounds());
    m_highlightingView->setWebView(this);
    addSubview(m_highlightingView);
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kEpubRefreshHighlightsToggle, nullptr,
        [this](const fnd::Notification &) { epubRefreshHighlightsToggle(); });
}

// Cuts the ways back into this view. The web view, the highlighting view and the progress display
// are held by shared pointers and may live on, so their pointers and handlers to this view are
// cleared, and the observer and delayed calls registered under its address are removed.
EPubWebView::~EPubWebView()
{
    *m_alive = false;
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_hud)
        m_hud->setWasHiddenHandler(nullptr);
    if (m_web) {
        m_web->setDelegate(nullptr);
        m_web->setPageView(nullptr);
    }
    if (m_highlightingView)
        m_highlightingView->setWebView(nullptr);
}

void EPubWebView::removeFromSuperview()
{
    // This drops everything still timed for the view, including the retry of a waiting load, the
    // progress display and the late drawing of notes.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    ui::View::removeFromSuperview();
}

void EPubWebView::ensureWebView()
{
    if (m_web)
        return;
    // Made at the first load, not with the view: the library makes its cover view before the
    // window and the engine's first views are up.
    m_web = std::make_shared<EUIWebView>(bounds());
    // The web view gets a raw pointer to the delegate object, which is why the destructor sets it
    // back to null.
    m_web->setDelegate(m_webDelegate.get());
    m_web->setPageView(this);
    addTapRecognizers();
    m_web->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_web->setOpaque(false);
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    m_web->setGroundColor(QColor::fromRgbF(page.red, page.green, page.blue, page.alpha));
    ui::ScrollView *scroll = m_web->innerScrollView();
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setBounces(false);
    // Applies a layout chosen before the web view existed; later changes reach the scroll view
    // through setPageLayout().
    scroll->setPagingEnabled(m_pageLayout == 1);
    // The page's events: one path each, routed a turn after the page sent it.
    m_web->declareMessage(QStringLiteral("event"), { QJsonValue::String },
        [this, alive = std::weak_ptr<bool>(m_alive)](const QJsonArray &args) {
            // The web view can outlive this view, so a late message must find out first whether
            // `this` still exists.
            if (!alive.expired())
                routeEvent(args.at(0).toString());
        });
}

ui::WebView *EPubWebView::sysWebView() const
{
    return m_web.get();
}

ui::ScrollView *EPubWebView::innerScrollView() const
{
    // Null until the first load has made the web view.
    return m_web ? m_web->innerScrollView() : nullptr;
}

QString EPubWebView::pageFile() const
{
    return QFileInfo(m_currentUrl).fileName();
}

// ---- Configuration ------------------------------------------------------------------------------

void EPubWebView::setPageLayout(int layout)
{
    // A page already shown keeps the columns it was built with, since the layout goes into the
    // template at load time; only the scroll view's paging changes at once.
    m_pageLayout = layout;
    if (m_web)
        m_web->innerScrollView()->setPagingEnabled(layout == 1);
}

void EPubWebView::sortBookNotes(QList<std::shared_ptr<CvBookNote>> &notes)
{
    // False sorts before true, so notes without a leader come first whatever their z level: led
    // notes at z 5 and z 2 and an unled one at z 7 end up as 7, 2, 5. The sort is stable, so equal
    // notes keep their given order, and a null note counts as unled at z 0.
    std::stable_sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) {
        const bool ledA = a && !a->groupnoteid().isNull();
        const bool ledB = b && !b->groupnoteid().isNull();
        if (ledA != ledB)
            return !ledA;
        return (a ? a->zLevel() : 0) < (b ? b->zLevel() : 0);
    });
}

void EPubWebView::setBookNotes(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    m_bookNotes = notes;
    sortBookNotes(m_bookNotes);
    // During a load the list is only stored; the end of the load sends it to the page.
    if (m_loaded && !m_inLoading)
        loadHighlights();
}

void EPubWebView::setFontSize(qreal size)
{
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    reloadSameFile();
}

void EPubWebView::setFontName(const QString &name)
{
    // Unlike setFontSize(), this has no check for an unchanged value, so setting the same name
    // again reloads too.
    m_fontName = name;
    reloadSameFile();
}

void EPubWebView::reloadSameFile()
{
    // The place must be read before loadUrl() clears m_loaded. The page offset is dropped because
    // a page index of the old layout means nothing once the text flows differently, while the
    // fraction still does.
    if (m_loaded) {
        m_percent = percent();
        m_pageOff = 0;
        loadUrl(m_currentUrl, m_currentUrlType);
    } else if (m_inLoading) {
        // The running load was built with the old setting, so the same file is queued to load once
        // more after it. With no load begun yet there is nothing to do: the first one picks the
        // setting up.
        loadUrl(m_currentUrl, m_currentUrlType);
    }
}

// ---- Loads --------------------------------------------------------------------------------------

QString EPubWebView::coverPage(const QString &fileName)
{
    // The name goes into a URL, so it is percent-encoded: "my cover.jpg" becomes "my%20cover.jpg".
    // The "100%" in the style survives arg(), because no digit follows its percent sign.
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
    // The decoder knows about errors only after it has run, so this must come before hasError().
    const QString text = utf8.decode(bytes);
    // NUL is valid UTF-8, hence the separate check. An empty file passes both and counts as text.
    return !utf8.hasError() && !bytes.contains('\0');
}

QString EPubWebView::pageText(const QByteArray &bytes, bool readable, const QString &fileName)
{
    // An unreadable file gets a cover page too, though loadEnded() still reports its load as
    // failed.
    if (!readable || !isText(bytes))
        return coverPage(fileName);
    return EPubPageTemplate::fixedText(QString::fromUtf8(bytes));
}

QString EPubWebView::languageForString(const QString &html)
{
    return EPubPageTemplate::languageForString(html);
}

void EPubWebView::copyItemAtPath(const QString &from, const QString &to)
{
    const QFileInfo a(from);
    const QFileInfo b(to);
    if (b.exists() && a.lastModified() == b.lastModified())
        return;
    // QFile::copy() does not overwrite, so an older target has to go first.
    QFile::remove(to);
    QFile::copy(from, to);
}

// Builds the page in memory and gives it to the web view with the rules on what it may run and
// fetch. It returns before the page is up; the rest follows from the web view's reports.
void EPubWebView::loadUrl(const QString &path, int type)
{
    if (m_inLoading) {
        // One load at a time: the latest asked for waits, tried again every half second.
        m_delayUrl = path;
        m_delayUrlType = type;
        m_delayWaiting = true;
        // Cancelling first keeps a single retry pending, so each further request restarts the wait
        // and replaces the file waiting.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "checkLoadingOver", {});
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "checkLoadingOver", {}, kRetryMs,
            [this] { checkLoadingOver(); });
        return;
    }
    if (m_delegate && m_delegate->viewIsInReader(*this)) {
        if (fnd::OperationQueue *queue = m_delegate->linkQueue()) {
            // Only views in the reader build this map. It is made on the delegate's queue, and the
            // note line is refreshed when it is ready.
            m_epubXml
                = EpubXMLRequest::initWithFile(path, *queue, [this, alive = std::weak_ptr<bool>(m_alive)] {
                      if (!alive.expired() && m_delegate)
                          m_delegate->refreshNotelineAsync(0);
                  });
        }
    }
    cancelHighlightTimer(); // the list it waits with belongs to the page being replaced
    // Both caches hold answers of the page being replaced and would place its notes and links on
    // the new one.
    m_footNoteCache.reset();
    m_bookNoteCache.reset();
    // From here until the load settles, fails or is cleared, further loads are parked.
    m_inLoading = true;
    m_pageCount = 0;
    m_loaded = false;

    QFile file(path);
    // A failure to open does not stop the load: a page is still shown, and m_readable makes
    // loadEnded() take the failure path.
    m_readable = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = m_readable ? file.readAll() : QByteArray();
    const bool text = m_readable && isText(bytes);
    const QString fileText = pageText(bytes, m_readable, QFileInfo(path).fileName());

    QString page = fileText;
    // Type 0 takes the layout, font and colours set on the view at this moment, which is why
    // changing them later needs another load. Other types skip the template and have just their
    // language worked out.
    if (type == 0) {
        EPubPageTemplate::Inputs in;
        in.text = fileText;
        in.size = bounds().size();
        in.pageLayout = m_pageLayout;
        in.marginPro = m_marginPro;
        in.smallMargin = smallMargin();
        in.justify = !smallMargin();
        in.fontName = m_fontName;
        in.fontSize = m_fontSize;
        in.backGroundColor = m_backGroundColor;
        in.textColor = colorText(InterfaceTheme::defaultTextColor());
        const EPubPageTemplate::Page built = EPubPageTemplate::build(in);
        page = built.html;
        // Cut to the bare language code: "zh-CN" gives "zh".
        m_textLan = built.language.left(2);
    } else {
        m_textLan = EPubPageTemplate::languageForString(EPubPageTemplate::body(fileText)).left(2);
    }

    // Touches come back in settled(), loadFailed() or clear(), so a new way of ending a load has
    // to turn them on as well.
    setUserInteractionEnabled(false);
    m_currentUrl = path;
    m_currentUrlType = type;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Keeps the slash: "/b/Text/c1.xhtml" gives "/b/Text/". An empty path falls back to the
    // temporary folder, as the icons written next need a place.
    m_resPath = path.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : path.left(slash + 1);

    // The pictures the page names beside it (note icons, audio).
    NotePageIcons::writeInto(m_resPath);

    // The page stands in the spine file's place; the cover page of a picture names the picture
    // beside it, so it is served under a name of its own.
    // A file that cannot be read serves nothing beside its page (an empty path names no folder).
    QString base = QFileInfo(path).absoluteFilePath();
    // The picture "/b/p1.jpg" is shown by a page at "/b/p1.jpg.cover.html", so the relative
    // "p1.jpg" inside it still finds the picture.
    if (!m_readable)
        base.clear();
    else if (!text)
        base += QStringLiteral(".cover.html");

    ensureWebView();
    // The web view has to stand somewhere at the view's size before it gets the page, or the page
    // would be laid out for the wrong width. It goes below the highlighting view, which must stay
    // on top.
    if (window()) {
        if (m_web->superview() != this)
            insertSubviewBelow(m_web, m_highlightingView.get());
        m_web->setFrame(bounds());
    } else if (!m_web->superview()) {
        m_web->showOffScreen(bounds().size());
    }
    ui::WebRestriction restriction;
    // Only template pages are granted scripts, and only the bundled ones.
    if (type == 0) {
        restriction.scripts = ui::WebRestriction::Scripts::Bundled;
        restriction.bundledScripts = EPubPageTemplate::kScripts;
    }
    if (m_remotePictures)
        restriction.remotePictures = ui::WebRestriction::RemotePictures::Allowed;
    // Both flags are set before the load is handed over: shouldStartLoad() is given the first, and
    // resetting the second makes a late end report of the previous page fall through.
    m_webDelegate->m_expectLoad = true;
    m_webDelegate->m_started = false;
    m_web->loadRestrictedHtml(page, base, restriction, { .servedRoot = m_bookFolder, .html = true });

    // A load that starts overrides one still waiting. This matters when a new request arrives
    // after the running load ended but before the retry came round.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "checkLoadingOver", {});
    // checkLoadingOver() passes m_delayUrl itself by reference, so `path` may be empty from here
    // on and must not be read below.
    m_delayUrl.clear();
    m_delayWaiting = false;

    // The display's delay counts from this load's start, not from that of an earlier one.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayHUD", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayHUD", {}, kProgressDelayMs, [this] { delayHUD(); });
}

// Polls rather than being told: a request made 100 ms into a load that ends at 700 ms is tried at
// 600 ms, finds the load running, and starts at 1100 ms.
void EPubWebView::checkLoadingOver()
{
    if (m_inLoading) {
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "checkLoadingOver", {}, kRetryMs,
            [this] { checkLoadingOver(); });
        return;
    }
    if (m_delayWaiting) {
        m_delayWaiting = false;
        loadUrl(m_delayUrl, m_delayUrlType);
    }
}

void EPubWebView::delayHUD()
{
    if (!m_inLoading)
        return;
    // An earlier display may still be on its way out. Its handler is removed first, so that it
    // does not act on the view once its successor is up.
    if (m_hud) {
        m_hud->setWasHiddenHandler(nullptr);
        m_hud->removeFromSuperview();
    }
    m_hud = ui::ProgressHud::showHUDAddedTo(this, true);
    m_hud->setMode(ui::ProgressHud::Mode::Indeterminate);
    m_hud->setUserInteractionEnabled(false);
    m_hud->setWasHiddenHandler([this, alive = std::weak_ptr<bool>(m_alive)](ui::ProgressHud &hud) {
        if (alive.expired())
            return;
        hud.removeFromSuperview();
        // Only the display still held is let go, so a late report of an old one cannot drop a
        // newer one.
        if (m_hud.get() == &hud)
            m_hud.reset();
    });
}

void EPubWebView::hideHUD()
{
    // Stops a display that has not come up yet; one already showing hides with an animation and is
    // released by its hidden handler.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayHUD", {});
    if (m_hud)
        m_hud->hide(true);
}

void EPubWebView::loadEnded(bool finished)
{
    if (finished && m_readable)
        loadFinished();
    else
        loadFailed();
}

// Sets the page up for reading, then asks it to settle. The view still counts as loading until the
// answer reaches settled().
void EPubWebView::loadFinished()
{
    hideHUD();
    call(QStringLiteral("setAllReadOnly"), { true });
    call(QStringLiteral("setCommentDeleteTitle"), { localized("DeleteComment") });
    if (m_delegate && m_delegate->highlightMode() == 1)
        call(QStringLiteral("setPanHighlight"), { true });
    QString css = fnd::UserDefaults::standardUserDefaults().stringForKey(kDefaultHighlightStyleKey);
    if (css.isEmpty())
        css = QStringLiteral("tarnel-annotation0");
    // The page's answer goes on with the load: the end of a load may come inside another view's
    // wait, where no wait of ours could be answered.
    call(QStringLiteral("loadSettle"), { css, NoteEditability::isEditable(nullptr) },
        [this](const QString &answer) { settled(answer); });
}

void EPubWebView::settled(const QString &answer)
{
    if (m_delegate && !m_delegate->searchText().isEmpty())
        call(QStringLiteral("highlightSearchResults"), { m_delegate->searchText() });
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "resetScroll", {}, kResetScrollMs, [this] { resetScroll(); });
    // The answer is an array of page count, content width and content height: "[12,9600,800]"
    // means 12 pages on 9600 by 800. An empty or unreadable answer counts as one page and leaves
    // the content size alone, because 0 pages stands for loading or failed.
    const QJsonArray values = QJsonDocument::fromJson(answer.toUtf8()).array();
    const int count = values.isEmpty() ? 0 : values.at(0).toInt();
    m_pageCount = count > 0 ? unsigned(count) : 1;
    // The laid-out size as the page answered it: the scroll view may hear of it a turn later.
    if (values.size() >= 3) {
        ui::ScrollView *scroll = innerScrollView();
        const qreal zoom = 1;
        scroll->setContentSize(QSizeF(values.at(1).toDouble() * zoom, values.at(2).toDouble() * zoom));
    }

    // The last step of a good load, run at once or after the anchor's answer. The state changes
    // first, so that the calls below already see a loaded page and a load the delegate starts from
    // its callback is not parked. A visible view draws its notes now; a hidden one takes its
    // position now and draws the notes later.
    auto finish = [this] {
        m_loaded = true;
        m_inLoading = false;
        m_percentLock = false;
        if (m_delegate && m_delegate->webViewIsVisible(*this)) {
            doLoadHighlights();
            fnd::NotificationCenter::defaultCenter().post(
                notif::kStopWaitHUD, static_cast<const void *>(this));
        } else {
            applyStoredPosition();
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "doLoadHighlights", {},
                kHiddenNotesDelayMs, [this] { doLoadHighlights(); });
        }
        if (m_delegate)
            m_delegate->webViewLoadedWithSuccess(*this, true);
        setUserInteractionEnabled(true);
    };
    if (m_loadAnchor.isEmpty()) {
        finish();
        return;
    }
    // Copied and cleared before the page is asked, so the anchor serves this load alone. Its
    // fraction replaces the stored percent; an answer that is no number reads as 0, the start of
    // the file.
    const QString anchor = m_loadAnchor;
    m_loadAnchor.clear();
    call(QStringLiteral("anchorPercent"), { anchor }, [this, finish](const QString &fraction) {
        m_percent = numberOf(fraction);
        finish();
    });
}

// The order matters: the highlights must be in the page before a note among them can be focused,
// and the note comes after the stored position so that it has the last word on where the page
// stands.
void EPubWebView::doLoadHighlights()
{
    loadHighlights();
    applyStoredPosition();
    if (m_loadAnchorNote.isEmpty())
        return;
    const QString noteId = m_loadAnchorNote;
    // Cleared before use, so a later call does not jump to the note again.
    m_loadAnchorNote.clear();
    const bool noselect = m_loadAnchorNoteNoselect;
    const bool nomenu = m_loadAnchorNoteNomenu;
    setAnchorNote(noteId, noselect, !nomenu);
}

void EPubWebView::loadFailed()
{
    // Anchors meant for this file are dropped so that they do not carry over to the next one.
    m_loadAnchor.clear();
    m_loadAnchorNote.clear();
    hideHUD();
    setUserInteractionEnabled(true);
    // Loaded here means that the load has ended. The page count left at 0 and the false given to
    // the delegate tell a failure apart.
    m_loaded = true;
    m_inLoading = false;
    if (m_delegate)
        m_delegate->webViewLoadedWithSuccess(*this, false);
}

void EPubWebView::clear()
{
    // Stopping by hand bypasses loadEnded(), so its clean-up is repeated here, and the
    // expected-load flag is cleared so that the stopped page's late report is ignored. The
    // delegate is not told of this end.
    if (m_inLoading && m_web) {
        m_web->stopLoading();
        m_webDelegate->m_expectLoad = false;
        m_inLoading = false;
        hideHUD();
        setUserInteractionEnabled(true);
    }
    call(QStringLiteral("clearPage"));
    setPercent(0);
    m_pageCount = 0;
}

void EPubWebView::terminate()
{
    if (!m_web)
        return;
    // Detached before stopping, so the stop itself is not reported back. The delegate is set only
    // when the web view is made, so later loads in this view would go unreported: call this when
    // the view is being given up.
    m_web->setDelegate(nullptr);
    m_web->stopLoading();
}

// ---- The page -------------------------------------------------------------------------------------

void EPubWebView::call(const QString &function, const QJsonArray &args, ui::WebView::ScriptResult done)
{
    if (!m_web)
        return;
    // Without a callback the view's lifetime does not matter, so the call goes straight through.
    if (!done) {
        m_web->call(function, args);
        return;
    }
    // The web view may outlive this view (its superview keeps it a moment longer).
    m_web->call(function, args,
        [alive = std::weak_ptr<bool>(m_alive), done = std::move(done)](const QString &answer) {
            if (!alive.expired())
                done(answer);
        });
}

QString EPubWebView::callAndWait(const QString &function, const QJsonArray &args)
{
    // Without a web view the answer is a null string, which numberOf() reads as 0.
    return m_web ? m_web->callAndWait(function, args) : QString();
}

void EPubWebView::settledPicture(const QSize &size, ui::WebView::PictureResult done)
{
    if (!m_web) {
        // The callback is answered even without a web view, with a null image and before this
        // method returns.
        done(QImage());
        return;
    }
    m_web->settledPicture({}, size, std::move(done));
}

// The new date is set on the note before its notebook is marked, and the mark takes effect with
// the commit.
void EPubWebView::setSyncDirty(CvBookNote &note)
{
    EditCommit commit;
    note.setNote_date(fnd::Clock::now());
    commit.markTopicDirty(note.topicid());
    commit.commit();
}
