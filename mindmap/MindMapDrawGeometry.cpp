/*
 * Copies the frame, bounds and visibility of every node in the given notes' trees into a table
 * keyed by node address, which later lookups read instead of the live nodes.
 */
#include "mindmap/MindMapDrawGeometry.h"

#include "mindmap/MindMapNote.h"

#include <QSet>

std::shared_ptr<const MindMapDrawGeometry> MindMapDrawGeometry::capture(
    const QList<std::shared_ptr<MindMapNote>> &notes)
{
    auto geometry = std::make_shared<MindMapDrawGeometry>();
    QSet<const MindMapNote *> roots;
    for (const auto &note : notes) {
        if (!note)
            continue;
        const std::shared_ptr<MindMapNote> root = note->rootParent();
        // Several listed notes may share a tree; the walk from its root covers them all, so each
        // tree is captured once.
        if (roots.contains(root.get()))
            continue;
        roots.insert(root.get());
        // Top down with a stack of our own (chains can be thousands deep); a child inherits
        // whether an ancestor hides it.
        QList<std::pair<std::shared_ptr<MindMapNote>, bool>> stack { { root, false } };
        while (!stack.isEmpty()) {
            const auto [node, ancestorHides] = stack.takeLast();
            Node g;
            g.frame = node->frame();
            g.allBounds = node->allBounds();
            g.allBoundsOneLevel = node->allBoundsOneLevel();
            g.hidden = node->hidden();
            g.expandSwitch = node->expandSwitch();
            g.isHidden = ancestorHides || g.hidden;
            g.isRoot = node == root;
            geometry->m_nodes.insert(node.get(), g);
            // A collapsed node stays visible itself but hides everything below it, even
            // descendants whose own hidden flag is false.
            const bool hidesChildren = ancestorHides || g.hidden || !g.expandSwitch;
            for (const auto &child : node->childNotes())
                stack.append({ child, hidesChildren });
        }
    }
    return geometry;
}

const MindMapDrawGeometry::Node *MindMapDrawGeometry::of(const MindMapNote *node) const
{
    // The address serves as a key and is not dereferenced; a node that was not captured gives
    // null.
    const auto it = m_nodes.constFind(node);
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}
