#pragma once
// The in-app web browser, shown by the root over the reader pane, the note line or the whole
// workspace: an address field with its reload/stop button and the Close button along the top, back,
// forward, the system browser and the bookmarks along the bottom, the page between them.
//
// Addresses: text without a scheme gets "http://" (BrowserAddress); only web pages load, every
// other scheme is refused, typed or followed. A start address is probed over https first: when
// the probe's response names a PDF or EPUB file, the browser opens the site's front page instead
// of the file; a probe that fails opens the start address.
// Loads: states idle -> loading (the load display over the page, the stop button) -> idle (the
// address field follows the page a second later). The fragment of the last address opened
// through loadURL() is set as the page's location hash after every load.
// Placement (updateFrame): the opener says where its regions lie (CIALBrowserObserver): full
// screen covers the workspace; mode 0 the reader pane beside its note margin, 1 the whole reader
// pane, 2 the note line, falling back to 1 (and staying there) while no note line shows.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "epub/CIALBrowserObserver.h"
#include "epub/TKADownloadDialog.h"
#include "epub/TKAURLProtocol.h"
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/ViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <QUrl>
#include <functional>
#include <memory>

class CvUIPopoverController;
class JCDHTTPConnection;
class WebBookDownload;
namespace ui {
class AlertController;
class Window;
class BarButtonItem;
class Button;
class NavigationBar;
class ProgressHud;
class TextField;
class Toolbar;
class WebView;
}

class CIALBrowserViewController : public ui::ViewController,
                                  private ui::WebViewDelegate,
                                  private ui::TextFieldDelegate,
                                  private TKAURLProtocolDelegate,
                                  private TKADownloadDialogDelegate,
                                  private CvUIPopoverControllerDelegate
{
public:
    static constexpr int kFieldRefreshMs = 1000;
    static constexpr int kProbeTimeoutMs = 4000;
    static constexpr qreal kBarHeight = 44;

    CIALBrowserViewController();
    // initWithURL:
    explicit CIALBrowserViewController(const QUrl &url);
    ~CIALBrowserViewController() override;

    // ---- Addresses ----------------------------------------------------------------------------
    // The start address (before the view exists); "http://" in front of one without a scheme; an
    // empty address is ignored.
    void setURL(const QUrl &url);
    // The address field's text as an address ("http://" in front when it has no scheme).
    QUrl url() const;
    // Shows and loads `url`; before the view exists it becomes the start address. Not a web
    // address: nothing.
    void loadURL(const QUrl &url);
    void openThisURL(const QUrl &url) { loadURL(url); }
    QString fragment() const { return m_fragment; }

    // ---- Commands -----------------------------------------------------------------------------
    void goBack();
    void goForward();
    void reloadOrStop();
    void updateLocationField();
    void updateLoadingStatus();
    // Opens the address in the desktop's own browser.
    void openSafari();
    // Asks the opener to take the browser away (StopWebDownload); a download of the browser that
    // runs is cancelled (nothing stays, nobody is told).
    void closeWebView();
    // Between the reader pane and the whole workspace.
    void goNotebook();
    void updateFrame();
    // The add item: the add-bookmark form for the page shown.
    void actionButton();
    void addBookmark();
    // The bookmarks item: opens the bookmark list, or closes it when it is open.
    void viewBookmark();
    void dismissViewBookmMarkViewController();
    void dismissAddBookmMarkViewController();

    // ---- Downloads (enableWebDownload) ---------------------------------------------------------
    // A response of the registered page that it cannot show: types a page shows are left to it
    // (false); anything else stops the page's load and is downloaded a turn later (true).
    bool presentDownloadDialog(const ui::WebDownloadCandidate &candidate) override;
    // Runs the kept download to its end: a PDF or EPUB name only, into the library through the
    // opener; a failure or refusal says "CannotDownload".
    void DoDownload();
    // The opener's answer about the first part's hash; true without an opener.
    bool willDownloadFile(const QString &bookmd5) override;

    // ---- State --------------------------------------------------------------------------------
    // 0 over the reader pane beside its note margin, 1 over the whole reader pane, 2 over the note
    // line (without the bookmark buttons).
    int browserMode() const { return m_browserMode; }
    void setBrowserMode(int mode);
    bool fullScreenMode() const { return m_fullScreenMode; }
    // Whether links to PDF and EPUB files are downloaded into the library.
    void setEnableWebDownload(bool enable) { m_enableWebDownload = enable; }
    bool enableWebDownload() const { return m_enableWebDownload; }
    // The opener (weak: it outlives the browser or clears itself).
    void setControllerThatObserves(CIALBrowserObserver *observer) { m_observer = observer; }
    CIALBrowserObserver *controllerThatObserves() const { return m_observer; }

    // The page registered with the request protocol (downloads on), empty otherwise.
    QUrl mainRequest() const { return m_mainRequest; }
    // The open bookmark popovers, null otherwise.
    CvUIPopoverController *bookmarkPopoverController() const { return m_bookmarkPopover.get(); }
    CvUIPopoverController *addBookmarkPopoverController() const { return m_addBookmarkPopover.get(); }
    // The certificate question while it is open, null otherwise.
    ui::AlertController *certificateAlert() const { return m_certificateAlert.get(); }

    // The views, null before the view is loaded.
    ui::WebView *webView() const { return m_webView.get(); }
    ui::TextField *locationField() const { return m_locationField.get(); }
    ui::Button *stopReloadButton() const { return m_stopReloadButton.get(); }
    ui::Toolbar *toolbar() const { return m_toolbar.get(); }
    ui::NavigationBar *navigationBar() const { return m_navigationBar.get(); }
    ui::ProgressHud *loadingDisplay() const { return m_loadingDisplay.get(); }
    ui::BarButtonItem *backItem() const { return m_backItem.get(); }
    ui::BarButtonItem *forwardItem() const { return m_forwardItem.get(); }
    ui::BarButtonItem *addItem() const { return m_addItem.get(); }
    ui::BarButtonItem *bookmarksItem() const { return m_bookmarksItem.get(); }

    // The desktop's browser; null puts QDesktopServices back (tests keep pages on this machine).
    static void setSystemBrowser(std::function<bool(const QUrl &)> open);
    // Which web addresses the browser fetches at all (others show in the field and load nothing);
    // null: every one. Tests keep the browser on this machine.
    static void setAddressGate(std::function<bool(const QUrl &)> gate);
    static bool addressAllowed(const QUrl &url);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    bool webViewShouldStartLoad(ui::WebView *view, const QUrl &url, ui::WebNavigationType type) override;
    void webViewDidStartLoad(ui::WebView *view) override;
    void webViewDidFinishLoad(ui::WebView *view) override;
    void webViewDidFailLoad(ui::WebView *view, const QString &error) override;
    std::optional<ui::WebCredential> webViewNeedsCredential(
        ui::WebView *view, const ui::WebChallenge &challenge) override;
    void webViewCertificateProblem(ui::WebView *view, const ui::WebCertificateProblem &problem,
        std::function<void(bool trust)> answer) override;
    void webViewOffersDownload(ui::WebView *view, const ui::WebDownloadCandidate &candidate) override;
    void showAlert(const QString &message, ui::Window *window);
    bool textFieldShouldReturn(ui::TextField *field) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

    void buildBars();
    void layoutBars();
    void probeAndOpen(const QUrl &start);
    void openStart(const QUrl &address);
    void removeLoadingDisplay();
    void scheduleRefresh();
    void rememberTranslationTarget(const QUrl &url);
    void registerPage(const QUrl &url);
    void forgetPage();
    std::optional<QRectF> region(CIALBrowserObserver::Region which);

    QUrl m_startURL;
    QString m_fragment;
    int m_browserMode = 0;
    bool m_fullScreenMode = false;
    bool m_enableWebDownload = false;
    CIALBrowserObserver *m_observer = nullptr;
    QUrl m_currentRequest;
    QUrl m_mainRequest; // the page registered with the request protocol
    bool m_registered = false;
    std::optional<ui::WebDownloadCandidate> m_download; // taken, waiting for DoDownload
    WebBookDownload *m_runningDownload = nullptr;
    bool m_closed = false;
    std::shared_ptr<ui::AlertController> m_alert;

    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::TextField> m_locationField;
    std::shared_ptr<ui::View> m_locationContainer;
    std::shared_ptr<ui::Button> m_stopReloadButton;
    std::shared_ptr<ui::NavigationBar> m_navigationBar;
    std::shared_ptr<ui::Toolbar> m_toolbar;
    std::shared_ptr<ui::BarButtonItem> m_backItem;
    std::shared_ptr<ui::BarButtonItem> m_forwardItem;
    std::shared_ptr<ui::BarButtonItem> m_notebookItem;
    std::shared_ptr<ui::BarButtonItem> m_addItem;
    std::shared_ptr<ui::BarButtonItem> m_bookmarksItem;
    std::shared_ptr<CvUIPopoverController> m_bookmarkPopover;
    std::shared_ptr<CvUIPopoverController> m_addBookmarkPopover;
    std::shared_ptr<ui::ProgressHud> m_loadingDisplay;
    std::shared_ptr<JCDHTTPConnection> m_probe;
    std::shared_ptr<ui::AlertController> m_certificateAlert;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
