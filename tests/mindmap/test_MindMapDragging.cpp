// Dragging on the map with the pointer, as a person does it through the window: a node dropped on
// another becomes its child, dropped on the pane's float label a root, dropped away from every
// node a re-ordered sibling or a moved root; a selected node's handle resizes; a rubber band
// selects and scrolls at the edges. Each drop is read back from the store (mindlinks, mindpos,
// mindclose) and from the map as it is drawn. Drags from elsewhere (files, note links, copied
// notes) choose the node under the pointer or make a note there.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNoteFloatView.h"
#include "mindmap/MindMapNotifications.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "mindmap/SelContainView.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeMindMapHost.h"

#include <QCoreApplication>
#include <QMimeData>

using namespace mindmaptest;

namespace {

// A pan driven by the test alone: its end can come without any touch.
class StrayPan : public ui::PanGestureRecognizer
{
public:
    using ui::PanGestureRecognizer::PanGestureRecognizer;
    // Makes setState() reachable, so that a test can send the handler a state with no touch behind
    // it.
    void script(State state) { setState(state); }
};

} // namespace

// Runs a map inside a real window and drives it by touches on a clock that the tests advance by
// hand. Expected values are in map points, pointer positions in window points; at the zoom of 0.5,
// one window point is two map points.
class MindMapDraggingTest : public MindMapDrawTest
{
public:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        // With animations off and the clock under manual control, positions can be checked right
        // after an event, and time passes only through step() and wait().
        ui::View::setAnimationsEnabled(false);
        ui::AnimationClock::shared().setManual(true);
        // The clock starts at the same m_time that the touches are stamped with, so gestures and
        // delayed steps share one timeline.
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    void TearDown() override
    {
        // The window and views are released before the clock and animations are handed back. Both
        // of those are shared by the whole process and have to be restored for the tests that
        // follow.
        m_window.reset();
        m_pane.reset();
        m_view.reset();
        ui::AnimationClock::shared().setManual(false);
        ui::View::setAnimationsEnabled(true);
        // The observers are registered under this object and write into local variables of a test,
        // so they must not outlive it.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        MindMapDrawTest::TearDown();
    }
    // In notebook `topicid`, every id prefixed with it: a root "r" with children c1, c2, c3; a root
    // "t" below with a folded child "tc"; a root "u" to the left. The children never had a place
    // of their own.
    void makeMap(const QString &topicid = QStringLiteral("T1"))
    {
        // Tests that run several cases build one notebook for each. The prefix keeps the note ids
        // apart in the shared store: "c3" in notebook D1 is stored as "D1.c3". T1 uses the plain
        // ids.
        m_topic = topicid;
        m_prefix = topicid == "T1" ? QString() : topicid + ".";
        if (topicid != "T1")
            topic(topicid);
        const auto add = [&](const QString &id, int minute, QVariantMap values) {
            values.insert("topicid", topicid);
            // The links name other notes, so they need the prefix as well: "c1|c2|c3" becomes
            // "D1.c1|D1.c2|D1.c3". Without it they would point to notes that are not in this
            // notebook.
            if (values.contains("mindlinks")) {
                QStringList links = values.value("mindlinks").toString().split('|');
                for (QString &l : links)
                    l = m_prefix + l;
                values.insert("mindlinks", links.join('|'));
            }
            note(m_prefix + id, minute, values);
        };
        add("r", 1, { { "notetitle", "Root" }, { "mindlinks", "c1|c2|c3" }, { "mindpos", "0,0;;;" } });
        add("c1", 2, { { "notetitle", "One" } });
        add("c2", 3, { { "notetitle", "Two" } });
        add("c3", 4, { { "notetitle", "Three" } });
        add("t", 5,
            { { "notetitle", "Target" }, { "mindlinks", "tc" }, { "mindclose", true },
                { "mindpos", "0,900;;;" } });
        add("tc", 6, { { "notetitle", "Folded" } });
        add("u", 7, { { "notetitle", "Aside" }, { "mindpos", "-900,-100;;;" } });
        ASSERT_TRUE(tool()->savedb());
    }
    // The map of the notebook in a 1000 x 800 window at half size, inside a pane that holds the float
    // label (at the pane's top) and the tooltip; "r"'s corner at window (300, 100).
    void show()
    {
        // The pane has the window's size and origin, so the label positions below are also window
        // positions.
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        m_pane = std::make_shared<ui::View>(QRectF(0, 0, 1000, 800));
        m_window->addSubview(m_pane);
        m_view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        m_view->setHost(&m_host);
        m_view->setCurrBook(kBook);
        m_view->setCurrTopic(m_topic);
        m_pane->addSubview(m_view);
        m_floatLabel = std::make_shared<ui::Label>(QRectF(285, 5, 100, 32));
        // The labels start hidden, so that a test finding one visible knows that the drag showed
        // it.
        m_floatLabel->setHidden(true);
        m_pane->addSubview(m_floatLabel);
        m_deleteLabel = std::make_shared<ui::Label>(QRectF(600, 5, 100, 32));
        m_deleteLabel->setHidden(true);
        m_pane->addSubview(m_deleteLabel);
        m_tooltip = std::make_shared<ui::Label>(QRectF(275, 117, 100, 24));
        m_tooltip->setHidden(true);
        m_pane->addSubview(m_tooltip);
        canvasOf()->setDragLabels(m_floatLabel, m_deleteLabel, m_tooltip);
        m_view->initTemplate();
        ASSERT_FALSE(canvas()->notes().isEmpty());
        m_view->setZoomScale(0.5);
        // The offset is in zoomed points, so it is worked out for the 0.5 set just before. A
        // corner at (2000, 1000) on the map lies at (1000, 500) when zoomed, and an offset of
        // (700, 400) puts it at (300, 100).
        m_view->setContentOffset(nodeOf("r")->frame().topLeft() * 0.5 - QPointF(300, 100));
        m_window->layoutIfNeeded();
    }
    MindMapCanvas *canvasOf() const { return m_view->mindmapView().get(); }
    MindMapCanvas *canvas() const { return canvasOf(); }
    // Looks the node up afresh on each call, because a drop can load the map again and replace its
    // nodes. Do not keep the result across a drop. Gives null when the id is not on the map.
    std::shared_ptr<MindMapNote> nodeOf(const QString &id) const
    {
        for (const auto &n : canvas()->notes())
            if (n->noteid() == m_prefix + id)
                return n;
        return nullptr;
    }
    // Takes the notebook's prefix off again. No node gives an empty string, which is how the
    // parent of a root reads.
    QString idOf(const std::shared_ptr<MindMapNote> &node) const
    {
        return node ? node->noteid().mid(m_prefix.size()) : QString();
    }
    // A null target view means window coordinates, the ones that beginTouch() and moveTouch()
    // take.
    QPointF inWindow(const QPointF &canvasPoint) const
    {
        return canvas()->convertPointTo(canvasPoint, nullptr);
    }
    // A point on the node's title side, away from its resize handle.
    QPointF grip(const QString &id) const
    {
        // The 40 and 30 are map points, so the pointer goes down 20 and 15 window points inside
        // the node's top left corner.
        const QRectF f = nodeOf(id)->frame();
        return inWindow(f.topLeft() + QPointF(40, 30));
    }
    QPointF centreOf(const QString &id) const { return inWindow(nodeOf(id)->frame().center()); }
    // Sets the selection directly, without a click. The entries are passed without a view;
    // setSelViewLst() supplies the selection marks, which the resize tests then read from the
    // entries.
    void select(const QStringList &ids)
    {
        QList<MindMapSelEntry> entries;
        for (const QString &id : ids)
            entries.append({ nodeOf(id), nullptr });
        canvas()->setSelViewLst(entries);
    }
    QStringList selected() const
    {
        QStringList ids;
        for (const auto &entry : canvas()->selViewLst())
            ids << idOf(entry.note);
        return ids;
    }
    // Moves only the animation clock and the touch time. Steps delayed by fnd::Clock or by the
    // event loop need wait().
    void step(double seconds)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    // Lets time pass for the delayed steps too.
    void wait(double seconds)
    {
        // Time moves in slices of 50 ms, and events run after each one, so a delayed step that
        // schedules another is followed up within the same wait. A duration between two slices is
        // rounded up: 0.12 s runs three slices, 0.15 s.
        for (int ms = 0; ms < qRound(seconds * 1000); ms += 50) {
            step(0.05);
            fnd::Clock::advance(50);
            QCoreApplication::processEvents();
        }
    }
    // Presses at `from`, moves in eight steps to `to` and lifts there; `during` runs before the lift.
    void drag(const QPointF &from, const QPointF &to, const std::function<void()> &during = {})
    {
        // Time passes before the press as well, so that it is not stamped with the same moment as
        // the end of the previous drag.
        step(0.05);
        const int t = m_window->beginTouch(from, m_time);
        step(0.05);
        // The last of the eight moves lands exactly on `to`, so `during` sees the map with the
        // pointer already over the target.
        for (int i = 1; i <= 8; ++i) {
            step(0.016);
            m_window->moveTouch(t, from + (to - from) * (i / 8.0), m_time);
        }
        if (during)
            during();
        step(0.016);
        m_window->endTouch(t, to, m_time);
        // Part of what a drop does comes later; this wait lets it finish before the caller checks
        // the result.
        wait(0.1);
    }
    // A column of the note as sqlite3 prints it, the notebook's prefix taken off its ids.
    QString stored(const QString &id, const QString &column) const
    {
        const QStringList r = rows(
            QStringLiteral("select %1 from e_BookNote where noteid = '%2'").arg(column, m_prefix + id));
        QString value = r.isEmpty() ? QStringLiteral("<none>") : r.first();
        return m_prefix.isEmpty() ? value : value.remove(m_prefix);
    }
    // The width and text scale stored after the ";;;" of mindpos.
    QSizeF storedSize(const QString &id) const
    {
        // In "10,20;;;300,1.5" the part after the separator gives a width of 300 and a scale of
        // 1.5. With nothing stored there, both read as 0.
        const QString size = stored(id, "mindpos").section(QStringLiteral(";;;"), 1);
        return QSizeF(size.section(',', 0, 0).toDouble(), size.section(',', 1, 1).toDouble());
    }
    QPointF storedPlace(const QString &id) const
    {
        // In "10,20;;;300,1.5" this gives (10, 20). A note without a place reads as (0, 0), so
        // compare the stored text where that difference matters.
        const QString place = stored(id, "mindpos").section(QStringLiteral(";;;"), 0, 0);
        return QPointF(place.section(',', 0, 0).toDouble(), place.section(',', 1, 1).toDouble());
    }
    QString parentOf(const QString &id) const
    {
        // Tells a root, whose parent reads as an empty string, from a node that has left the map.
        return nodeOf(id) ? idOf(nodeOf(id)->parentNote()) : QStringLiteral("<gone>");
    }
    // Searches the canvas's subviews and does not ask floatView(), so it also finds a copy that
    // lingers after the drag is over.
    QList<std::shared_ptr<MindMapNoteFloatView>> floatViews() const
    {
        QList<std::shared_ptr<MindMapNoteFloatView>> views;
        for (const auto &sub : canvas()->subviews())
            if (auto f = std::dynamic_pointer_cast<MindMapNoteFloatView>(sub))
                views.append(f);
        return views;
    }
    // A dragged node is hidden while its floating copy stands in for it. An empty list after a
    // drag means that each node on the map shows again.
    QStringList hiddenNodes() const
    {
        QStringList ids;
        for (const auto &n : canvas()->notes())
            if (n->hidden())
                ids << idOf(n);
        return ids;
    }
    QImage shot()
    {
        // The first rendering makes the tiled view ask for its tiles. Once the workers are done
        // and their results are delivered by the event loop, the second rendering has the finished
        // picture.
        ui::ViewRenderer().renderToImage(*m_window);
        canvas()->tiledView()->waitForTiles();
        QCoreApplication::processEvents();
        return ui::ViewRenderer().renderToImage(*m_window);
    }

    vltest::FakeAppServices m_app;
    vltest::FakeMindMapHost m_host;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::View> m_pane;
    std::shared_ptr<MindMapScrollView> m_view;
    std::shared_ptr<ui::Label> m_floatLabel, m_deleteLabel, m_tooltip;
    QString m_topic = QStringLiteral("T1");
    QString m_prefix;
    // In seconds, and only ever moved forward. It stamps the touches and sets the animation clock.
    double m_time = 100;
};

TEST_F(MindMapDraggingTest, ADroppedNodeJoinsTheNodeItLandsNearOrSettlesAmongItsSiblingsOrAsARoot)
{
    // The centre of the float label that show() places at (285, 5) with a size of 100 x 32: 285 +
    // 50 and 5 + 16.
    const QPointF floatLabel(335, 21);
    const struct
    {
        const char *why;
        const char *dragged;
        // Where it is dropped: on a node's centre, beside one, on the float label or far off.
        std::function<QPointF(MindMapDraggingTest &)> at;
        // An empty parent stands for a root. The links give the mindlinks expected in the store
        // for each note named; notes that a case leaves out are not checked.
        QString parent;
        QMap<QString, QString> links;
    } kCases[] = {
        { "onto another root's collapsed node: its last child, the node opens", "c3",
            [](MindMapDraggingTest &t) { return t.centreOf("t"); }, "t",
            { { "t", "tc|c3" }, { "r", "c1|c2" } } },
        { "just right of its own parent: the parent's last child", "c1",
            [](MindMapDraggingTest &t) {
                // 40 map points are 20 in the window. The drop misses the parent's frame but is
                // near enough to count for it, so "c1" leaves the first place and is appended:
                // "c1|c2|c3" becomes "c2|c3|c1".
                const QRectF r = t.nodeOf("r")->frame();
                return t.inWindow(QPointF(r.right() + 40, r.center().y()));
            },
            "r", { { "r", "c2|c3|c1" } } },
        { "away from every node below the last sibling: re-ordered", "c1",
            [](MindMapDraggingTest &t) {
                // The drop is 125 window points to the right of "c3" and 100 below it, too far
                // from any node to join one. The parent stays, and the height of the drop decides
                // the place among the siblings, here the last.
                const QRectF c3 = t.nodeOf("c3")->frame();
                return t.inWindow(QPointF(c3.right() + 250, c3.bottom() + 200));
            },
            "r", { { "r", "c2|c3|c1" } } },
        { "on the float label: a root of its own", "c2",
            [floatLabel](MindMapDraggingTest &) { return floatLabel; }, "", { { "r", "c1|c3" } } },
    };
    int n = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // A notebook of its own for each case, D1 to D4, so that no drop changes the map that the
        // next case starts from.
        makeMap(QStringLiteral("D%1").arg(++n));
        show();
        const QString id = c.dragged;
        // Worked out only after show(), because the drop points depend on where the nodes were
        // laid out.
        const QPointF to = c.at(*this);
        bool lifted = false, labelShown = false;
        drag(grip(id), to, [&] {
            // Checked while the pointer is still down: the node itself is hidden and the floating
            // copy takes its place.
            lifted = canvas()->draggingNote() && nodeOf(id)->hidden() && canvas()->floatView();
            labelShown = !m_floatLabel->isHidden() && !m_deleteLabel->isHidden();
        });
        EXPECT_TRUE(lifted) << "the node floats while dragged";
        EXPECT_TRUE(labelShown) << "a child shows the float and delete labels";
        wait(0.1);
        EXPECT_EQ(parentOf(id), c.parent) << "on the map";
        for (auto it = c.links.begin(); it != c.links.end(); ++it)
            EXPECT_EQ(stored(it.key(), "mindlinks"), it.value()) << it.key().toStdString();
        EXPECT_EQ(selected(), QStringList { id }) << "the dropped node ends selected";
        EXPECT_TRUE(m_floatLabel->isHidden());
        EXPECT_TRUE(m_tooltip->isHidden());
        EXPECT_TRUE(hiddenNodes().isEmpty());
        // "t" was stored folded, so a 0 here proves that the drop opened it; otherwise the new
        // child would vanish from view at once.
        if (c.parent == "t") {
            EXPECT_EQ(stored("t", "mindclose"), "0");
        }
        if (c.parent.isEmpty()) {
            // makeMap() gives the children no place, so a stored one can only come from this drop.
            EXPECT_FALSE(stored(id, "mindpos").section(";;;", 0, 0).isEmpty()) << "its place is stored";
            EXPECT_TRUE(nodeOf(id)) << "the map was loaded again at once";
        }
        // Together with the earlier waits this passes the full second for which the floating copy
        // stays.
        wait(1.1);
        EXPECT_TRUE(floatViews().isEmpty()) << "the floating copy goes a second later";
    }
}

TEST_F(MindMapDraggingTest, ASelectedGroupTravelsInItsOrderAndARootMovesToWhereItIsDropped)
{
    makeMap();
    ui::TileWorkers workers(2);
    show();
    // The workers are set after show(), so the tiles are asked for again to have them drawn by the
    // workers.
    canvas()->tiledView()->setWorkers(&workers);
    canvas()->refreshTiles();
    vltest::FakeCoachingCounters coach;

    // The dragged node and two more selected ones, one of them a root elsewhere.
    select({ "c1", "c2", "u" });
    // Taken before the drag, because the drop lays the map out again.
    const QPointF to = centreOf("t");
    QImage during;
    QRectF floating;
    // The picture and the copy's frame are taken in the same moment, before the lift, so that they
    // match.
    drag(grip("c2"), to, [&] {
        during = shot();
        floating = canvas()->convertRectTo(canvas()->floatView()->frame(), nullptr);
    });
    keep(during, "drag-group-during");
    // The area is cut to the picture's 1000 x 800, since part of the copy may lie outside the
    // window. More than 20 dark pixels mean that its text or border was really drawn, not just an
    // empty view placed there.
    EXPECT_GT(vltest::darkPixels(during, floating.toRect().intersected(QRect(0, 0, 1000, 800))), 20)
        << "the floating copy shows under the pointer";
    // The group goes behind the child that "t" already had, in the order of the selection: "c1"
    // stays before "c2" although "c2" was the node under the pointer.
    EXPECT_EQ(stored("t", "mindlinks"), "tc|c1|c2|u") << "the group keeps its order around the dragged node";
    EXPECT_EQ(coach.count(CoachingTask::MindMapAddChild), 1) << "one drop, one count for the coach";
    EXPECT_EQ(stored("r", "mindlinks"), "c3");
    EXPECT_EQ(stored("t", "mindclose"), "0");
    // The selection, unlike the stored order, puts the dragged node in front.
    EXPECT_EQ(selected(), (QStringList { "c2", "c1", "u" })) << "the dragged node first";
    for (const QString id : { "c1", "c2", "u" })
        EXPECT_EQ(parentOf(id), "t") << id.toStdString();
    EXPECT_TRUE(hiddenNodes().isEmpty());
    wait(1.1);
    ASSERT_TRUE(floatViews().isEmpty());
    const QImage after = shot();
    keep(after, "drag-group-after");
    // Read from the map after the drop, so the pixels are looked for at the new place and not at
    // the old one.
    const QRectF two = canvas()->convertRectTo(nodeOf("c2")->titleFrame(), nullptr);
    EXPECT_GT(vltest::darkPixels(after, two.toRect()), 20) << "the node is drawn at its new place";

    // A root dragged away from every node keeps its new place.
    select({});
    // The place before the move; the checks below compare against it and do not rely on the values
    // from makeMap(), which the first drop may have changed.
    const QPointF place = storedPlace("t");
    drag(grip("t"), grip("t") + QPointF(150, 60));
    // The pointer moves (150, 60) in the window, which is (300, 120) on the map at half size. The
    // slack of 1 allows for rounding in the stored text.
    EXPECT_NEAR(storedPlace("t").x(), place.x() + 300, 1);
    EXPECT_NEAR(storedPlace("t").y(), place.y() + 120, 1);
    EXPECT_EQ(coach.count(CoachingTask::MindMapMove), 1);
    EXPECT_EQ(selected(), QStringList { "t" });
    // The children keep their parent when the root moves, since only its place was changed.
    EXPECT_EQ(parentOf("c2"), "t");
}

TEST_F(MindMapDraggingTest, MovesThatArriveAsOneCarryTheNodeUnderThePointerAtOnce)
{
    // A busy application gets the moves of a whole drag as one: the pan begins with the pointer
    // already over the target.
    makeMap();
    show();
    const QPointF to = centreOf("t");
    step(0.05);
    const int t = m_window->beginTouch(grip("c3"), m_time);
    step(0.05);
    // This one move has to do everything: start the pan, lift the node, bring the copy to the
    // pointer and find the target. No later move would correct a copy left at the starting point.
    m_window->moveTouch(t, to, m_time);
    ASSERT_TRUE(canvas()->draggingNote() && canvas()->floatView());
    const QRectF floating = canvas()->convertRectTo(canvas()->floatView()->frame(), nullptr);
    EXPECT_TRUE(floating.contains(to)) << "the floating copy is under the pointer";
    EXPECT_FALSE(m_tooltip->isHidden());
    // The tooltip already offers to add a child, so the target was found from this same move.
    EXPECT_EQ(m_tooltip->text(), QCoreApplication::translate("Localizable", "AddChildMindNote"));
    step(0.016);
    m_window->endTouch(t, to, m_time);
    wait(0.1);
    EXPECT_EQ(parentOf("c3"), "t");
}

TEST_F(MindMapDraggingTest, TheHandleOfASelectedNodeResizesEveryEditableSelectedNode)
{
    makeMap();
    show();
    // Finds the middle of the resize handle on the mark around "c1", in window coordinates. It is
    // looked up again for each case, because the handle moves with the node's size.
    const auto handle = [this] {
        for (const auto &entry : canvas()->selViewLst())
            if (const auto *mark = dynamic_cast<const SelContainView *>(entry.view.get());
                mark && entry.note == nodeOf("c1") && !mark->resizeHandleRect().isEmpty())
                return mark->convertPointTo(mark->resizeHandleRect().center(), nullptr);
        // Records the failure and goes on with (0, 0), since a fatal assertion cannot be used in a
        // lambda that returns a value.
        ADD_FAILURE() << "no handle";
        return QPointF();
    };
    // The handle's place on a node that is not selected lifts the node instead.
    {
        // The press is 10 map points inside the bottom right corner. With no selection there is no
        // handle, so draggingSize() must stay false and the node is dragged like from any other
        // spot.
        const QRectF f = nodeOf("c1")->frame();
        bool lifted = false;
        drag(inWindow(f.bottomRight() - QPointF(10, 10)), inWindow(f.bottomRight() + QPointF(250, 400)),
            [&] { lifted = canvas()->draggingNote() && !canvas()->draggingSize(); });
        EXPECT_TRUE(lifted);
        // Lets the floating copy of this first drag go before the resizing starts.
        wait(1.1);
    }

    // The distances are window points, so 700 means 1400 on the map, far beyond the limits in both
    // directions: the width stops at 300 and at 1500. Going up past the node's top gives a text
    // scale of 0, not a negative one.
    const struct
    {
        const char *why;
        QPointF by;
        qreal width; // < 0: not checked
        qreal scale; // < 0: above 0
    } kCases[] = {
        { "far to the left: 300 wide", QPointF(-700, 0), 300, -1 },
        { "above the node's top: text scale 0", QPointF(0, -300), -1, 0 },
        { "far to the right: 1500 wide", QPointF(700, 0), 1500, -1 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Both nodes are selected, so the handle of "c1" would resize "c3" as well if "c3" were
        // not read-only.
        select({ "c1", "c3" });
        // The list holds plain note pointers, so it is filled again for each case after the map
        // was rebuilt, and cleared at the end of the case.
        m_editability.readOnlyNotes = { nodeOf("c3")->note().get() };
        const QString c3Before = stored("c3", "mindpos");
        const QPointF from = handle();
        bool resizing = false;
        drag(from, from + c.by, [&] { resizing = canvas()->draggingSize(); });
        EXPECT_TRUE(resizing);
        wait(0.1);
        // The size is read from the store; the check on the frame below shows that the rebuilt map
        // uses it too.
        const QSizeF size = storedSize("c1");
        if (c.width >= 0) {
            EXPECT_EQ(size.width(), c.width);
        }
        if (c.scale >= 0) {
            EXPECT_EQ(size.height(), c.scale);
        } else {
            // A purely sideways drag leaves the height alone, so the scale only has to be a usable
            // one.
            EXPECT_GT(size.height(), 0);
        }
        EXPECT_EQ(stored("c3", "mindpos"), c3Before) << "a note that may not be edited keeps its size";
        if (c.width >= 0) {
            EXPECT_EQ(nodeOf("c1")->frame().width(), c.width) << "the map is built again with the new size";
        }
        EXPECT_TRUE(hiddenNodes().isEmpty());
        m_editability.readOnlyNotes.clear();
    }
}

TEST_F(MindMapDraggingTest, ANoteThatMayNotBeEditedStaysWhereItWasAndTheUserIsTold)
{
    makeMap();
    show();
    m_editability.readOnlyNotes = { nodeOf("c3")->note().get() };
    QVariantMap hud;
    // Keeps the message shown to the user, so that its text and its duration can be checked after
    // the drop.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kShowHUD, nullptr, [&](const fnd::Notification &n) { hud = n.userInfo(); });
    bool quiet = true;
    // The labels promise a change, so they must stay hidden during the drag. This has to be read
    // before the lift, because after it they are hidden in any case.
    drag(grip("c3"), centreOf("t"), [&] { quiet = m_tooltip->isHidden() && m_floatLabel->isHidden(); });
    EXPECT_TRUE(quiet) << "no labels for a note that may not be edited";
    // The drop was on the middle of "t", where an editable note would have become a child. Both
    // the old and the new parent keep their links.
    EXPECT_EQ(stored("t", "mindlinks"), "tc");
    EXPECT_EQ(stored("r", "mindlinks"), "c1|c2|c3");
    EXPECT_EQ(parentOf("c3"), "r");
    EXPECT_EQ(hud.value("message").toString(), QCoreApplication::translate("Localizable", "ReadOnlyWarning"));
    EXPECT_EQ(hud.value("duration").toDouble(), 2.0);
    EXPECT_TRUE(hiddenNodes().isEmpty());
}

TEST_F(MindMapDraggingTest, ARubberBandSelectsScrollsAtTheEdgesAndOffersTheEditModeForTwoOrMore)
{
    makeMap();
    show();
    int editModes = 0;
    // Counts the offers to enter the edit mode. They come with a delay, so the count is read at
    // several moments below.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, mindmap::kToggleEditMode, nullptr, [&](const fnd::Notification &) { ++editModes; });
    const QRectF c1 = canvas()->convertRectTo(nodeOf("c1")->frame(), nullptr);
    const QRectF c2 = canvas()->convertRectTo(nodeOf("c2")->frame(), nullptr);
    // From below "c2" up to the middle of "c1".
    const QPointF start(c2.left() - 30, c2.bottom() + 20);
    // The band ends in the middle of "c1", so "c1" is selected although only part of it is
    // covered: crossing a node is enough.
    const QPointF end = c1.center();
    bool tip = false;
    step(0.05);
    const int t = m_window->beginTouch(start, m_time);
    for (int i = 1; i <= 6; ++i) {
        step(0.016);
        m_window->moveTouch(t, start + (end - start) * (i / 6.0), m_time);
    }
    // Read before the lift, because the tooltip goes away with the band.
    tip = !m_tooltip->isHidden()
        && m_tooltip->text() == QCoreApplication::translate("Localizable", "DraggingRect");
    EXPECT_TRUE(canvas()->selectionView()) << "the band is drawn";
    step(0.016);
    m_window->endTouch(t, end, m_time);
    EXPECT_TRUE(tip);
    // The band was drawn upwards, yet the selection runs from top to bottom: the order follows the
    // nodes, not the pointer.
    EXPECT_EQ(selected(), (QStringList { "c1", "c2" }));
    EXPECT_FALSE(canvas()->selectionView());
    EXPECT_TRUE(m_tooltip->isHidden());
    wait(0.1);
    EXPECT_EQ(editModes, 0) << "not before 0.2 s";
    // 0.1 s have passed since the lift; this brings it to 0.3 s, past the 0.2 s delay.
    wait(0.2);
    EXPECT_EQ(editModes, 1);

    // Near an edge each move scrolls by 10 points; in the edit mode no second offer.
    canvas()->setShiftMode(true);
    const QPointF offset = m_view->contentOffset();
    const QPointF from(600, 600);
    step(0.05);
    const int u = m_window->beginTouch(from, m_time);
    // The first point is still 100 from the lower edge and 200 from the right one, so it does not
    // scroll. The other three are within 5 points of both edges.
    const QList<QPointF> path { { 800, 700 }, { 995, 795 }, { 996, 795 }, { 997, 796 } };
    for (const QPointF &p : path) {
        step(0.016);
        m_window->moveTouch(u, p, m_time);
    }
    step(0.016);
    m_window->endTouch(u, path.last(), m_time);
    // Three moves near the corner at 10 points each give 30 in both directions.
    EXPECT_EQ(m_view->contentOffset(), offset + QPointF(30, 30));
    // Well past the 0.2 s delay, so an offer made by this second band would have arrived. The
    // count stays at the one from the first band.
    wait(0.5);
    EXPECT_EQ(editModes, 1);
}

TEST_F(MindMapDraggingTest, ADragWhoseEndComesWithoutATouchPutsEverythingBack)
{
    const struct
    {
        const char *why;
        // Chooses between dragging "c1" by its title side and pulling the handle of its selection
        // mark.
        bool resize;
    } kCases[] = { { "a node drag", false }, { "a resize", true } };
    int n = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        makeMap(QStringLiteral("S%1").arg(++n));
        show();
        const QSizeF size = nodeOf("c1")->frame().size();
        QPointF from = grip("c1");
        if (c.resize) {
            select({ "c1" });
            // "c1" is the only selected node, so the first entry is its mark. The cast to a
            // reference throws if it is anything else, which ends the test with an error.
            const auto &mark = dynamic_cast<const SelContainView &>(*canvas()->selViewLst().first().view);
            from = mark.convertPointTo(mark.resizeHandleRect().center(), nullptr);
        }
        // The resize goes 100 window points to the right, enough to change the width, so a size
        // that was not put back would show.
        const QPointF to = c.resize ? from + QPointF(100, 0) : centreOf("t");
        step(0.05);
        const int t = m_window->beginTouch(from, m_time);
        for (int i = 1; i <= 5; ++i) {
            step(0.016);
            m_window->moveTouch(t, from + (to - from) * (i / 5.0), m_time);
        }
        // The touch is left down here on purpose: the drag is under way when the other pan ends.
        ASSERT_TRUE(canvas()->floatView()) << "lifted";
        ASSERT_TRUE(nodeOf("c1")->hidden());

        // Passes only its end on to the canvas, which therefore gets an Ended state that does not
        // belong to the drag in progress.
        StrayPan stray([this](ui::GestureRecognizer &g) {
            if (g.state() == ui::GestureRecognizer::State::Ended)
                canvas()->handlePanGesture(g);
        });
        // The recognizer is taken through Began first, so that its end follows a start as in a
        // real gesture.
        stray.script(ui::GestureRecognizer::State::Began);
        stray.script(ui::GestureRecognizer::State::Ended);
        // These checks come before the real touch is lifted, so the clean-up must have been done
        // by the stray end itself.
        EXPECT_TRUE(hiddenNodes().isEmpty()) << "the dragged node shows again";
        EXPECT_FALSE(canvas()->floatView());
        EXPECT_FALSE(canvas()->floatShapeLayer());
        EXPECT_EQ(nodeOf("c1")->frame().size(), size) << "its size as before";
        step(0.016);
        // The real touch ends over the target after all. The drag was given up by then, so this
        // lift must not count as a drop or store a size.
        m_window->endTouch(t, to, m_time);
        wait(1.1);
        EXPECT_TRUE(floatViews().isEmpty()) << "no floating copy is left";
        EXPECT_EQ(stored("r", "mindlinks"), "c1|c2|c3") << "nothing stored";
        EXPECT_EQ(stored("t", "mindlinks"), "tc");
        // count() leaves out NULL, so 0 means that "c1" still has no mindpos, just as makeMap()
        // made it.
        EXPECT_EQ(stored("c1", "count(mindpos)"), "0") << "no size stored";
        EXPECT_TRUE(hiddenNodes().isEmpty());
    }
}

TEST_F(MindMapDraggingTest, ADragFromElsewhereLandsOnTheNodeUnderThePointerOrMakesANoteThere)
{
    makeMap();
    show();
    QVariantMap posted;
    int posts = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kDragToNote, nullptr, [&](const fnd::Notification &n) {
            // Keeps only the latest notification; the counter beside it shows whether a drop
            // posted once, more often or not at all.
            posted = n.userInfo();
            ++posts;
        });
    // Builds the data of a drag with one item of one type. The result belongs to the caller and is
    // kept for the whole test, because each DragInfo is made from its plain pointer.
    const auto dragOf = [](const QString &type, const QString &value) {
        return std::unique_ptr<QMimeData>(ui::Pasteboard::mimeDataForItems({ { { type, value } } }));
    };
    // Both links name the same note; only "note" and "notecopy" in the path differ. This decides
    // whether a drop on the empty map is taken.
    const auto link = dragOf(ui::PasteboardType::kNoteLink, "revuvivudivud://note/" + m_prefix + "u");
    const auto copied = dragOf(ui::PasteboardType::kNoteLink, "revuvivudivud://notecopy/" + m_prefix + "u");
    const auto file = dragOf(ui::PasteboardType::kFileURL, "file:///tmp/notes.txt");
    const auto info = [](const std::unique_ptr<QMimeData> &data, const QPointF &at) {
        return ui::DragInfo::make(data.get(), at, Qt::CopyAction, false);
    };
    // 400 map points below "r" is 200 in the window, in the free space above "t", whose place is
    // 900 down the map.
    const QPointF empty = inWindow(nodeOf("r")->frame().bottomLeft() + QPointF(0, 400));
    const QPointF onT = centreOf("t");
    const QString newNote = QCoreApplication::translate("Localizable", "NewMindNote");

    const struct
    {
        const char *why;
        const std::unique_ptr<QMimeData> &data;
        QPointF at;
        bool taken;
        QStringList selection;
        bool label;
    } kCases[] = {
        { "a note link over the empty map is left to other views", link, empty, false, {}, false },
        { "a note link over a node is taken, the node selected", link, onT, true, { "t" }, false },
        { "a copied note over the empty map needs no label", copied, empty, true, {}, false },
        { "a file over the empty map shows where the note would go", file, empty, true, {}, true },
        { "a file over a node selects it", file, onT, true, { "t" }, false },
    };
    // The cases run in this order on one map without a reset. The third therefore also shows that
    // moving from a node to the empty map clears the selection left by the second.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // A null answer means that the map does not take the drag.
        EXPECT_EQ(m_view->checkDragging(info(c.data, c.at)) != nullptr, c.taken);
        EXPECT_EQ(selected(), c.selection);
        EXPECT_EQ(!m_tooltip->isHidden(), c.label);
        if (c.label) {
            // The label is centred on the pointer and ends 25 above it, so the pointer does not
            // cover it: at (400, 300) it takes x 350 to 450 and y 245 to 275.
            EXPECT_EQ(m_tooltip->frame(), QRectF(c.at.x() - 50, c.at.y() - 55, 100, 30));
            EXPECT_EQ(m_tooltip->text(), newNote);
        }
    }
    // The last case left "t" selected, so leaving has a selection to clear.
    m_view->exitDragging(info(file, empty));
    EXPECT_TRUE(m_tooltip->isHidden()) << "leaving the map";
    EXPECT_TRUE(selected().isEmpty());

    // Dropped on a node: that note takes it.
    EXPECT_TRUE(m_view->performDragOperation(info(file, onT)));
    EXPECT_EQ(posts, 1);
    // The note is handed over in the notification; the map itself only decides which note gets the
    // drop.
    EXPECT_EQ(posted.value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), m_prefix + "t");
    EXPECT_FALSE(posted.value("copy").toBool());
    EXPECT_TRUE(ui::DragInfo::pasteboard(posted)) << "with the drag's own information";

    // A copied note dropped on the empty map: a new root note there takes it.
    const QStringList before = rows("select noteid from e_BookNote");
    // The pointer is moved over the spot before the drop, as in a real drag.
    m_view->checkDragging(info(copied, empty));
    EXPECT_TRUE(m_view->performDragOperation(info(copied, empty)));
    EXPECT_EQ(posts, 2);
    // The flag comes from the "notecopy" link; the file dropped before had it false.
    EXPECT_TRUE(posted.value("copy").toBool());
    const auto made = posted.value("note").value<std::shared_ptr<CvBookNote>>();
    ASSERT_TRUE(made);
    // The ids were listed before the drop, so this tells a newly made note from one that was
    // already there.
    EXPECT_FALSE(before.contains(made->noteid()));
    EXPECT_EQ(
        rows("select count(*) from e_BookNote where noteid = '" + made->noteid() + "'"), QStringList { "1" })
        << "the new note is stored";
    wait(0.1);
    // Compares the full id, since the new note's id does not come from makeMap(). A null result
    // means that the map was not loaded again with the note.
    const auto node = [&] {
        for (const auto &n : canvas()->notes())
            if (n->noteid() == made->noteid())
                return n;
        return std::shared_ptr<MindMapNote>();
    }();
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->parentNote()) << "a root";
    // The frame is compared in window coordinates with 5 points to spare, so the note need not
    // start exactly at the pointer.
    EXPECT_TRUE(canvas()->convertRectTo(node->frame(), nullptr).adjusted(-5, -5, 5, 5).contains(empty))
        << "made where it was dropped";

    // A drop that ends outside the map is refused and tells no one.
    EXPECT_FALSE(m_view->performDragOperation(info(file, QPointF(1200, 300))));
    // The window is 1000 wide, so x = 1200 is outside. The count is still that of the two earlier
    // drops.
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(m_tooltip->isHidden());
}
