#include "app/CvUIRootObserverTable.h"

#include "app/AppNotifications.h"
#include "app/CvUIRootViewController.h"
#include "base/InterfaceTheme.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Keyboard.h"
#include "reader/ReaderNotifications.h"

namespace {
using R = CvUIRootViewController;
} // namespace

const std::vector<CvUIRootObserverTable::Row> &CvUIRootObserverTable::rows()
{
    static const std::vector<Row> table = {
        { notif::kClearContentsView, "ClearContentsView:", &R::ClearContentsView, false },
        { notif::kUpgradeComments, "UpgradeComments:", &R::UpgradeComments, false },
        { notif::kUpdateHashtags, "UpdateHashtags:", &R::UpdateHashtags, false },
        { ui::Keyboard::kWillShowName, "keyboardWillShow:", &R::keyboardWillShow, false },
        { ui::Keyboard::kDidHideName, "keyboardDidHide:", &R::keyboardDidHide, false },
        { notif::kCreateDraggingAtPoint, "createDraggingAtPoint:", &R::createDraggingAtPoint, false },
        { notif::kRefreshStatusBarPos, "viewWillLayoutSubviews", &R::refreshStatusBarPos, false },
        { notif::kShowHUD, "ShowHUD:", &R::ShowHUD, false },
        { notif::kWaitHUD, "WaitHUD:", &R::WaitHUD, false },
        { notif::kStopWaitHUD, "StopWaitHUD:", &R::StopWaitHUD, false },
        { notif::kCloseRichView, "CloseRichView:", &R::CloseRichView, false },
        { notif::kOpenRichView, "OpenRichView:", &R::OpenRichView, false },
        { notif::kSetHomeWebViewURL, "SetHomeWebViewURL:", &R::SetHomeWebViewURL, false },
        { notif::kRefreshHomeWebView, "RefreshHomeWebView:", &R::RefreshHomeWebView, false },
        { ui::BackgroundMonitor::kDidEnterBackgroundName,
            "applicationDidEnterBackground:", &R::applicationDidEnterBackground, false },
        { ui::BackgroundMonitor::kWillEnterForegroundName,
            "applicationWillEnterForeground:", &R::applicationWillEnterForeground, false },
        { notif::kShareNotebookWithBonjour, "ShareNotebookWithBonjour:", &R::ShareNotebookWithBonjour,
            false },
        { notif::kShareNotebooksWithBonjour, "ShareNotebooksWithBonjour:", &R::ShareNotebooksWithBonjour,
            false },
        { notif::kAppWalkThrough, "AppWalkThrough:", &R::AppWalkThrough, false },
        { notif::kDropboxSelect, "DropboxSelect:", &R::DropboxSelect, false },
        { notif::kWebDownload, "WebDownload:", &R::WebDownload, false },
        { notif::kStopBookSummary, "StopBookSummary:", &R::StopBookSummary, false },
        { notif::kBookSummary, "BookSummary:", &R::BookSummary, false },
        { notif::kStopWebDownload, "StopWebDownload:", &R::StopWebDownload, false },
        { InterfaceTheme::kRefreshThemeName, "RefreshTheme:", &R::RefreshTheme, false },
        { notif::kPopulateShelf, "PopulateShelf:", &R::PopulateShelf, false },
        { notif::kSwitchTag, "SwitchTag:", &R::SwitchTag, false },
        { notif::kShelfEditTags, "ShelfEditTags:", &R::ShelfEditTags, false },
        { notif::kPushDropboxFolderList, "PushDropboxFolderList:", &R::PushDropboxFolderList, false },
        { notif::kPopDropboxFolderList, "PopDropboxFolderList:", &R::PopDropboxFolderList, false },
        { notif::kDropboxExport, "DropboxExport:", &R::DropboxExport, false },
        { notif::kEvernoteExport, "EvernoteExport:", &R::EvernoteExport, false },
        { notif::kDropboxExportSelect, "DropboxExportSelect:", &R::DropboxExportSelect, false },
        { notif::kEvernoteExportSelect, "EvernoteExportSelect:", &R::EvernoteExportSelect, false },
        { notif::kBookImportFromEvernote, "BookImportFromEvernote:", &R::BookImportFromEvernote, false },
        { notif::kEvernoteAuthenticated, "EvernoteAuthenticated:", &R::EvernoteAuthenticated, false },
        { notif::kEvernoteLogout, "EvernoteLogout:", &R::EvernoteLogout, false },
        { notif::kDropboxLogout, "DropboxLogout:", &R::DropboxLogout, false },
        { notif::kRenderRichView, "RenderRichView:", &R::RenderRichView, false },
        { notif::kUpdateBooks, "updateBooks:", &R::updateBooks, false },
        { fnd::UbiquitousKeyValueStore::kDidChangeExternallyName,
            "updateKVStoreItems:", &R::updateKVStoreItems, true },
    };
    return table;
}

std::vector<quint64> CvUIRootObserverTable::registerAll(CvUIRootViewController *root)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *store = &fnd::UbiquitousKeyValueStore::defaultStore();
    std::vector<quint64> ids;
    for (const Row &row : rows()) {
        const Handler method = row.method;
        ids.push_back(center.addObserver(static_cast<const void *>(root), row.notification,
            row.fromKeyValueStore ? store : nullptr,
            [root, method](const fnd::Notification &n) { (root->*method)(n); }));
    }
    return ids;
}
