/*
 * Precomputes what each comparison needs (ancestor chains as list indexes, root places and the
 * first book key of each root's subtree), then sorts an array of indexes and copies the entries
 * out in that order. Comparing two entries looks for the first difference in their chains and
 * turns to book order when no stored index settles it. Book order works on parsed keys, so
 * positions are not split again during the sort.
 */
#include "model/NoteListOrder.h"

#include "model/CvBookNote.h"
#include "model/MergeSort.h"
#include "model/NotePosition.h"
#include "model/NotePositionOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The 64-bit parameter lets callers pass the difference of two ints without overflow.
int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// A float difference truncated toward zero to whole points, as its sign.
int truncatedSign(float difference)
{
    return std::fabs(difference) < 1.0f ? 0 : (difference < 0 ? -1 : 1);
}

int compareDates(const QDateTime &a, const QDateTime &b)
{
    // A note without a date counts as the oldest.
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Book order before its date step: 0 when the notes tie.
int placeOrder(const NoteListOrder::BookKey &a, const NoteListOrder::BookKey &b)
{
    // Over the shared length an identity ties with its own first 32 characters, and an empty
    // identity ties with every book.
    const qsizetype common = std::min(a.bookmd5.size(), b.bookmd5.size());
    if (int r = QStringView(a.bookmd5).first(common).compare(QStringView(b.bookmd5).first(common)))
        return sign(r);
    if (int r = sign(qint64(a.page) - qint64(b.page)))
        return r;
    // The operands are swapped so that the greater id comes first: for a "n2" and b "n1" the
    // result is -1.
    const int tie = sign(b.noteId.compare(a.noteId));
    if (a.page == 0 || !a.hasPos || !b.hasPos)
        return tie;
    // Splitting text without "/" gives one part, so more than one part marks a path.
    if (a.parts.size() > 1 || b.parts.size() > 1) {
        if (a.hasThird && b.hasThird && a.third != b.third)
            return a.third < b.third ? -1 : 1;
        const qsizetype pairs = std::min(a.parts.size(), b.parts.size());
        for (qsizetype i = 0; i < pairs; ++i) {
            if (a.parts[i] == b.parts[i])
                continue;
            bool equalNumbers = false;
            const int r = NotePositionOrder::comparePathPart(a.parts[i], b.parts[i], &equalNumbers);
            // The first differing part decides, even when it compares as equal: then the note ids
            // settle it and later parts are not read.
            return r != 0 ? r : tie;
        }
        return tie;
    }
    // A y difference below one point returns 0 here without looking at x or the ids, so 700
    // against 699.5 is left to the dates. For 700 against 650 the result is -1: the higher note
    // comes first.
    if (a.y != b.y)
        return truncatedSign(b.y - a.y);
    if (a.x != b.x)
        return truncatedSign(a.x - b.x);
    return tie;
}

} // namespace

NoteListOrder::BookKey NoteListOrder::keyOf(const CvBookNote &note)
{
    BookKey key;
    key.bookmd5 = note.bookmd5();
    key.page = note.startpage().toInt();
    key.noteId = note.noteid();
    key.date = note.highlight_date();
    const QString pos = note.startpos();
    key.hasPos = !pos.isEmpty();
    // Without a position the remaining fields keep their defaults; placeOrder checks hasPos before
    // it reads them.
    if (!key.hasPos)
        return key;
    const QByteArray utf8 = pos.toUtf8();
    key.parts = utf8.split('/');
    const QList<QByteArray> fields = utf8.split('|');
    if (fields.size() >= 3) {
        key.hasThird = true;
        key.third = NotePositionOrder::leadingFloat(fields[2]);
    }
    const QPointF point = NotePosition::leadingPoint(utf8);
    // Narrowing loses nothing, since leadingPoint fills the point from floats.
    key.x = float(point.x());
    key.y = float(point.y());
    return key;
}

int NoteListOrder::bookOrder(const BookKey &a, const BookKey &b)
{
    if (int r = placeOrder(a, b))
        return r;
    return compareDates(a.date, b.date);
}

NoteInfoList NoteListOrder::sorted(
    const NoteInfoList &list, const std::optional<QHash<QString, int>> &rootOrder)
{
    const qsizetype n = list.size();
    // Keyed by address, so two entries with the same note id stay apart.
    QHash<const NoteInfo *, int> index;
    index.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        index.insert(list[i].get(), int(i));

    // Per entry: its chain from the top (as list indexes), its root place and its subtree's first
    // note in book order (roots only).
    std::vector<std::vector<int>> chains(n);
    std::vector<int> rootPlace(n, -1);
    std::vector<std::optional<BookKey>> minKeys(n);
    for (qsizetype i = 0; i < n; ++i) {
        std::vector<int> &chain = chains[i];
        // The listing keeps the parents a forest; the bound only guards a list made elsewhere.
        for (const NoteInfo *e = list[i].get(); e && chain.size() <= size_t(n);
             e = e->parentNote.lock().get())
            chain.push_back(index.value(e, -1));
        std::reverse(chain.begin(), chain.end());
        const NoteInfo &entry = *list[i];
        // Also true for an entry that never had a parent, which is how roots are recognised.
        if (entry.parentNote.expired()) {
            if (rootOrder)
                rootPlace[i] = rootOrder->value(entry.note->noteid(), -1);
            if (const auto first = entry.minInfo.lock())
                minKeys[i] = keyOf(*first->note);
        }
    }
    // Its empty identity ties with every book and its page 0 then places it before subtrees that
    // start on page 1 or later.
    const BookKey none;

    const auto compare = [&](int a, int b) {
        const std::vector<int> &ca = chains[a], &cb = chains[b];
        const size_t common = std::min(ca.size(), cb.size());
        for (size_t i = 0; i < common; ++i) {
            const int x = ca[i], y = cb[i];
            if (x == y)
                continue;
            if (x < 0 || y < 0) // an ancestor outside the list: nothing more to tell
                return 0;
            const NoteInfo &ex = *list[x], &ey = *list[y];
            if (ex.topicIndex && ey.topicIndex && *ex.topicIndex != *ey.topicIndex)
                return *ex.topicIndex < *ey.topicIndex ? -1 : 1;
            // Siblings return here even on equal indexes, so neither root places nor book order
            // can override the child list.
            if (ex.parentIndex && ey.parentIndex)
                return sign(qint64(*ex.parentIndex) - qint64(*ey.parentIndex));
            if (rootOrder && i == 0 && rootPlace[x] != rootPlace[y])
                return rootPlace[x] < rootPlace[y] ? -1 : 1;
            return bookOrder(minKeys[x] ? *minKeys[x] : none, minKeys[y] ? *minKeys[y] : none);
        }
        // Reached when one chain is the start of the other: {0,2} against {0,2,5} gives sign(2 -
        // 3) = -1, the parent before its child.
        return sign(qint64(ca.size()) - qint64(cb.size()));
    };

    std::vector<int> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = int(i);
    // Only indexes move, so chains, rootPlace and minKeys, which are addressed by list position,
    // stay valid throughout the sort.
    mergeSort(order, [&](int a, int b) { return compare(a, b) < 0; });
    NoteInfoList out;
    out.reserve(n);
    for (int i : order)
        out.append(list[i]);
    return out;
}
