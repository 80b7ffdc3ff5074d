/*
 * Turns flat tag records into a tree held as two row lists, m_all with the whole tree in pre-order
 * and m_visible with what folding leaves showing, and edits that tree. The lists and m_map share
 * the same row objects, so a level or parent changed through one is seen through the others. After
 * load() has filled them, the structural edits change rows and set dirty marks but leave the child
 * lists in the records alone. writeBack() later derives those lists from the order and levels in
 * m_all, so an edit must keep both exact.
 */
#include "library/BookTagRows.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookTag.h"

#include <QSet>
#include <algorithm>

namespace {

const QChar kSeparator = QLatin1Char('|');

} // namespace

bool BookTagRows::isFolded(const CvBookTag &tag)
{
    // The fold state lives in the record and not in the row, so it carries over a reload, and
    // setFolded() changes it at once without waiting for writeBack().
    return tag.boolValue(attr::kTagclose);
}

void BookTagRows::setFolded(CvBookTag &tag, bool folded)
{
    tag.setValue(attr::kTagclose, folded);
}

bool BookTagRows::hasChildren(const CvBookTag &tag)
{
    // Reads the stored child list, so after a structural edit the answer is the old one until
    // writeBack() has run.
    return !tag.taglinks().isEmpty();
}

void BookTagRows::load(const QList<std::shared_ptr<CvBookTag>> &tags, const QString &rootOrder)
{
    m_all.clear();
    m_visible.clear();
    m_map.clear();
    m_rootTagDirty = false;
    m_loaded = true;

    // 1. One row per record, in fetch order; a repeated id keeps its first record.
    QList<BookTagRowPtr> rows;
    for (const auto &tag : tags) {
        if (!tag || m_map.contains(tag->tagid()))
            continue;
        auto row = std::make_shared<BookTagRow>();
        row->tag = tag;
        rows.append(row);
        m_map.insert(tag->tagid(), row);
    }

    // 2. Children, the parents taken in tagid order so that a tag listed under two parents gets
    // the same one on every load: the first that lists it. An id listed twice by one parent takes
    // its later place.
    QList<BookTagRowPtr> byId = rows;
    std::sort(byId.begin(), byId.end(),
        [](const BookTagRowPtr &a, const BookTagRowPtr &b) { return a->tag->tagid() < b->tag->tagid(); });
    for (const BookTagRowPtr &parent : byId) {
        const QStringList links = parent->tag->taglinks().split(kSeparator);
        for (int i = 0; i < links.size(); ++i) {
            const BookTagRowPtr child = m_map.value(links[i]);
            if (!child || child == parent)
                continue;
            if (child->parentTag && child->parentTag != parent.get())
                continue;
            child->parentTag = parent.get();
            // With taglinks "A|B|A", A ends with index 2 and B with 1, so B is placed first.
            child->parentIndex = i;
        }
    }

    // Cycles: every tag whose parent chain comes back to itself becomes a root.
    QHash<const BookTagRow *, int> state; // 1 on the current walk, 2 settled
    // A cycle has no root above it, so the pre-order walk below would never reach its rows and
    // they would be missing from m_all. Settled rows end a walk early, so each row is walked once.
    for (const BookTagRowPtr &start : rows) {
        QList<BookTagRow *> walk;
        BookTagRow *cur = start.get();
        while (cur && state.value(cur) == 0) {
            state.insert(cur, 1);
            walk.append(cur);
            cur = cur->parentTag;
        }
        if (cur && state.value(cur) == 1) {
            // Only the part of the walk from `cur` on is the cycle. If C is under A while A and B
            // are under each other, the walk C, A, B returns to A: A and B become roots, and C
            // stays under A.
            for (qsizetype i = walk.indexOf(cur); i < walk.size(); ++i) {
                walk[i]->parentTag = nullptr;
                walk[i]->parentIndex = -1;
            }
        }
        for (BookTagRow *r : walk)
            state.insert(r, 2);
    }

    // 4. Root positions; an id listed twice keeps its later place.
    QHash<QString, int> rootPos;
    int pos = 0;
    for (const QString &id : rootOrder.split(kSeparator)) {
        if (!id.isEmpty())
            rootPos.insert(id, pos++);
    }

    // 5. Pre-order: children by their place in the parent's taglinks; roots by root position
    // (unlisted ones, -1, first), then by name (and id, so equal names keep one order).
    QHash<const BookTagRow *, QList<BookTagRow *>> children;
    QList<BookTagRow *> roots;
    for (const BookTagRowPtr &r : rows) {
        if (r->parentTag)
            children[r->parentTag].append(r.get());
        else
            roots.append(r.get());
    }
    std::sort(roots.begin(), roots.end(), [&rootPos](const BookTagRow *a, const BookTagRow *b) {
        // With root order "B|A" and an unlisted root C, the places are 0, 1 and -1, so the roots
        // come out as C, B, A.
        const int pa = rootPos.value(a->tag->tagid(), -1), pb = rootPos.value(b->tag->tagid(), -1);
        if (pa != pb)
            return pa < pb;
        if (a->tag->tagname() != b->tag->tagname())
            return a->tag->tagname() < b->tag->tagname();
        return a->tag->tagid() < b->tag->tagid();
    });
    for (auto it = children.begin(); it != children.end(); ++it) {
        std::sort(it->begin(), it->end(),
            [](const BookTagRow *a, const BookTagRow *b) { return a->parentIndex < b->parentIndex; });
    }
    // An explicit stack: a chain of any depth loads.
    QList<std::pair<BookTagRow *, int>> stack;
    // Pushed in reverse because the stack gives back the last one first; the children below are
    // pushed the same way. A row's whole subtree is then taken before its next sibling, which
    // makes m_all pre-order.
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        stack.append({ *it, 0 });
    while (!stack.isEmpty()) {
        const auto [r, level] = stack.takeLast();
        r->level = level;
        m_all.append(m_map.value(r->tag->tagid()));
        const QList<BookTagRow *> &kids = children.value(r);
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
            stack.append({ *it, level + 1 });
    }
    rebuildVisible();
}

void BookTagRows::rebuildVisible()
{
    m_visible.clear();
    QSet<const BookTagRow *> shown;
    for (const BookTagRowPtr &r : m_all) {
        const BookTagRow *p = r->parentTag;
        // Relies on pre-order: the parent has been decided before its children come up. Under a
        // folded A with child B and grandchild C, B fails because A is folded, and C fails because
        // B was not shown.
        if (!p || (shown.contains(p) && !isFolded(*p->tag))) {
            shown.insert(r.get());
            m_visible.append(r);
        }
    }
}

int BookTagRows::visibleIndex(const QString &tagId) const
{
    const BookTagRowPtr r = m_map.value(tagId);
    return r ? int(m_visible.indexOf(r)) : -1;
}

int BookTagRows::levelOf(const QString &tagId) const
{
    const BookTagRowPtr r = m_map.value(tagId);
    if (!r)
        return -1;
    int level = 0;
    // Counts parent links and does not use the stored level; the bound on `level` ends the walk
    // even if the links formed a loop.
    for (const BookTagRow *p = r->parentTag; p && level <= m_all.size(); p = p->parentTag)
        ++level;
    return level;
}

int BookTagRows::backIndex(const BookTagRow *row) const
{
    for (int i = 0; i < m_all.size(); ++i) {
        if (m_all[i].get() == row)
            return i;
    }
    return -1;
}

int BookTagRows::subtreeEnd(int index) const
{
    // `index` must be a valid place in m_all. Descendants are the unbroken run of deeper rows
    // after it: with levels 0, 1, 2, 1, 0, index 1 ends at 3.
    const int level = m_all[index]->level;
    int end = index + 1;
    while (end < m_all.size() && m_all[end]->level > level)
        ++end;
    return end;
}

int BookTagRows::subtreeCount(const QString &tagId) const
{
    const BookTagRowPtr r = m_map.value(tagId);
    const int i = r ? backIndex(r.get()) : -1;
    return i < 0 ? 0 : subtreeEnd(i) - i;
}

BookTagRows::FoldChange BookTagRows::toggleFold(CvBookTag &tag)
{
    setFolded(tag, !isFolded(tag));
    FoldChange change;
    // Taken before the rebuild, which is fine because folding a tag affects only rows after it.
    // Folding a tag with three rows showing below it gives a delta of -3; a hidden tag gives row
    // -1 and delta 0.
    change.row = visibleIndex(tag.tagid());
    const int before = int(m_visible.size());
    rebuildVisible();
    change.delta = int(m_visible.size()) - before;
    return change;
}

BookTagRows::IndentResult BookTagRows::indent(const QString &tagId, BookTagRow **unfold)
{
    if (unfold)
        *unfold = nullptr;
    const int i = visibleIndex(tagId);
    if (i < 0)
        return IndentResult::Nothing;
    BookTagRow *row = m_visible[i].get();
    const int a = row->level;
    // A shallower row directly above is the tag's own parent, so the tag is a first child and has
    // no sibling to go under.
    if (i == 0 || m_visible[i - 1]->level < a)
        return IndentResult::NeedsGroup;
    BookTagRow *sibling = nullptr;
    for (int k = i - 1; k >= 0; --k) {
        if (m_visible[k]->level == a) {
            sibling = m_visible[k].get();
            break;
        }
    }
    if (!sibling)
        return IndentResult::NeedsGroup; // defensive: a previous sibling exists by the invariants
    if (row->parentTag)
        markDirty(row->parentTag);
    else
        m_rootTagDirty = true;
    row->parentTag = sibling;
    markDirty(sibling);
    // No row changes place: the tag already follows the sibling's whole subtree, so raising the
    // levels of its block makes it the last child. Indenting B in A0, B0, C1 gives A0, B1, C2.
    const int b = backIndex(row);
    const int end = subtreeEnd(b);
    for (int k = b; k < end; ++k)
        ++m_all[k]->level;
    // m_visible is not rebuilt here, so the tag still shows under a folded sibling until the
    // caller unfolds it.
    if (unfold && m_visible[i - 1].get() == sibling && isFolded(*sibling->tag))
        *unfold = sibling;
    return IndentResult::Indented;
}

bool BookTagRows::outdent(const QString &tagId)
{
    const int i = visibleIndex(tagId);
    if (i < 0)
        return false;
    BookTagRow *row = m_visible[i].get();
    const int a = row->level;
    if (a >= 1) {
        BookTagRow *oldParent = row->parentTag;
        BookTagRow *grand = nullptr;
        if (a >= 2) {
            // The nearest row above that is two levels up is the grandparent. At level 1 there is
            // none, and the tag becomes a root.
            for (int k = i - 1; k >= 0; --k) {
                if (m_visible[k]->level == a - 2) {
                    grand = m_visible[k].get();
                    break;
                }
            }
        }
        row->parentTag = grand;
        if (grand)
            markDirty(grand);
        else
            m_rootTagDirty = true;
        markDirty(oldParent);
        const int b = backIndex(row);
        const int end = subtreeEnd(b);
        for (int k = b; k < end; ++k)
            --m_all[k]->level;
        // The siblings that followed it become its last children (its own children keep it).
        for (int k = i + 1; k < m_visible.size() && m_visible[k]->level >= a; ++k) {
            // Outdenting B in A0, B1, C1 gives A0, B0, C1: C keeps its place and level but now
            // belongs to B. That is why the old parent and the tag itself are both marked dirty.
            if (m_visible[k]->level == a)
                m_visible[k]->parentTag = row;
        }
        // In the full list the followers' hidden rows need no change: they follow their rows.
        // The siblings hidden under a folded tag are not followers (they are not visible): as the
        // tag was visible, its siblings are visible too.
    }
    markDirty(row);
    return true;
}

BookTagRowPtr BookTagRows::insertGroup(int n, const std::shared_ptr<CvBookTag> &tag)
{
    auto row = std::make_shared<BookTagRow>();
    row->tag = tag;
    BookTagRowPtr other = n >= 0 && n < m_visible.size() ? m_visible[n] : nullptr;
    // The new row goes directly before `other` in both lists with the same level and parent, so
    // the rows around it keep their parents.
    if (other) {
        row->level = other->level;
        row->parentTag = other->parentTag;
    }
    const int at = qBound(0, n, int(m_visible.size()));
    m_visible.insert(at, row);
    const int backAt = other ? backIndex(other.get()) : qBound(0, n, int(m_all.size()));
    m_all.insert(backAt, row);
    m_map.insert(tag->tagid(), row);
    if (row->parentTag)
        markDirty(row->parentTag);
    else
        m_rootTagDirty = true;
    return row;
}

void BookTagRows::move(int from, int to)
{
    // The moved row must have no visible descendants: only its own entry leaves m_visible, while
    // its whole block moves in m_all. From the next line on, `to` is a place in the list without
    // the row.
    if (from < 0 || from >= m_visible.size() || to < 0 || to >= m_visible.size())
        return;
    const BookTagRowPtr m = m_visible.takeAt(from);
    const int c = m->level;
    if (m->parentTag)
        markDirty(m->parentTag);
    int h = 0;
    // The row takes the level of the row above it, or of the row below when that one is deeper.
    // Dropping C between A0 and its child B1 gives level 1, so C becomes A's first child; place 0
    // gives a root.
    if (to > 0) {
        h = m_visible[to - 1]->level;
        if (to < m_visible.size() && m_visible[to]->level > h)
            h = m_visible[to]->level;
    }
    BookTagRow *parent = nullptr;
    if (h > 0) {
        for (int k = to - 1; k >= 0; --k) {
            if (m_visible[k]->level == h - 1) {
                parent = m_visible[k].get();
                break;
            }
        }
    }
    m->parentTag = parent;
    markDirty(parent);
    // The row and its hidden descendants move as one block, before the row that will follow it.
    const int b = backIndex(m.get());
    // Measured before the levels change, since the end of the block is found by comparing levels.
    const int end = subtreeEnd(b);
    QList<BookTagRowPtr> block = m_all.mid(b, end - b);
    m_all.remove(b, end - b);
    for (const BookTagRowPtr &r : block)
        r->level += h - c;
    int at = int(m_all.size());
    // Looked up after the block was taken out, so the index fits the shortened list. Going in
    // before the following row also puts the block behind any hidden descendants of the row above.
    if (to < m_visible.size())
        at = backIndex(m_visible[to].get());
    for (int k = 0; k < block.size(); ++k)
        m_all.insert(at + k, block[k]);
    if (to != from && (c == 0 || h == 0))
        m_rootTagDirty = true;
    m_visible.insert(to, m);
}

void BookTagRows::removeKeepingChildren(const QString &tagId)
{
    // This copy of the pointer keeps the row alive after both lists and the map have dropped it;
    // its parent is still needed at the end.
    const BookTagRowPtr row = m_map.value(tagId);
    if (!row)
        return;
    const int b = backIndex(row.get());
    const int end = subtreeEnd(b);
    for (int k = b + 1; k < end; ++k) {
        // Only direct children change parent; deeper rows just move up a level. With X holding a
        // and b, removing X from P's children X, Y leaves a, b, Y, as the order in m_all stays.
        if (m_all[k]->parentTag == row.get())
            m_all[k]->parentTag = row->parentTag;
        --m_all[k]->level;
    }
    m_all.removeAt(b);
    m_visible.removeOne(row);
    m_map.remove(tagId);
    if (row->parentTag)
        markDirty(row->parentTag);
    else
        m_rootTagDirty = true;
}

std::optional<QString> BookTagRows::writeBack()
{
    for (int i = 0; i < m_all.size(); ++i) {
        BookTagRow *r = m_all[i].get();
        if (!r->dirty)
            continue;
        QStringList ids;
        // Children come from levels, not parent pointers, and include folded ones: P0, A1, B2, C1
        // stores "A|C" for P.
        for (int k = i + 1; k < m_all.size() && m_all[k]->level > r->level; ++k) {
            if (m_all[k]->level == r->level + 1)
                ids.append(m_all[k]->tag->tagid());
        }
        const QString links = ids.join(kSeparator);
        // An unchanged list is not written, so the record is not touched for nothing.
        if (r->tag->taglinks() != links)
            r->tag->setTaglinks(links);
        r->dirty = false;
    }
    if (!m_rootTagDirty)
        return std::nullopt;
    m_rootTagDirty = false;
    return rootOrder();
}

QString BookTagRows::rootOrder() const
{
    QStringList ids;
    // A root has no ancestor that could hide it, so the visible list holds every root in tree
    // order.
    for (const BookTagRowPtr &r : m_visible) {
        if (r->level == 0)
            ids.append(r->tag->tagid());
    }
    return ids.join(kSeparator);
}
