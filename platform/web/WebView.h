#pragma once
// A web page in the view tree: a Qt WebEngine view shown by a NativeWidgetView.
//
// Our pages (strings with a base file, files) load only through the corvane scheme under a fresh
// load token; network pages load by URL. Each main-frame navigation asks the delegate first
// (WebNavigationType); frames inside a page are not asked. Our pages carry an injected link
// listener, because the engine reports script navigations as link clicks and skips fragment
// clicks: on them a click is asked about as LinkClicked (the page staying for a fragment), while
// every other "link click" the engine reports is asked about as Other.
//
// Scripts: call() writes its arguments as JSON literals (WebScriptCall) and answers later, in
// call order. Page state (positions, sizes, focus, selection, editor state) is read from the
// mirror our pages post to on change (`vellorance.mirror(name, value)`), at once; a read after
// callSetter() first waits (guarded) until the page acknowledged that setter (a setter that could
// not run, the page lacking it or running no scripts, counts as acknowledged). callAndWait() is
// the guarded wait itself, for the few sites that need an answer before they return.
// Messages (`vellorance.post(name, args...)`) count only from our page under its current token,
// for a declared name, with arguments of the declared JSON types; others are dropped.
//
// Typing: while an editable element of our page has the focus (in a window), the view counts as
// a native editor for ui::Keyboard, which posts its show and hide notices.
// Input: clicks on the page pass the window first, as touches of this view (WebInputRouter); the
// page gets them unless a recogniser that cancels touches in view took them. There is no engine
// context menu: a right click or the end of a selection asks the delegate (webViewMenuWillShow)
// and, when it agrees, shows the shared edit menu over the target.
//
// States: idle -> loading (didStartLoad) -> idle (didFinishLoad or didFailLoad). A refused
// navigation leaves the current page and its state as they were.
// Thread contract: main thread.
#include "platform/uikit/NativeWidgetView.h"
#include "platform/web/GuardedWait.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebCredential.h"
#include "platform/web/WebDownloadCandidate.h"
#include "platform/web/WebNavigationType.h"
#include "platform/web/WebProtectionSpace.h"
#include "platform/web/WebRestriction.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonValue>
#include <QPageLayout>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAuthenticator;
class QWebChannel;
class QWebEngineCertificateError;
class QWebEngineView;

namespace ui {

class WebInputRouter;
class WebDownload;
class WebPage;
class WebRequestGuard;
class WebScrollProxy;
class ScrollView;
class WebViewDelegate;

// Where a restricted string page's site reaches and how its main page is parsed.
struct RestrictedSite
{
    QString servedRoot; // a folder holding the base file, served whole; empty: the base file's folder
    bool html = false; // parsed as HTML whatever the base file's extension (".xhtml" is strict XML)
};

class WebView : public NativeWidgetView
{
public:
    explicit WebView(const QRectF &frame = {});
    ~WebView() override;

    // Weak: the delegate clears itself (setDelegate(nullptr)) before it dies.
    WebViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(WebViewDelegate *delegate) { m_delegate = delegate; }

    // ---- Loads -----------------------------------------------------------------------------
    void loadRequest(const QUrl &url);
    // `baseFile` is an absolute path: relative URLs of the page resolve inside its folder. An
    // empty base serves the string alone.
    void loadHtmlString(const QString &html, const QString &baseFile);
    void loadFile(const QString &path);
    // Outside HTML (notes, EPUB chapters, covers, imports), as a string with its base file or as
    // a file, shown under `restriction` until the next load (WebRestriction, WebRequestGuard).
    void loadRestrictedHtml(const QString &html, const QString &baseFile, const WebRestriction &restriction,
        const RestrictedSite &site = {});
    void loadRestrictedFile(const QString &path, const WebRestriction &restriction);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();

    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return m_loading; }
    QUrl url() const;
    QString title() const;
    // The token of the page shown now when it is one of ours; empty otherwise.
    QString loadToken() const;

    // ---- Downloads -------------------------------------------------------------------------
    // A transfer of an offered candidate (WebViewDelegate::webViewOffersDownload()) outside the
    // engine, with the profile's cookies and the credential this page was answered with for the
    // candidate's host. Not started: the caller connects to it and starts it into a folder.
    std::unique_ptr<WebDownload> takeDownload(const WebDownloadCandidate &candidate) const;

    // ---- Appearance ------------------------------------------------------------------------
    // The colour under the page (transparent for off-screen renders over other content).
    QColor groundColor() const { return m_groundColor; }
    void setGroundColor(const QColor &color);
    // Whether a page wider than the view is zoomed out until it fits the view's width (never
    // below a quarter, never above its own size). Measured again after each load, size change of
    // the view and change of the page's size.
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool on);
    QString selectedText() const;
    // The rectangles of the page's selection in view coordinates, empty without one; answered
    // later (not called once the view is gone).
    using RectsResult = std::function<void(const QList<QRectF> &rects)>;
    void selectionRects(RectsResult done);

    // ---- Pictures ----------------------------------------------------------------------------
    // What the page shows now, in device pixels (the image's ratio set); null while the engine
    // widget is not shown (hidden views show nothing; the off-screen pool shows its views without
    // putting them on screen).
    QImage snapshot() const;
    // Shows the view without putting it on screen, its page laid out at `size` points and drawn at
    // `scale` device pixels per point: a view never shown on screen (counting, search, covers,
    // the render pool) draws its frames all the same. Not for a view in a window.
    void showOffScreen(const QSizeF &size, qreal scale = 1);
    // Calls `done` once the frame the engine hands over shows the loaded page as it is now: two
    // animation frames of the page passed and the frame shows the page's own scroll position.
    // Gives up waiting after kFrameWaitMs (a page that draws no frames). Not called once the view
    // is gone.
    static constexpr int kFrameMs = 16;
    static constexpr int kFrameWaitMs = 2000;
    static constexpr int kMaxGrabs = 10;
    void whenFrameShown(std::function<void()> done);
    // The settled picture of `rect` (view points; empty: the whole view) at `size` pixels (empty:
    // the engine's own pixels, the ratio set): after whenFrameShown(), grabs a frame apart until
    // two agree (at most kMaxGrabs). Null when the view shows nothing (not shown, nothing grabbed).
    // A continuation on a loaded page: a load started meanwhile is not waited for.
    using PictureResult = std::function<void(const QImage &picture)>;
    void settledPicture(const QRectF &rect, const QSize &size, PictureResult done);

    // The page printed as PDF on pages of `layout`; empty bytes when printing failed. Not called
    // once the view is gone.
    using PdfResult = std::function<void(const QByteArray &pdf)>;
    void createPdf(const QPageLayout &layout, PdfResult done);

    // ---- Scripts ----------------------------------------------------------------------------
    using ScriptResult = std::function<void(const QString &result)>;
    // Not called once the view is gone.
    void call(const QString &function, const QJsonArray &args = {}, ScriptResult done = {});
    void callSetter(const QString &function, const QJsonArray &args = {});
    QString callAndWait(
        const QString &function, const QJsonArray &args = {}, int timeoutMs = GuardedWait::kDefaultTimeoutMs);
    // The page's last mirrored value of `name` (null when it never sent one on this load).
    QJsonValue mirrorValue(const QString &name);
    // The page's window.innerWidth/innerHeight and window.pageXOffset/pageYOffset as integers,
    // read from the mirror (our pages post them as they change) or, for pages that do not, from
    // the engine. (0, 0) without a page. Like mirrorValue(), a read after callSetter() waits for it.
    QSize windowSize();
    QPoint scrollOffset();

    using MessageHandler = std::function<void(const QJsonArray &args)>;
    // Declares a message and the JSON types of its arguments; a null handler withdraws it.
    void declareMessage(const QString &name, const QList<QJsonValue::Type> &types, MessageHandler handler);

    // The page's scroll position and size as a scroll view (WebScrollProxy): not in the view
    // tree; lives as long as this view.
    ScrollView *innerScrollView() const;

    WebPage *page() const { return m_page; }
    QWebEngineView *engineView() const;

    // The page takes the touches; they go no further up the responder chain.
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override;
    // The wheel moves the page's scroll view first, then what encloses this view.
    bool scrollWheel(Event &event) override;
    void didMoveToWindow() override;

private:
    friend class WebInputRouter;
    void pageSizeChanged();
    void fitPage();
    // Asks the delegate whether the edit menu may show over `target` (view coordinates).
    void menuWillShow(const QRectF &target);
    void selectionMayHaveEnded();

    bool decideNavigation(const QUrl &url, int engineType, bool isMainFrame);
    bool askDelegate(const QUrl &url, WebNavigationType type);
    bool isActionLink(const QUrl &url) const;
    bool isOurPage() const;
    void receiveFromPage(const WebBridge::Call &call);
    void deliverMessage(const QString &name, const QString &json);
    void runScript(const QString &script, const QString &function, ScriptResult done);
    void resetMirror(const QString &token);
    void setEditing(bool editing);
    void finishMirrorWaits();
    // The page applied the setter numbered `sequence` (and those before it).
    void acknowledgeSetter(quint64 sequence);
    void onLinkClicked(const QUrl &url);
    // Runs `fn` now, or a turn later when called from inside a delegate decision.
    void runOrDefer(std::function<void()> fn);
    // Runs `fn` a turn later on the main event loop (not a delayed call: it is not suspended by a
    // guarded wait), unless the view is gone by then; in order.
    void deliverLater(std::function<void()> fn);
    void runDeliveries();
    void loadSite(const QString &token, const QString &baseFile);
    // Applies a load's restriction (none for our own pages and network pages) before it starts.
    void restrict(const std::optional<WebRestriction> &restriction);
    void loadRestricted(const QByteArray &page, const QString &baseFile, const WebRestriction &restriction,
        const RestrictedSite &site = {});
    void pollFrames(int polls, std::function<void()> done);
    void grabUntilSettled(QImage last, int grabs, const QRectF &rect, const QSize &size, PictureResult done);
    void answerChallenge(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost);
    void onCertificateError(const QWebEngineCertificateError &error);
    void settleCertificate(const QString &key, bool trust);
    void dropSitesBut(const QString &keep);

    WebViewDelegate *m_delegate = nullptr;
    // Guarded: a host widget deleted before this view deletes the widgets it placed.
    QPointer<QWebEngineView> m_engineView;
    WebPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    WebBridge *m_bridge = nullptr;
    WebRequestGuard *m_guard = nullptr; // owned by the page
    QColor m_groundColor = Qt::white;
    QStringList m_siteTokens; // the corvane sites this view registered and may still show
    QUrl m_decidedUrl; // a navigation the delegate already allowed (a listener click)
    int m_decisionDepth = 0;
    bool m_loading = false;
    bool m_scalesPageToFit = false;
    int m_fitWidth = -1; // the widget width the zoom was last fitted to
    QPointer<WebInputRouter> m_inputRouter; // owned by the engine view
    std::shared_ptr<WebScrollProxy> m_scrollProxy;

    struct DeclaredMessage
    {
        QList<QJsonValue::Type> types;
        MessageHandler handler;
    };
    QHash<QString, DeclaredMessage> m_messages;
    QString m_mirrorToken; // the load whose mirror m_mirror holds
    QHash<QString, QJsonValue> m_mirror;
    quint64 m_setterSequence = 0;
    quint64 m_appliedSequence = 0;
    std::vector<GuardedWait::Finish> m_mirrorWaits;
    std::deque<std::function<void()>> m_deliveries;
    QTimer m_deliveryTimer;
    // Answers given per protection space during the current load: a further challenge means the
    // last answer was refused.
    QHash<QString, int> m_challengeAnswers;
    struct Answered
    {
        WebProtectionSpace space;
        WebCredential credential;
    };
    QHash<QString, Answered> m_answered; // the page's credentials, by space, for its downloads
    // Certificate errors waiting for the delegate's answer, by host and fingerprint.
    QHash<QString, QList<QWebEngineCertificateError>> m_pendingCertificates;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
