// The reader answers its contents part (BookContents) as its host: the open book, the page shown,
// going to a chosen page and closing the pane's contents popover.
// Thread contract: main thread only.
#include "reader/BookViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "reader/BookContents.h"
#include "reader/OpenBook.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"

QString BookViewController::contentsBookMd5() const
{
    return m_book->notesMd5();
}

QString BookViewController::contentsTopicId() const
{
    return m_book->topicId();
}

bool BookViewController::contentsBookIsEpub() const
{
    return m_book->isEpub();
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
    m_positions->openLinkWithPdfPageNo(page);
}

void BookViewController::contentsRowChosen()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kClearContentsView, static_cast<const void *>(this));
}

void BookViewController::contentsTurnedIntoNotes()
{
    m_book->checkUploadLater();
}
