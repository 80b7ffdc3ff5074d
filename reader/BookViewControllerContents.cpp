// The reader answers its contents part (BookContents) as its host: the open book, the page shown,
// going to a chosen page and closing the pane's contents popover.
// Thread contract: main thread only.
#include "reader/BookViewController.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/BookContents.h"
#include "reader/ReaderNotifications.h"

namespace {
const QByteArray kDelayCheckiCloud = QByteArrayLiteral("delayCheckiCloudSyncing");
constexpr int kICloudCheckMs = 500;
} // namespace

QString BookViewController::contentsBookMd5() const
{
    return openBookMd5();
}

QString BookViewController::contentsTopicId() const
{
    return m_currTopicId;
}

bool BookViewController::contentsBookIsEpub() const
{
    return m_epub;
}

int BookViewController::contentsCurrentPage() const
{
    return m_position->currPage();
}

int BookViewController::contentsPageCount() const
{
    return imageCount();
}

// openLinkWithPdfPageNo records the place left in the history itself.
void BookViewController::openContentsPage(int page)
{
    openLinkWithPdfPageNo(page);
}

void BookViewController::contentsRowChosen()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kClearContentsView, static_cast<const void *>(this));
}

void BookViewController::contentsTurnedIntoNotes()
{
    if (!m_iCloudSyncChecked)
        fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayCheckiCloud, {}, kICloudCheckMs,
            [this] { delayCheckiCloudSyncing(); });
}
