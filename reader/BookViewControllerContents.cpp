// What the reader's contents part (BookContents) asks of the reader: the open book, the page shown,
// going to a chosen page and closing the pane's contents popover.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "platform/foundation/NotificationCenter.h"
#include "reader/BookContents.h"
#include "reader/BookContentsHost.h"
#include "reader/OpenBook.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"

// The reader as its contents see it; it lives inside the reader's part, so never longer than the
// reader.
class BookViewController::Parts::ContentsReader : public BookContentsHost
{
public:
    explicit ContentsReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    QString contentsBookMd5() const override { return m_reader.m_parts->book->notesMd5(); }
    QString contentsTopicId() const override { return m_reader.m_parts->book->topicId(); }
    bool contentsBookIsEpub() const override { return m_reader.m_parts->book->isEpub(); }
    int contentsCurrentPage() const override { return m_reader.m_parts->position->currPage(); }
    int contentsPageCount() const override { return m_reader.imageCount(); }
    // openLinkWithPdfPageNo records the place left in the history itself.
    void openContentsPage(int page) override { m_reader.m_parts->positions->openLinkWithPdfPageNo(page); }
    void contentsRowChosen() override
    {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kClearContentsView, static_cast<const void *>(&m_reader));
    }
    void contentsTurnedIntoNotes() override { m_reader.m_parts->book->checkUploadLater(); }

private:
    BookViewController &m_reader;
};

std::shared_ptr<BookContents> BookViewController::Parts::makeContents()
{
    contentsHost = std::make_unique<ContentsReader>(reader);
    return std::make_shared<BookContents>(*contentsHost);
}
