#include "app/CvUIRootObserverTable.h"

#include "app/CvUIRootViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Keyboard.h"

namespace {
using R = CvUIRootViewController;
} // namespace

const std::vector<CvUIRootObserverTable::Row> &CvUIRootObserverTable::rows()
{
    static const std::vector<Row> table = {
        { "ClearContentsView", "ClearContentsView:", &R::ClearContentsView, false },
        { "UpgradeComments", "UpgradeComments:", &R::UpgradeComments, false },
        { "UpdateHashtags", "UpdateHashtags:", &R::UpdateHashtags, false },
        { ui::Keyboard::kWillShowName, "keyboardWillShow:", &R::keyboardWillShow, false },
        { ui::Keyboard::kDidHideName, "keyboardDidHide:", &R::keyboardDidHide, false },
        { "CreateDraggingAtPoint", "createDraggingAtPoint:", &R::createDraggingAtPoint, false },
        { "RefreshStatusBarPos", "viewWillLayoutSubviews", &R::refreshStatusBarPos, false },
        { "ShowHUD", "ShowHUD:", &R::ShowHUD, false },
        { "WaitHUD", "WaitHUD:", &R::WaitHUD, false },
        { "StopWaitHUD", "StopWaitHUD:", &R::StopWaitHUD, false },
        { "CloseRichView", "CloseRichView:", &R::CloseRichView, false },
        { "OpenRichView", "OpenRichView:", &R::OpenRichView, false },
        { "SetHomeWebViewURL", "SetHomeWebViewURL:", &R::SetHomeWebViewURL, false },
        { "RefreshHomeWebView", "RefreshHomeWebView:", &R::RefreshHomeWebView, false },
        { ui::BackgroundMonitor::kDidEnterBackgroundName,
            "applicationDidEnterBackground:", &R::applicationDidEnterBackground, false },
        { ui::BackgroundMonitor::kWillEnterForegroundName,
            "applicationWillEnterForeground:", &R::applicationWillEnterForeground, false },
        { "ShareNotebookWithBonjour", "ShareNotebookWithBonjour:", &R::ShareNotebookWithBonjour, false },
        { "ShareNotebooksWithBonjour", "ShareNotebooksWithBonjour:", &R::ShareNotebooksWithBonjour, false },
        { "AppWalkThrough", "AppWalkThrough:", &R::AppWalkThrough, false },
        { "DropboxSelect", "DropboxSelect:", &R::DropboxSelect, false },
        { "WebDownload", "WebDownload:", &R::WebDownload, false },
        { "StopBookSummary", "StopBookSummary:", &R::StopBookSummary, false },
        { "BookSummary", "BookSummary:", &R::BookSummary, false },
        { "StopWebDownload", "StopWebDownload:", &R::StopWebDownload, false },
        { "RefreshTheme", "RefreshTheme:", &R::RefreshTheme, false },
        { "PopulateShelf", "PopulateShelf:", &R::PopulateShelf, false },
        { "SwitchTag", "SwitchTag:", &R::SwitchTag, false },
        { "ShelfEditTags", "ShelfEditTags:", &R::ShelfEditTags, false },
        { "PushDropboxFolderList", "PushDropboxFolderList:", &R::PushDropboxFolderList, false },
        { "PopDropboxFolderList", "PopDropboxFolderList:", &R::PopDropboxFolderList, false },
        { "DropboxExport", "DropboxExport:", &R::DropboxExport, false },
        { "EvernoteExport", "EvernoteExport:", &R::EvernoteExport, false },
        { "DropboxExportSelect", "DropboxExportSelect:", &R::DropboxExportSelect, false },
        { "EvernoteExportSelect", "EvernoteExportSelect:", &R::EvernoteExportSelect, false },
        { "BookImportFromEvernote", "BookImportFromEvernote:", &R::BookImportFromEvernote, false },
        { "EvernoteAuthenticated", "EvernoteAuthenticated:", &R::EvernoteAuthenticated, false },
        { "EvernoteLogout", "EvernoteLogout:", &R::EvernoteLogout, false },
        { "DropboxLogout", "DropboxLogout:", &R::DropboxLogout, false },
        { "RenderRichView", "RenderRichView:", &R::RenderRichView, false },
        { "UpdateBooks", "updateBooks:", &R::updateBooks, false },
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
