#pragma once
// Where the nodes of a map stood when it was last laid out: each node's frame, its subtree bounds
// (with and without the grandchildren), and whether it is hidden or collapsed. Tile workers walk
// the tree with these frozen values instead of the nodes' live ones, which layout on the main
// thread rewrites (and whose bounds cache fills on first read): a worker reads nothing layout
// writes, and a tile drawn from one capture is consistent with itself. A node added after the
// capture is not in it and is not drawn until the next capture.
// Thread contract: capture() on the tree's thread after layout; the result is immutable and read
// by any thread.
#include <QHash>
#include <QList>
#include <QRectF>

#include <memory>

class MindMapNote;

class MindMapDrawGeometry
{
public:
    struct Node
    {
        QRectF frame;
        QRectF allBounds;
        QRectF allBoundsOneLevel;
        bool hidden = false; // hidden itself
        bool expandSwitch = true;
        bool isHidden = false; // hidden itself or under a hidden or collapsed ancestor
        bool isRoot = false; // no parent
    };

    // Every node of the trees that `notes` belong to (their roots' whole subtrees).
    static std::shared_ptr<const MindMapDrawGeometry> capture(
        const QList<std::shared_ptr<MindMapNote>> &notes);

    // Null for a node the capture did not see.
    const Node *of(const MindMapNote *node) const;
    qsizetype size() const { return m_nodes.size(); }

private:
    QHash<const MindMapNote *, Node> m_nodes;
};
