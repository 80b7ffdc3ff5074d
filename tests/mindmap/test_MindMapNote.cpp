// A node's bounds: its own box alone while folded, and every descendant's box once expanded.
#include "mindmap/MindMapNote.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<MindMapNote> node(
    const QRectF &frame, bool expanded, QList<std::shared_ptr<MindMapNote>> children = {})
{
    auto n = std::make_shared<MindMapNote>();
    n->setFrame(frame);
    n->setExpandSwitch(expanded);
    n->setChildNotes(std::move(children));
    return n;
}

TEST(MindMapNote, AllBoundsTakeInTheDescendantsOfExpandedNodesOnly)
{
    struct Case
    {
        const char *what;
        bool rootExpanded;
        bool childExpanded;
        QRectF expected;
    };
    const Case cases[] = {
        { "folded root: its own box", false, true, QRectF(0, 0, 100, 40) },
        { "expanded root, folded child: root and child", true, false, QRectF(0, 0, 260, 100) },
        { "all expanded: down to the grandchild", true, true, QRectF(0, 0, 400, 180) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto grandchild = node(QRectF(300, 140, 100, 40), false);
        auto child = node(QRectF(160, 60, 100, 40), c.childExpanded, { grandchild });
        auto root = node(QRectF(0, 0, 100, 40), c.rootExpanded, { child });
        EXPECT_EQ(root->allBounds(), c.expected);
    }
}

} // namespace
