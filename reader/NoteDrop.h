#pragma once
// Dropping content onto a note: whatever view shows the note posts DragToNote with the drop, and
// the active reader turns each dragged item into the note's content (a picture, rich or text
// comment, its title, a new highlight from the selection) as one undo step and one save each;
// note URLs of our private note-link type then move cut notes or copy copied ones under it.
//
// The part asks its reader through its Reader interface, which it owns, and reads the workspace
// through the reader's hosts (owned by the reader, outliving the part). Its changes are posted
// with the reader (`readerTag`) as their object. Thread contract: main thread only.
#include <QList>
#include <QString>

#include <memory>

class CvBookNote;
struct ReaderHosts;
namespace fnd {
class Notification;
}

class NoteDrop
{
public:
    // What a drop asks of the reader that owns it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // Only the active reader takes drops.
        virtual bool isActiveReader() const = 0;
        // The notebook the reader shows.
        virtual QString topicId() const = 0;
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        // A highlight of the current selection (it becomes the focus note); null when none was made.
        virtual std::shared_ptr<CvBookNote> highlightFromSelection() = 0;
        // The name to stamp on an edit of another user's note, or null.
        virtual QString authorOfEdit(const CvBookNote *note) const = 0;
    };

    NoteDrop(std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag);
    ~NoteDrop();
    NoteDrop(const NoteDrop &) = delete;
    NoteDrop &operator=(const NoteDrop &) = delete;

    // DragToNote {note, draggingItems or the drag's pasteboard, draggingFromSelection,
    // draggingFromWeb, draggingLinkType}: the drop becomes the note's content.
    void dragToNote(const fnd::Notification &notification);
    // The notes of the list that are not under another of them, in order, leaving out the excluded
    // note and its ancestors (so nothing moves under itself); with sameTopic only notes of the
    // excluded note's notebook.
    static QList<std::shared_ptr<CvBookNote>> getTopNoteArrayInNotes(
        const QList<std::shared_ptr<CvBookNote>> &notes, const std::shared_ptr<CvBookNote> &excludeNote,
        bool sameTopic);

private:
    std::unique_ptr<Reader> m_reader;
    const ReaderHosts &m_hosts;
    const void *m_readerTag;
};
