// The reader's first-use tips, shown by its tips part (ReaderTips).
// Thread contract: main thread only.
#include "reader/BookViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderTips.h"

std::unique_ptr<ReaderTips> BookViewController::makeTips()
{
    ReaderTips::Reader reader;
    reader.presenter = [this]() -> ui::ViewController * {
        ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
        return window ? window->rootViewController() : nullptr;
    };
    reader.drawsIntoPdf = [this] { return syncmode(); };
    reader.sheetClosed = [this] {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshStatusBarPos, static_cast<const void *>(this));
    };
    return std::make_unique<ReaderTips>(std::move(reader));
}
