#pragma once
// The table of a notebook's notes that the Word, OmniOutliner and MindManager exports write: the
// notebook's visible notes that are not merged into another (NoteListing, no filter), in outline
// order with their levels, so that every entry is followed by its whole subtree.
//
// Building it repairs the tree in the calling thread's context as the note line does (a child
// listed under two parents stays with the first in fetch order; a note listing itself or an
// ancestor loses that id), leaving `note_date` alone; repaired() says the context has such a
// change for the caller to save. Ids of hidden, merged or missing notes stay in the lists and
// write nothing; the visible children of such a note are roots.
//
// Thread contract: the thread whose context it read; entries stay on it.
#include "model/NoteInfo.h"

#include <QList>
#include <QString>

class ExportNoteTable
{
public:
    // The notes of `topicid` in the calling thread's context; empty when it has none.
    static ExportNoteTable build(const QString &topicid);

    const NoteInfoList &entries() const { return m_entries; }
    bool repaired() const { return m_repaired; }
    // Indexes of the roots, in table order.
    QList<int> roots() const;
    // Indexes of the direct children of the entry at `index`: the entries after it one level
    // deeper, up to the first that is not deeper than it.
    QList<int> children(int index) const;

private:
    NoteInfoList m_entries;
    bool m_repaired = false;
};
