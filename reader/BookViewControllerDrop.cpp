// The reader's side of dropping content onto a note: the drop itself is its NoteDrop part; this
// source answers what the part asks of the reader and relays the DragToNote observer.
#include "reader/BookViewControllerParts.h"

#include "reader/ActiveReader.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteDrop.h"

// The reader as its drops see it; it lives inside the drop part, so never longer than the reader.
class BookViewController::Parts::DropTarget : public NoteDrop::Reader
{
public:
    explicit DropTarget(BookViewController &reader)
        : m_reader(reader)
    {
    }
    bool isActiveReader() const override { return ActiveReader::reader().get() == &m_reader; }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    std::shared_ptr<CvBookNote> highlightFromSelection() override
    {
        return m_reader.m_parts->highlightMaker->highlightFromSelection();
    }
    QString authorOfEdit(const CvBookNote *note) const override { return m_reader.authorOfEdit(note); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<NoteDrop> BookViewController::Parts::makeNoteDrop()
{
    return std::make_unique<NoteDrop>(
        std::make_unique<DropTarget>(reader), reader.m_hosts, static_cast<const void *>(&reader));
}
