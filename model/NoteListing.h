#pragma once
// Builds the note line's note list from the store: the notes of the asked notebooks that pass the
// filter (merged members and hidden notes never), each with its parent, its indexes, its level
// and, on roots, the first note of its subtree in book order, sorted in outline order
// (NoteListOrder).
//
// On the way it repairs child lists (`mindlinks`) that would make the tree a graph: a child
// already listed under an earlier parent (fetch order) and a child that would close a loop are
// dropped from the later parent's list, whose `note_date` becomes now. The repair writes to the
// main context outside any undo group; the next save stores it. Ids of children that are not
// listed (hidden, merged, filtered out, or naming no note) stay in the lists.
//
// Failures: a fetch that fails lists nothing; with several notebooks at most 1000 notes are
// fetched.
// Thread contract: main thread only (the main context).
#include "model/NoteInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

class NoteListing
{
public:
    static constexpr int kMultiNotebookLimit = 1000;

    // `topicIds`: the notebooks in the order their notes come; `filter`: the note line's filter
    // text (NoteListFilter), empty for none.
    static NoteInfoList listNotesInTopics(const QStringList &topicIds, const QString &filter);

    // How many ancestors the note's entry has (0 for a root or an id the map lacks).
    static int getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap);
};
