#pragma once
// One entry of a note list (the note line's, the outline's rows): a listed note with its place in
// the notebook's tree.
// Entries of one list point at each other only weakly (parent, first note in book order), so a
// list is freed as a whole when its last holder drops it; the note line still clears those links
// when it replaces a list, so that an entry kept from an old list no longer leads into that list.
//
// Invariants of a list the listing made: every parentNote is an entry of the same list; following
// parentNote from any entry ends at a root (the tree repair breaks loops); minInfo is set on root
// entries only.
// Thread contract: the thread of the notes it holds (their context's).
#include <QList>
#include <QtGlobal>

#include <memory>
#include <optional>

class CvBookNote;

class NoteInfo
{
public:
    std::shared_ptr<CvBookNote> note;
    // The parent's entry; expired for a root.
    std::weak_ptr<NoteInfo> parentNote;
    // Index of this note's id in the parent's child list, counted over the whole stored list
    // (ids of notes that are not listed included); unset for a root.
    std::optional<int> parentIndex;
    // Index of the note's notebook in the notebook list that was asked for.
    std::optional<int> topicIndex;
    // How many ancestors the note has in the list (0 for a root).
    int level = 0;
    // On roots only: the entry of the subtree (the root included) that comes first in book order
    // among those with a page; expired when none has a page.
    std::weak_ptr<NoteInfo> minInfo;

    // The outline's heights of the row: full, folded and shown (between the two by the fold
    // zoom), whole points.
    qreal maxHeight = 0;
    qreal minHeight = 0;
    qreal currHeight = 0;
    // The note's child list must be rewritten from the rows.
    bool dirty = false;
};

using NoteInfoList = QList<std::shared_ptr<NoteInfo>>;
