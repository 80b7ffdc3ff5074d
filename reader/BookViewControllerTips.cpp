// The reader's first-use tips, shown by its tips part (ReaderTips).
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderTips.h"

std::unique_ptr<ReaderTips> BookViewController::Parts::makeTips()
{
    // The closures keep the reader's bare address, so none may run after the reader is gone.
    BookViewController *r = &reader;
    ReaderTips::Reader tipsReader;
    // Checks isViewLoaded first, so that asking for a presenter does not itself load the view;
    // with no view or no window there is no presenter.
    tipsReader.presenter = [r]() -> ui::ViewController * {
        ui::Window *window = r->isViewLoaded() ? r->view()->window() : nullptr;
        return window ? window->rootViewController() : nullptr;
    };
    tipsReader.drawsIntoPdf = [r] { return r->syncmode(); };
    tipsReader.sheetClosed = [r] {
        // The reader's address goes along as the sender.
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshStatusBarPos, static_cast<const void *>(r));
    };
    return std::make_unique<ReaderTips>(std::move(tipsReader));
}
