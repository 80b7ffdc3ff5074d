#pragma once
// The in-app browser as an overlay of the root view controller, and the books it downloads.
//
// States: closed (no browser), opening (sliding up), open, closing (sliding down
// until delayClearDownload, 0.2 s later). open() replaces an open browser at once, without the
// closing slide; it shows nothing while the rich viewer is on screen. close() keeps the address
// shown in corvane_downloadurl, the next start address. A close acts on the browser it closed:
// one opened during the slide stays.
//
// Region: the whole root view while the library shows; over the study workspace by "mode": 2 the
// note line beside the page, 1 the reader pane, anything else the reader pane without its note
// margin while that shows. Slides use the default animation duration; web views inside follow
// their view.
// Downloads: the home web view asks before a book download (a book the library holds is refused
// and the user told "BookExistPropmt" 0.3 s later for 1.2 s); a saved book goes to the library,
// which is rebuilt at once, and opens 1 s later.
// Thread contract: main thread only.
#include "epub/CIALBrowserObserver.h"
#include "platform/foundation/DelayedCalls.h"

#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class CIALBrowserViewController;
class CvUIProgressDisplay;
class RootLibrary;
class RootOverlays;
class RootPanes;
class RootPopoverSlot;

class RootBrowserOverlay
{
public:
    static const QString kDownloadUrlKey; // "corvane_downloadurl"
    // The start page when neither the request nor the last close gives one.
    static const QUrl kDefaultStartPage;
    static constexpr int kClearDelayMs = 200;
    static constexpr double kNotelineRefreshDelay = 0.2;
    static constexpr int kBookExistDelayMs = 300;
    static constexpr double kBookExistSeconds = 1.2;

    // What the overlay uses of the root, each of which outlives it.
    struct Root
    {
        RootPanes &panes;
        const RootOverlays &overlays;
        RootLibrary &library;
        CvUIProgressDisplay &progress; // the book-held message
        CIALBrowserObserver &downloads; // hears the browser's download questions
        RootPopoverSlot &popovers; // the root's one popover
    };
    explicit RootBrowserOverlay(const Root &root);
    ~RootBrowserOverlay();
    RootBrowserOverlay(const RootBrowserOverlay &) = delete;
    RootBrowserOverlay &operator=(const RootBrowserOverlay &) = delete;

    // {"url", "mode", "enableFileDownload"}, all optional.
    void open(const QVariantMap &info);
    void close();
    // The second half of close(): removes `browser`'s view and forgets it when it is still the
    // root's browser.
    void delayClearDownload(const std::shared_ptr<CIALBrowserViewController> &browser);

    // Whether a download of book `bookmd5` may go on. The home web view's ask (`fromHomeWebView`)
    // is refused when the library holds the book; the browser's never is. Both close the overlay.
    bool webViewWillDownloadFile(bool fromHomeWebView, const QString &bookmd5);
    void webViewDownloadOK(const QString &bookmd5);
    // The message that the book is already in the library.
    void showHUDTimer();

    // "url", else corvane_downloadurl, else the default page.
    static QUrl startAddress(const QVariantMap &info);
    // Where the overlay goes for `mode`, in the root view's coordinates.
    QRectF region(int mode) const;
    // What the browser asks when it places itself: the workspace and the note line only while
    // they show; over the library the reader pane's places are the whole root.
    std::optional<QRectF> browserRegion(CIALBrowserObserver::Region which) const;
    // The open or closing browser; null when closed.
    const std::shared_ptr<CIALBrowserViewController> &browser() const { return m_browser; }
    // Whether the browser's view is in a window.
    bool onScreen() const;

private:
    bool workspaceShows() const;
    void refreshNoteline();

    RootPanes &m_panes;
    const RootOverlays &m_overlays;
    RootLibrary &m_library;
    CvUIProgressDisplay &m_progress;
    CIALBrowserObserver &m_downloads;
    RootPopoverSlot &m_popovers;
    std::shared_ptr<CIALBrowserViewController> m_browser;
};
