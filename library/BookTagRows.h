#pragma once
// The rows of the library's tag tree, without views: how the flat BookTag records and the stored
// root order become an ordered list of rows with levels, which rows folding hides, the structural
// edits on the row lists (indent, outdent, a new group, a move, removing a group) and what the
// write-back stores.
//
// Invariants after load() and after every edit:
//   - all() lists the tree in pre-order: every row is followed by all its descendants, which have
//     greater levels;
//   - a row's level is its parent's level + 1 (0 for a root), and its parent is the nearest row
//     before it whose level is one less;
//   - visible() is all() without the rows that have a folded ancestor (same row objects).
// Bad data loads without hanging: unknown, empty and repeated child entries are skipped, a tag
// under two parents takes the first parent in tagid order, and the tags of a cycle in `taglinks`
// (a tag under itself, two tags under each other) become roots.
//
// Edits only change the rows: they mark the rows whose child lists changed dirty (and the root
// order when the roots changed); writeBack() then stores the child lists in the records and
// answers the root order to store. The caller commits.
// Thread contract: main thread only (the records are the main context's).
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class CvBookTag;

struct BookTagRow
{
    std::shared_ptr<CvBookTag> tag;
    BookTagRow *parentTag = nullptr; // a row of the same lists; null for a root
    int parentIndex = -1; // place of the tag's id in the parent's taglinks at load
    int level = 0;
    bool selected = false; // tags-selecting mode: a chosen item carries the tag
    bool dirty = false; // the tag's taglinks is rebuilt at the next write-back
};
using BookTagRowPtr = std::shared_ptr<BookTagRow>;

class BookTagRows
{
public:
    // What folding a visible row changed in the visible list: the row's place (-1 when hidden) and
    // how many rows after it came (> 0) or went (< 0).
    struct FoldChange
    {
        int row = -1;
        int delta = 0;
    };
    enum class IndentResult { Nothing, Indented, NeedsGroup };

    static bool isFolded(const CvBookTag &tag);
    static void setFolded(CvBookTag &tag, bool folded);
    // A tag with children: a non-empty taglinks.
    static bool hasChildren(const CvBookTag &tag);

    // Rebuilds every row from the records (in fetch order) and the root order ("|"-joined ids).
    void load(const QList<std::shared_ptr<CvBookTag>> &tags, const QString &rootOrder);
    bool isLoaded() const { return m_loaded; }

    const QList<BookTagRowPtr> &all() const { return m_all; } // infoLstBack
    const QList<BookTagRowPtr> &visible() const { return m_visible; } // infoLst
    BookTagRowPtr row(const QString &tagId) const { return m_map.value(tagId); }
    // The place of the tag's row in visible(), -1 when hidden or unknown.
    int visibleIndex(const QString &tagId) const;
    // Ancestors of the tag; -1 for an unknown id.
    int levelOf(const QString &tagId) const;
    // 1 + the tag's descendants; 0 for an unknown id.
    int subtreeCount(const QString &tagId) const;

    // Folds an unfolded tag or unfolds a folded one and rebuilds the visible rows.
    FoldChange toggleFold(CvBookTag &tag);
    void rebuildVisible();

    // ---- Edits (positions are places in visible()) ------------------------------------------
    // Indents the tag under its previous sibling, as its last child. `unfold` receives that
    // sibling when it was folded right above the tag (the caller unfolds it). NeedsGroup: the tag
    // has no previous sibling (the first row, or a first child).
    IndentResult indent(const QString &tagId, BookTagRow **unfold = nullptr);
    // Outdents the tag to its parent's level, right after it, adopting its following siblings.
    // False for an unknown or hidden id; a root only marks itself dirty.
    bool outdent(const QString &tagId);
    // A new row for `tag` at visible place n, at the level and under the parent of the row there
    // (a root when there is none).
    BookTagRowPtr insertGroup(int n, const std::shared_ptr<CvBookTag> &tag);
    // Moves the visible row at `from` to visible place `to` under the drop rules (a step of a drag).
    void move(int from, int to);
    // Takes the row out: its children take its parent, its descendants' levels drop by 1.
    void removeKeepingChildren(const QString &tagId);

    bool rootTagDirty() const { return m_rootTagDirty; }
    void setRootTagDirty() { m_rootTagDirty = true; }
    // Stores the child lists of the dirty rows in their records and clears the marks. Answers the
    // root order to store when the roots changed (and clears that mark), else nothing.
    std::optional<QString> writeBack();
    // The ids of the root rows, "|"-joined.
    QString rootOrder() const;

private:
    int backIndex(const BookTagRow *row) const;
    int subtreeEnd(int backIndex) const; // one past the row's last descendant in m_all
    static void markDirty(BookTagRow *row)
    {
        if (row)
            row->dirty = true;
    }

    QList<BookTagRowPtr> m_all;
    QList<BookTagRowPtr> m_visible;
    QHash<QString, BookTagRowPtr> m_map;
    bool m_rootTagDirty = false;
    bool m_loaded = false;
};
