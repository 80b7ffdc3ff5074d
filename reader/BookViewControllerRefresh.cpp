// The reader's side of its refresh after store changes: the refresh itself is its ReaderStoreRefresh
// part; this source answers what the part asks of the reader and relays the store-change observers.
// Also the small callbacks of the PDF preview and the progress display.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "model/CvBook.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/ProgressHud.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderStoreRefresh.h"

namespace {

constexpr double kNotelineDelay = 0.05;
const QVariantMap kNotesDirty { { QStringLiteral("NotesDirty"), true } };

} // namespace

// The reader as its store refresh sees it; it lives inside the refresh part, so never longer than
// the reader.
class BookViewController::Parts::StoreRefreshReader : public ReaderStoreRefresh::Reader
{
public:
    explicit StoreRefreshReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool showsPdf() const override { return m_reader.isPdf(); }
    ui::View *view() const override { return m_reader.readerView(); }
    QList<ReaderStoreRefresh::Page> visiblePages() const override
    {
        QList<ReaderStoreRefresh::Page> pages;
        for (const std::shared_ptr<PDFPageScrollView> &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container->imageView())
                pages.append({ int(container->index()) + 1, page });
        return pages;
    }
    QList<std::shared_ptr<CvBookNote>> notesOfPage(int pageNo) const override
    {
        const QString book = m_reader.m_parts->book->md5real();
        return PageLayout::getBookNotes(book, m_reader.m_parts->book->topicId(), pageNo);
    }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    void dropFocusNote() override { m_reader.setPdfFocusNote(nullptr); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    StudyDisplayMode displayMode() const override { return BookViewController::studyDisplayMode(); }
    void clearPages() override { m_reader.m_parts->layout->clearPages(); }
    bool noteLineShown() const override
    {
        const std::shared_ptr<ReaderPane> pane = m_reader.readerPane();
        return pane && pane->notemode() != 0;
    }
    void refreshNoteLineSoon() override { m_reader.refreshNotelineAsync(kNotesDirty, kNotelineDelay); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<ReaderStoreRefresh> BookViewController::Parts::makeStoreRefresh()
{
    return std::make_unique<ReaderStoreRefresh>(
        std::make_unique<StoreRefreshReader>(reader), static_cast<const void *>(&reader));
}

void BookViewController::RefreshHighlights(const QVariant &)
{
    m_parts->storeRefresh->RefreshHighlights();
}

void BookViewController::setCurrentNoteImage(const QString &, const QString &, int)
{
    m_parts->storeRefresh->reloadAfterPictureChange();
}

PDFPageView *BookViewController::getPageViewByNo(int pageNo) const
{
    for (const std::shared_ptr<PDFPageScrollView> &container : m_parts->layout->visiblePages()) {
        PDFPageView *page = container->imageView();
        if (page && page->pageNo() == pageNo)
            return page;
    }
    return nullptr;
}

std::optional<QVariantList> BookViewController::pageRangeLst() const
{
    return std::nullopt;
}

void BookViewController::dismissReaderViewController(ui::ViewController *)
{
    if (presentedViewController())
        dismissViewController(true);
    m_parts->layout->tilePages();
    refreshNotelineAsync(QVariant(), kNotelineDelay);
}

void BookViewController::setHUD(std::shared_ptr<ui::ProgressHud> hud)
{
    if (hud == m_HUD)
        return;
    m_HUD = std::move(hud);
    if (!m_HUD)
        return;
    // The display may outlive the reader (its view holds it): the handler checks first.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_HUD->setWasHiddenHandler([weak](ui::ProgressHud &shown) {
        if (const auto self = weak.lock())
            static_cast<BookViewController *>(self.get())->hudWasHidden(shown);
    });
}

void BookViewController::hudWasHidden(ui::ProgressHud &hud)
{
    // Defensive: a display the reader has since replaced leaves the current one alone.
    if (m_HUD.get() != &hud)
        return;
    m_HUD->removeFromSuperview();
    m_HUD.reset();
}
