// The views that carry dragged nodes above the map's tiles, rendered through the view renderer:
// a node view draws its node only while it displays it and has one, each display makes a new
// drawing child, and a float view follows a re-layout of the dragged nodes with its node views and
// the line layers it was given.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapNoteDrawView.h"
#include "mindmap/MindMapNoteFloatView.h"
#include "mindmap/MindMapNoteView.h"
#include "mindmap/MindMapPathLayer.h"
#include "platform/uikit/ViewRenderer.h"

using namespace mindmaptest;

namespace {

// Pixels of `area` drawn at all (not fully transparent).
int drawnPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(shot.pixel(x, y)) > 0;
    return n;
}

QImage render(ui::View &view)
{
    return ui::ViewRenderer(1).renderToImage(view, 1);
}

} // namespace

using MindMapNoteViewsTest = MindMapDrawTest;

TEST_F(MindMapNoteViewsTest, ANodeViewDrawsItsNodeOnlyWhileItDisplaysOne)
{
    auto n = node(note("n", 0, { { "notetitle", "Dragged" } }), 300);
    n->setFrame(QRectF(QPointF(5000, 7000), n->frame().size()));
    auto view = std::make_shared<MindMapNoteView>(QRectF(QPointF(), n->frame().size()));
    const QRect all(QPoint(), n->frame().size().toSize());

    view->setDisplayNote(true);
    EXPECT_EQ(drawnPixels(render(*view), all), 0) << "no node, nothing drawn";

    view->setNote(n);
    const auto first = view->drawView();
    view->setDisplayNote(true);
    ASSERT_TRUE(view->drawView());
    EXPECT_NE(view->drawView(), first) << "a new drawing child";
    EXPECT_EQ(view->subviews().size(), 1);
    EXPECT_EQ(view->drawView()->frame(), view->bounds());
    const QImage shown = render(*view);
    keep(shown, "note-view");
    EXPECT_GT(vltest::darkPixels(shown, n->titleFrame().translated(-n->frame().topLeft()).toRect()), 20)
        << "the title, at the view's place";

    view->setDisplayNote(false);
    EXPECT_FALSE(view->drawView());
    EXPECT_TRUE(view->subviews().isEmpty());
    EXPECT_EQ(drawnPixels(render(*view), all), 0) << "empty and transparent";
}

TEST_F(MindMapNoteViewsTest, AFloatViewFollowsARelayoutAndBendsOnlyTheLinesItHasLayersFor)
{
    auto parent = node(note("p", 0, { { "notetitle", "Parent" } }), 300);
    auto kept = node(note("k", 1, { { "notetitle", "Kept" } }), 300);
    auto bare = node(note("b", 2, { { "notetitle", "Bare" } }), 300);
    parent->setChildNotes({ kept, bare });
    const QRectF bounds = parent->allBounds().adjusted(-50, -50, 400, 400);
    auto floatView = std::make_shared<MindMapNoteFloatView>(bounds);
    floatView->setNote(parent);
    for (const auto &n : { parent, kept, bare }) {
        auto view = std::make_shared<MindMapNoteView>(QRectF(QPointF(), n->frame().size()));
        view->setNote(n);
        view->setDisplayNote(true);
        floatView->addSubview(view);
    }
    auto line = std::make_shared<MindMapPathLayer>();
    line->setNoteid(QStringLiteral("k"));
    line->setFillColor(QColor());
    line->setStrokeColor(Qt::red);
    line->setLineWidth(8);
    floatView->pathRootLayer()->addSublayer(line);

    floatView->updateAnimation();
    const QPointF origin = bounds.topLeft();
    for (const auto &sub : floatView->subviews()) {
        const auto *view = static_cast<MindMapNoteView *>(sub.get());
        EXPECT_EQ(view->frame(), view->note()->frame().translated(-origin));
    }
    const QImage before = render(*floatView);
    keep(before, "float-before");

    // Below the parent now: every node moves, and the kept line bends to the new place.
    parent->setLayoutMode(MindMapNote::LayoutMode::IndentedBelow);
    parent->layoutChildren();
    floatView->updateAnimation();
    for (const auto &sub : floatView->subviews()) {
        const auto *view = static_cast<MindMapNoteView *>(sub.get());
        SCOPED_TRACE(view->note()->noteid().toStdString());
        EXPECT_EQ(view->frame(), view->note()->frame().translated(-origin));
    }
    const QImage after = render(*floatView);
    keep(after, "float-after");
    const QRectF keptLine = line->path().boundingRect();
    EXPECT_LT(keptLine.right(), kept->frame().left() - origin.x() + 1) << "ends at the kept child";
    EXPECT_GT(boxOf(after, Qt::red).width(), 0) << "the kept line is drawn";
    // Where the bare child's line would run, below the kept child: nothing red.
    const QRectF b = bare->frame().translated(-origin);
    const QRectF k = kept->frame().translated(-origin);
    const QRectF p = parent->frame().translated(-origin);
    const QRect lane
        = QRectF(QPointF(p.left() + 20, k.bottom() + 5), QPointF(b.left() - 5, b.center().y())).toRect();
    EXPECT_TRUE(boxOf(after.copy(lane), Qt::red).isEmpty()) << "no line for the bare child";
}
