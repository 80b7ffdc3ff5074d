// The reader's side of its position history: the history and its jumps are its PositionHistory
// part; this source answers what the part asks of the reader, relays the back, forward and note
// link observers, and forwards what the panes name. The storing of the reading place is here too.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/EditCommit.h"
#include "platform/uikit/Slider.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"

// The reader as its position history sees it; it lives inside the history part, so never longer
// than the reader.
class BookViewController::Parts::PositionReader : public PositionHistory::Reader
{
public:
    explicit PositionReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool hasBook() const override { return m_reader.m_parts->book->book() != nullptr; }
    QString bookMd5() const override { return m_reader.m_parts->book->md5real(); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    const BookLocation *location() const override
    {
        const std::optional<BookLocation> &location = m_reader.m_parts->position->currBookLocation();
        return location ? &*location : nullptr;
    }
    bool showsPdf() const override { return m_reader.pdfHandle() != nullptr; }
    bool showsEpub() const override { return m_reader.m_parts->book->isEpub(); }
    bool isVertical() const override { return m_reader.m_parts->layout->isVertical(); }
    ui::ScrollView *scrollView() const override { return m_reader.m_pagingScrollView.get(); }
    ui::View *view() const override { return m_reader.readerView(); }
    void setPageAtIndex(int index) override { m_reader.m_parts->layout->setPageAtIndex(index); }
    PDFPageView *pageView(int pageNo) const override { return m_reader.getPageViewByNo(pageNo); }
    bool turnWithSlider(float page) override
    {
        if (!m_reader.fSlider())
            return false;
        m_reader.fSlider()->setValue(page);
        m_reader.refreshSlider();
        m_reader.refreshSliderLabel();
        return true;
    }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    void becomeActive() override { m_reader.delayActiveBookViewController(); }
    bool anotherReaderShows(const QString &md5) const override
    {
        const std::shared_ptr<ReaderPane> pane = m_reader.readerPane();
        const std::shared_ptr<BookViewController> best
            = pane ? pane->bestBookViewControllerForMd5(md5) : nullptr;
        return best && best.get() != &m_reader;
    }
    void showBars() override
    {
        if (const std::shared_ptr<ReaderPane> pane = m_reader.readerPane())
            pane->showBar(true);
    }
    void focusNote(const std::shared_ptr<CvBookNote> &note, bool openMenu) override
    {
        if (openMenu)
            m_reader.setPdfFocusNoteAndOpenContextMenu(note);
        else
            m_reader.setPdfFocusNote(note);
    }
    void refreshNoteLineLater(double seconds) override { m_reader.refreshNotelineAsync(QVariant(), seconds); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PositionHistory> BookViewController::Parts::makePositionHistory()
{
    return std::make_unique<PositionHistory>(
        std::make_unique<PositionReader>(reader), reader.m_hosts, static_cast<const void *>(&reader));
}

// ---- The reading place ------------------------------------------------------------------------

void BookViewController::keepReadingPlace()
{
    if (const std::shared_ptr<CvBookConfig> &config = m_parts->book->config();
        config && m_parts->book->book())
        m_parts->position->keepIn(*config);
}

void BookViewController::storeReadingPlace()
{
    if (!m_parts->book->book())
        return;
    if (m_hosts.workspace) {
        m_hosts.workspace->saveBookViewStatus();
        return;
    }
    keepReadingPlace();
    EditCommit::save();
}
