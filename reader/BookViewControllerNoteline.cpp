// The reader's side of its note line refresh (NoteLineRefresh works the entries out and hands
// them over): what the refresh reads of the reader, and the operations callers name.
#include "reader/BookViewControllerParts.h"

#include "reader/CvUIBookScrollView.h"
#include "reader/NoteLineRefresh.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderPane.h"

namespace {

class ReaderNoteLinePages : public NoteLinePages
{
public:
    explicit ReaderNoteLinePages(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool noteLineShown() const override
    {
        const std::shared_ptr<ReaderPane> pane = m_reader.readerPane();
        return pane && pane->notemode() != 0;
    }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    bool showsEpub() const override { return m_reader.isEpub(); }
    ReaderNoteLineLink *noteLine() const override { return m_reader.hosts().noteLine; }
    // The view loads here if it has not yet: entries are anchored in it.
    ui::View *readerView() const override { return m_reader.view(); }
    ui::View *contentView() const override
    {
        if (CvUIBookScrollView *scroll = m_reader.pagingScrollView())
            return scroll;
        return m_reader.view();
    }
    bool paged() const override { return m_reader.pageLayout() != 0; }
    int currentPage() const override { return m_reader.currPage(); }
    QList<PDFPageView *> visiblePageViews() const override
    {
        QList<PDFPageView *> pages;
        for (const std::shared_ptr<PDFPageScrollView> &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container->imageView())
                pages << page;
        return pages;
    }

private:
    BookViewController &m_reader;
};

} // namespace

std::unique_ptr<NoteLineRefresh> BookViewController::Parts::makeNoteLineRefresh()
{
    return std::make_unique<NoteLineRefresh>(std::make_unique<ReaderNoteLinePages>(reader));
}

void BookViewController::refreshNotelineAsync(const QVariant &param, double delay)
{
    m_parts->noteLineRefresh->refreshAsync(param, delay);
}

void BookViewController::refreshNoteline(const QVariant &param)
{
    m_parts->noteLineRefresh->refresh(param);
}
