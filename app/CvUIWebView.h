#pragma once
// The web view of the library home: our own pages (recent books, all books, nearby devices) built
// from templates (HomePageBuilder), the action links of those pages, outside pages, and books
// downloaded from them.
//
// Link dispatch (webViewShouldStartLoad), by address:
//   not under "corvane://corvane/"   outside pages and our generated pages: loaded
//   .../book/<md5real>               posts openBookByInfo; never loaded
//   .../friend/<index>               posts ConnectToBonjourService for a listed device; never loaded
//   .../friendsindex                 the connected device's home page (its address only as an IP
//                                    literal), else our devices page
//   .../homeindex, .../booksview     our home and books pages
//   any other under corvane://corvane/ posts SetHomeWebViewURL (so do the three pages above)
// Book and device links act only when a person clicked them on one of our pages: an outside page
// (or a script) cannot open books or connect devices. Our pages load as generated pages through the
// corvane scheme, never from a file URL.
//
// Sharing changes and new book covers post RefreshHomeWebView while the view shows (the root
// reloads the page it last showed).
//
// Downloads: a candidate the page cannot show is taken only for a ".pdf" or ".epub" name (any
// case) and brought into the library with the display kept awake (WebBookDownload): the observer
// is asked about the first part's hash before the file counts (a refusal is the observer's to
// tell), and told the placed book's. A transfer that fails or ends short of the announced length,
// a copy that fails, or a download asked for while another runs shows "CannotDownload".
// Certificate problems are refused (the platform's default); no self-signed exception is made.
// Thread contract: main thread only.
#include "app/CvUIWebViewDelegate.h"
#include "epub/TKADownloadDialog.h"
#include "epub/TKAURLProtocol.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <QList>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class CvBook;
namespace fnd {
class Notification;
}
namespace ui {
class AlertController;
class ProgressHud;
}

class CvUIWebView : public ui::WebView,
                    private ui::WebViewDelegate,
                    public TKAURLProtocolDelegate,
                    public TKADownloadDialogDelegate
{
public:
    static constexpr double kPromptSeconds = 2.0;
    static constexpr int kFriendPort = 8080;

    explicit CvUIWebView(const QRectF &frame = {});
    ~CvUIWebView() override;

    // Weak: the root clears it before it goes.
    CvUIWebViewDelegate *controllerThatObserves() const { return m_observer; }
    void setControllerThatObserves(CvUIWebViewDelegate *observer) { m_observer = observer; }

    QString friendsIP() const { return m_friendsIP; }
    void setFriendsIP(const QString &ip) { m_friendsIP = ip; }
    // The nearby devices, each a map with at least "name".
    QVariantList services() const { return m_services; }
    QString loadedPrompt() const { return m_loadedPrompt; }
    // Shown once after the next page has loaded.
    void setLoadedPrompt(const QString &prompt) { m_loadedPrompt = prompt; }

    // Sharing notifications.
    void BonjourConnectionOpen(const fnd::Notification &n);
    void BonjourConnectionClose(const fnd::Notification &n);
    void BonjourServicesUpdate(const fnd::Notification &n);
    // New book covers: the page is asked to reload so they show.
    void RefreshBookThumbmails(const fnd::Notification &n);

    // The dispatcher (above); answers whether the navigation may go on.
    bool webViewShouldStartLoad(ui::WebView *view, const QUrl &url, ui::WebNavigationType type) override;

    static QString getBookListString(const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt);
    static QString getBookFile(const std::shared_ptr<CvBook> &book);

    // A text-only message over the top half of the view for 2 s.
    void showPrompt(const QString &text);
    // Asks the observer; true without one.
    bool willDownloadFile(const QString &bookmd5) override;
    // Takes a candidate the page cannot show; answers false for types a page shows itself.
    bool presentDownloadDialog(const ui::WebDownloadCandidate &candidate) override;
    // Runs the kept download to its end.
    void DoDownload();

    // The message display over the view, null when none.
    ui::ProgressHud *progressDisplay() const { return m_hud.get(); }

protected:
    // The page stays inside the view's border, which the tree draws around it.
    QRectF widgetRect() const override;

private:
    void webViewDidStartLoad(ui::WebView *view) override;
    void webViewDidFinishLoad(ui::WebView *view) override;
    void webViewDidFailLoad(ui::WebView *view, const QString &error) override;
    void webViewOffersDownload(ui::WebView *view, const ui::WebDownloadCandidate &candidate) override;

    // True for a person's click on one of our pages.
    bool isOwnClick(ui::WebNavigationType type) const;
    void openFriendsPage();
    void hideDisplay(bool animated);
    void postRefresh();
    void showAlert(const QString &message);

    CvUIWebViewDelegate *m_observer = nullptr;
    QUrl m_navigationURL;
    QUrl m_mainRequest;
    std::optional<ui::WebDownloadCandidate> m_download;
    QString m_loadedPrompt;
    QString m_friendsIP;
    QVariantList m_services;
    std::shared_ptr<ui::ProgressHud> m_hud;
    std::shared_ptr<ui::AlertController> m_alert;
    std::vector<quint64> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
