#pragma once
// The order of the note line's note list (the card editor pages through it):
//
// Outline order of two entries: walk both ancestor chains from the top; at the first place they
// differ, the entries there (x of a, y of b) decide by, in turn,
//   1. the index of their notebook in the asked list, when both have one and they differ;
//   2. their index in the common parent's child list, when both have one (equal: equal);
//   3. for roots, their place in the notebook's root list, an unlisted root counting -1 (first);
//   4. book order of the first note in book order of each subtree (its root's minInfo); a subtree
//      without a page counts as a note without book, page, id or date.
// When one chain is the start of the other, the ancestor comes first.
//
// Book order of two notes (negative: a first): the book identities compared over the shorter
// length; the lower start page; then, on a page and with both positions: EPUB paths (either
// position holds a "/") by their third "|" field when both have one, then "/"-part by part;
// PDF "x,y" by the higher y, then the smaller x, the differences truncated to whole points;
// otherwise, and where positions are equal, the greater note id first. Whatever still ties is
// decided by the highlight date, the earlier first.
//
// Truncated differences make book order intransitive (y 0.6 apart ties, 1.2 apart does not), which
// std::stable_sort does not allow (it may then read outside the list), so the list is sorted with
// mergeSort, which stays inside it for any comparison and keeps ties in fetch order.
// Thread contract: the thread of the entries' notes (their context's).
#include "model/NoteInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class NoteListOrder
{
public:
    // The fields book order reads, parsed once per note.
    struct BookKey
    {
        QString bookmd5;
        int page = 0;
        QString noteId;
        bool hasPos = false;
        QList<QByteArray> parts; // the position split at "/"
        bool hasThird = false; // the position has at least three "|" fields
        float third = 0;
        float x = 0, y = 0;
        QDateTime date;
    };
    static BookKey keyOf(const CvBookNote &note);
    // -1, 0 or 1.
    static int bookOrder(const BookKey &a, const BookKey &b);

    // The list sorted in outline order. The entries' parentNote, parentIndex, topicIndex and
    // minInfo must be set; `rootOrder` (note id -> place in the notebook's root list) is given only
    // when one notebook is listed.
    static NoteInfoList sorted(const NoteInfoList &list, const std::optional<QHash<QString, int>> &rootOrder);
};
