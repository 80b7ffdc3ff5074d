// The map's selection: entries replaced whole with kept nodes first, the change told only when the
// set of notes changes, collapsed branches above a selected node opened (and stored, except on a
// read-only map), one mark per node whose handle and comment button keep their size on screen,
// and the top-most selected nodes.
#include "MindMapDrawFixture.h"

#include "mindmap/CommentButton.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/SelContainView.h"
#include "model/CvModelTool.h"
#include "support/FakeMindMapHost.h"

using namespace mindmaptest;

// Drives a real scroll view and its canvas over notes stored in a database, then checks what a
// selection leaves on screen and on disk. SetUp stores a small tree and hands it to the view, but
// each test calls initTemplate itself, so it can first set the read-only flag or add notes. From
// there select() turns note ids into selection entries for the canvas, and the helpers read the
// result back from the canvas, from the marks laid over the nodes and from the host's counter.
// Helpers that take an entry number index the current selection, so they need a selection at least
// that long.
class MindMapSelectionTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the notes below are stored through the tool it
        // provides.
        MindMapDrawTest::SetUp();
        // This switch is global to all views, so TearDown turns it back on; with it off, frames
        // and visibility can be checked straight after a call.
        ui::View::setAnimationsEnabled(false);
        // The tree is a > b > g, with a and b both stored as collapsed, while c and e stand on
        // their own. g is therefore two closed branches deep, and e has neither text, picture,
        // comments nor children.
        note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b" }, { "mindclose", true } });
        note("b", 2, { { "notetitle", "Beta" }, { "mindlinks", "g" }, { "mindclose", true } });
        note("g", 3, { { "notetitle", "Gamma" } });
        note("c", 4, { { "notetitle", "Delta" } });
        note("e", 5, {});
        EXPECT_TRUE(tool()->savedb());
        m_view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        m_view->setCurrBook(kBook);
        m_view->setCurrTopic("T1");
        m_view->setHost(&m_host);
    }
    void TearDown() override
    {
        // The view holds the address of m_host, and members are destroyed in reverse order, which
        // would end the host before the view. Dropping the view here avoids that, and also lets it
        // go while the base fixture is still up.
        m_view.reset();
        ui::View::setAnimationsEnabled(true);
        MindMapDrawTest::TearDown();
    }
    MindMapCanvas &canvas() { return *m_view->mindmapView(); }
    std::shared_ptr<MindMapNote> nodeOf(const QString &id)
    {
        // A lambda cannot call itself by name through auto, hence the std::function captured by
        // reference. The search is depth first and looks below collapsed nodes too, which is how g
        // is found before its branch opens.
        std::function<std::shared_ptr<MindMapNote>(const QList<std::shared_ptr<MindMapNote>> &)> find
            = [&](const QList<std::shared_ptr<MindMapNote>> &nodes) -> std::shared_ptr<MindMapNote> {
            for (const auto &n : nodes) {
                if (n->noteid() == id)
                    return n;
                if (auto below = find(n->childNotes()))
                    return below;
            }
            // An unknown id gives null, and select() would pass that null on inside an entry, so
            // ids must name nodes of the loaded map.
            return nullptr;
        };
        return find(canvas().notes());
    }
    void select(const QStringList &ids)
    {
        QList<MindMapSelEntry> entries;
        // The view half of the entry is left null: the canvas supplies the mark, and the helpers
        // read it back from selViewLst().
        for (const QString &id : ids)
            entries.append({ nodeOf(id), nullptr });
        canvas().setSelViewLst(entries);
    }
    QStringList selected()
    {
        QStringList ids;
        // The ids keep the order of the selection, so comparing lists also checks which nodes come
        // first.
        for (const auto &n : canvas().getNoteArrayInSelection())
            ids << n->noteid();
        return ids;
    }
    ui::View *markPart(int entry, int tag) { return canvas().selViewLst().at(entry).view->viewWithTag(tag); }
    const SelContainView &mark(int entry)
    {
        // Casting to a reference makes a mark of another type throw std::bad_cast instead of
        // giving a null to dereference.
        return dynamic_cast<const SelContainView &>(*canvas().selViewLst().at(entry).view);
    }
    // Where the mark draws its resize handle, in its own coordinates; empty without one.
    QRectF handle(int entry) { return mark(entry).resizeHandleRect(); }
    // The width of the handle's blue ring.
    qreal handleBorder(int entry) { return mark(entry).resizeHandle()->borderWidth; }
    // The blue frame around a marked node: the mark's own border.
    ui::Layer *markFrame(int entry) { return canvas().selViewLst().at(entry).view->layer(); }

    std::shared_ptr<MindMapScrollView> m_view;
    vltest::FakeMindMapHost m_host; // the pane, told of each change of the selection
};

TEST_F(MindMapSelectionTest, KeptNodesComeFirstAndOnlyANewSetOfNotesIsTold)
{
    m_view->initTemplate();
    select({ "a", "c" });
    EXPECT_EQ(m_host.selectionChanges, 1);
    select({ "a", "g", "c" });
    // a and c were selected already and keep their places; g, given between them, goes to the end.
    EXPECT_EQ(selected(), (QStringList { "a", "c", "g" }));
    EXPECT_EQ(m_host.selectionChanges, 2);
    // The kept order wins over the order asked for: g, c, a is given and a, c, g stays.
    select({ "g", "c", "a" });
    EXPECT_EQ(selected(), (QStringList { "a", "c", "g" }));
    EXPECT_EQ(m_host.selectionChanges, 2) << "the same notes in another order";
    EXPECT_EQ(canvas().subviews().size(), 1 + 3) << "the tiles and one mark per node";
    // With three nodes selected there is no focus note; a single selected node becomes it, as the
    // next test shows.
    EXPECT_FALSE(canvas().focusNote());
    select({});
    // Emptying the selection is a change of the set as well, so it is told once more.
    EXPECT_EQ(m_host.selectionChanges, 3);
    EXPECT_EQ(canvas().subviews().size(), 1) << "every mark gone";
}

TEST_F(MindMapSelectionTest, ASelectedNodeOpensTheBranchesAboveItAndStoresThem)
{
    m_view->initTemplate();
    // Guards the premise: had a been open from the start, the checks below would pass without the
    // selection doing anything.
    ASSERT_FALSE(nodeOf("a")->expandSwitch());
    select({ "g" });
    EXPECT_TRUE(nodeOf("a")->expandSwitch());
    EXPECT_TRUE(nodeOf("b")->expandSwitch());
    EXPECT_FALSE(nodeOf("g")->isHidden());
    EXPECT_EQ(canvas().focusNote(), nodeOf("g"));
    // The query reads the stored rows, and the test never saves by itself, so the zeros must come
    // from the selection. coalesce treats a cleared (null) mindclose like an explicit 0, since
    // both mean an open branch.
    EXPECT_EQ(
        rows("select noteid || '=' || coalesce(mindclose, 0) from e_BookNote where noteid in ('a', 'b') "
             "order by noteid"),
        (QStringList { "a=0", "b=0" }));
}

TEST_F(MindMapSelectionTest, ANodeSelectedWithItsCollapsedChildOpensAsTheChildsBranch)
{
    m_view->initTemplate();
    // b is in the selection and also an ancestor of g. Opening just the ancestors that are not
    // selected would open a but leave b closed, with g selected and out of sight.
    select({ "b", "g" });
    EXPECT_TRUE(nodeOf("a")->expandSwitch());
    EXPECT_TRUE(nodeOf("b")->expandSwitch()) << "selected itself, b is still above g";
    EXPECT_FALSE(nodeOf("g")->isHidden());
    EXPECT_EQ(
        rows("select noteid || '=' || coalesce(mindclose, 0) from e_BookNote where noteid in ('a', 'b') "
             "order by noteid"),
        (QStringList { "a=0", "b=0" }));
}

TEST_F(MindMapSelectionTest, AReadOnlyMapOpensTheBranchesForDisplayOnly)
{
    // The flag is set before the map loads, so it holds for the loading as well as for the
    // selection.
    m_view->setReadOnly(true);
    m_view->initTemplate();
    // The dump is taken after loading, so whatever loading may write is not counted against the
    // selection. Comparing the whole dump also catches writes to other tables and columns.
    const QStringList before = rows(".dump");
    select({ "g" });
    EXPECT_TRUE(nodeOf("a")->expandSwitch());
    EXPECT_EQ(rows(".dump"), before);
}

TEST_F(MindMapSelectionTest, HandleAndCommentButtonFollowZoomCountAndMode)
{
    m_view->initTemplate();
    // The expected sides fit 20 / max(0.3, sqrt(0.3 * zoom)). At 120 % the root is sqrt(0.36) =
    // 0.6, giving 33.3; at 20 % it is about 0.24, so the floor of 0.3 applies and the side is
    // 66.7, the same as at 10 %. The comment button is expected just for the single node at 120 %:
    // a low zoom, a second node or question mode each take it away.
    const struct
    {
        const char *what;
        QStringList ids;
        qreal zoom;
        bool question;
        bool handle;
        bool button;
        qreal side;
    } cases[] = {
        { "one node at 10 %", { "c" }, 0.1, false, true, false, 20 / 0.3 },
        { "one node at 120 %", { "c" }, 1.2, false, true, true, 20 / std::sqrt(0.36) },
        { "one node at 20 %", { "c" }, 0.2, false, true, false, 20 / 0.3 },
        { "two nodes", { "c", "g" }, 1.0, false, true, false, 20 / std::sqrt(0.3) },
        { "question side", { "c" }, 1.0, true, true, false, 20 / std::sqrt(0.3) },
        { "an empty node", { "e" }, 1.0, false, false, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first means the marks are put on at the new zoom, rather than being carried
        // over from the previous case and adjusted.
        select({});
        m_view->setZoomScale(c.zoom);
        // The mode has to be set before the selection, because the choice to show a comment button
        // is made when the mark is put on.
        for (const QString &id : c.ids)
            nodeOf(id)->setQuestionMode(c.question);
        select(c.ids);
        EXPECT_EQ(markFrame(0)->borderColor(), QColor(0, 122, 255)) << "every node gets its frame";
        EXPECT_EQ(markFrame(0)->borderWidth(), 3 / m_view->zoomScale());
        EXPECT_EQ(!handle(0).isEmpty(), c.handle);
        // A node without a handle has an empty rectangle, so the side in its row (0) is a filler
        // and is not compared.
        if (c.handle) {
            EXPECT_NEAR(handle(0).width(), c.side, 0.1);
        }
        auto *button = dynamic_cast<CommentButton *>(markPart(0, SelContainView::kCommentButtonTag));
        EXPECT_EQ(bool(button), c.button);
        if (button) {
            EXPECT_EQ(button->mnote(), nodeOf(c.ids.first()));
        }
        // The nodes outlive the case and c appears in several, so the mode must not leak into the
        // next one.
        for (const QString &id : c.ids)
            nodeOf(id)->setQuestionMode(false);
    }
    // Zooming keeps the marks' size on screen.
    select({ "c" });
    // Here the mark stays on its node while the zoom changes, so it has to be re-sized in place by
    // updateZoomOfSelViewLst().
    m_view->setZoomScale(0.1);
    canvas().updateZoomOfSelViewLst();
    EXPECT_NEAR(handle(0).width(), 20 / 0.3, 0.1);
    // Widths are in map units: 3 / 0.1 = 30, which drawn at a zoom of 0.1 is 3 on screen again.
    EXPECT_DOUBLE_EQ(markFrame(0)->borderWidth(), 3 / 0.1);
    // Two marks keep their handles through a zoom, re-sized and still on the lower right corner.
    select({ "c", "g" });
    m_view->setZoomScale(1.2);
    canvas().updateZoomOfSelViewLst();
    for (int entry : { 0, 1 }) {
        ASSERT_FALSE(handle(entry).isEmpty());
        const QSizeF size = canvas().selViewLst().at(entry).view->bounds().size();
        EXPECT_NEAR(handle(entry).width(), 20 / 0.6, 0.1);
        // The handle straddles the corner: it starts 12 / 0.6 = 20 inside the mark and is 33.3
        // wide, so it reaches about 13.3 beyond the edge.
        EXPECT_NEAR(handle(entry).x(), size.width() - 12 / 0.6, 0.1);
        EXPECT_NEAR(handle(entry).y(), size.height() - 12 / 0.6, 0.1);
        // The ring and the frame divide by the plain zoom (1.5 / 1.2 = 1.25), while the handle's
        // side and place use the damped scale 0.6.
        EXPECT_DOUBLE_EQ(handleBorder(entry), 1.5 / 1.2);
        EXPECT_FALSE(markPart(entry, SelContainView::kCommentButtonTag)) << "no button for two nodes";
        EXPECT_DOUBLE_EQ(markFrame(entry)->borderWidth(), 3 / 1.2);
    }
}

// Marks of an earlier selection mark the next one: each is shown on its new node as a new mark
// would be, whatever it carried before (hidden by a drag, a handle, a comment button or neither).
TEST_F(MindMapSelectionTest, AMarkOfAnEarlierSelectionLooksAsANewOneOnItsNewNode)
{
    m_view->initTemplate();
    m_view->setZoomScale(1.2);
    select({ "c", "g" });
    for (const MindMapSelEntry &entry : canvas().selViewLst())
        entry.view->setHidden(true); // as a drag leaves them
    // The order matters, since each step needs something the one before lacks or must lose: the
    // handle goes, then a handle and a button appear, then the button goes, then it returns.
    const struct
    {
        const char *what;
        QStringList ids;
        bool button;
    } steps[] = {
        { "an empty node after two with handles", { "e" }, false },
        { "one node with a title after an empty one", { "a" }, true },
        { "two nodes after one with its button", { "g", "c" }, false },
        { "one node after two", { "c" }, true },
    };
    // Read once because the zoom stays at 1.2 throughout; it is the scale that sizes and places
    // the handle.
    const qreal s = canvas().scaleForResize();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Going through an empty selection releases the marks, so no node counts as kept and each
        // one is marked afresh.
        select({});
        select(step.ids);
        // Stops here on a wrong count, as the loop would otherwise index past the end of the list.
        ASSERT_EQ(canvas().selViewLst().size(), step.ids.size());
        for (int i = 0; i < step.ids.size(); ++i) {
            const MindMapSelEntry &entry = canvas().selViewLst().at(i);
            const QRectF node = entry.note->frame();
            EXPECT_EQ(entry.view->frame(), node);
            EXPECT_FALSE(entry.view->isHidden());
            EXPECT_EQ(entry.view->superview(), &canvas());
            // Bounds starting at zero with the node's size show that no shifted or scaled
            // coordinates remain from earlier use.
            EXPECT_EQ(entry.view->bounds(), QRectF(QPointF(), node.size()));
            EXPECT_EQ(markFrame(i)->borderColor(), QColor(0, 122, 255));
            EXPECT_DOUBLE_EQ(markFrame(i)->borderWidth(), 3 / 1.2);
            const bool hasHandle = !handle(i).isEmpty();
            EXPECT_EQ(hasHandle, entry.note->noteid() != "e");
            if (hasHandle) {
                EXPECT_NEAR(handle(i).x(), node.width() - 12 / s, 0.01);
                EXPECT_NEAR(handle(i).y(), node.height() - 12 / s, 0.01);
                EXPECT_NEAR(handle(i).width(), 20 / s, 0.01);
                EXPECT_DOUBLE_EQ(handleBorder(i), 1.5 / 1.2);
            }
            auto *button = dynamic_cast<CommentButton *>(markPart(i, SelContainView::kCommentButtonTag));
            EXPECT_EQ(bool(button), step.button);
            if (button) {
                EXPECT_EQ(button->mnote(), entry.note);
                // The button's top edge lies level with the handle's.
                EXPECT_NEAR(button->frame().y(), node.height() - 12 / s, 0.01);
            }
            // Two counts are compared. As many buttons as subviews means no foreign part was left
            // behind, and one or zero buttons means none was added twice. The handle is no
            // subview, so a mark with just a handle has none.
            int parts = 0;
            for (const auto &sub : entry.view->subviews())
                parts += sub->tag() == SelContainView::kCommentButtonTag;
            EXPECT_EQ(parts, int(entry.view->subviews().size())) << "nothing but its comment button";
            EXPECT_EQ(parts, int(bool(button))) << "the button once";
        }
    }
}

// A mark going back to the node it marked before finds its parts as they were only if nothing
// changed meanwhile: the zoom, the count of nodes (a comment button) or the node's size.
TEST_F(MindMapSelectionTest, AMarkBackOnItsNodeFollowsTheZoomTheCountAndTheNodesSize)
{
    m_view->initTemplate();
    // The scale is read anew on each call because the zoom differs between calls. A failed ASSERT
    // leaves just this lambda, so the later steps still run.
    const auto checkMarks = [&](const char *what, qreal zoom, bool button) {
        SCOPED_TRACE(what);
        const qreal s = canvas().scaleForResize();
        for (int i = 0; i < canvas().selViewLst().size(); ++i) {
            const MindMapSelEntry &entry = canvas().selViewLst().at(i);
            const QSizeF node = entry.note->frame().size();
            EXPECT_EQ(entry.view->frame(), entry.note->frame());
            EXPECT_EQ(entry.view->bounds(), QRectF(QPointF(), node));
            EXPECT_DOUBLE_EQ(markFrame(i)->borderWidth(), 3 / zoom);
            ASSERT_FALSE(handle(i).isEmpty());
            EXPECT_NEAR(handle(i).x(), node.width() - 12 / s, 0.01);
            EXPECT_NEAR(handle(i).y(), node.height() - 12 / s, 0.01);
            EXPECT_NEAR(handle(i).width(), 20 / s, 0.01);
            EXPECT_DOUBLE_EQ(handleBorder(i), 1.5 / zoom);
            EXPECT_EQ(bool(markPart(i, SelContainView::kCommentButtonTag)), button);
        }
    };
    m_view->setZoomScale(1.2);
    select({ "c", "g" });
    select({});
    // The plain round trip: the same nodes at the same zoom and count, where parts kept from
    // before are still right.
    select({ "c", "g" });
    checkMarks("the same nodes again", 1.2, false);
    select({});
    // The zoom changes while nothing is marked, so the marks learn of it when they are put on
    // again. At 0.5 the frame is 6 wide and the ring 3, against 2.5 and 1.25 before.
    m_view->setZoomScale(0.5);
    select({ "c", "g" });
    checkMarks("at another zoom", 0.5, false);
    m_view->setZoomScale(1.2);
    canvas().updateZoomOfSelViewLst();
    checkMarks("zoomed while selected", 1.2, false);
    select({});
    // c keeps its size and the zoom is the same; the count alone now calls for a button, and going
    // back to two must remove it.
    select({ "c" });
    checkMarks("one node, with its button", 1.2, true);
    select({});
    select({ "c", "g" });
    checkMarks("two nodes after one", 1.2, false);
    // The marks of c and g grown with their nodes, as a resize drag leaves them.
    for (const MindMapSelEntry &entry : canvas().selViewLst())
        entry.view->setFrame(entry.note->frame().adjusted(0, 0, 40, 30));
    // The nodes were not resized, just their marks, each by 40 by 30. Put on again, a mark must
    // take its size from the node and move its handle back to the node's corner.
    select({});
    select({ "c", "g" });
    checkMarks("back from a resized mark", 1.2, false);
}

TEST_F(MindMapSelectionTest, AnyOneOfTitleExcerptPictureCommentsOrChildrenGivesANodeItsHandle)
{
    // Each note carries exactly one of the five things, so a handle can be due to nothing else.
    // The picture has a size but no image data, and k has just its link to e.
    const struct
    {
        const char *id;
        const char *key;
        QVariant value;
    } cases[] = {
        { "t", "notetitle", "Title" },
        { "x", "highlight_text", "Excerpt" },
        { "p", "highlight_pic", QVariantMap { { "size", QSizeF(800, 400) } } },
        { "m", "notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "A comment" } } } },
        { "k", "mindlinks", "e" },
    };
    int date = 10;
    for (const auto &c : cases)
        note(c.id, date++, { { c.key, c.value } });
    // Saved before initTemplate, as the map is loaded from the stored notes.
    ASSERT_TRUE(tool()->savedb());
    m_view->initTemplate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(nodeOf(c.id));
        select({ c.id });
        EXPECT_FALSE(handle(0).isEmpty());
    }
    // An empty note given a title: the reloaded map's node has its handle.
    select({ "e" });
    EXPECT_TRUE(handle(0).isEmpty());
    const auto e = tool()->getNoteFromId("e");
    e->setNotetitle("Now titled");
    e->setNote_date(e->note_date().addSecs(1));
    ASSERT_TRUE(tool()->savedb());
    m_view->refreshFromDB();
    // Nothing is selected again after the refresh: the selection has to survive it, and the mark
    // has to gain its handle from the refresh itself.
    ASSERT_EQ(selected(), QStringList { "e" });
    EXPECT_FALSE(handle(0).isEmpty());
}

TEST_F(MindMapSelectionTest, TheTopNodesLeaveOutThoseUnderASelectedAncestor)
{
    m_view->initTemplate();
    select({ "g", "c", "a" });
    QStringList top;
    for (const auto &n : canvas().getTopNoteArrayInSelection())
        top << n->noteid();
    // g is dropped although its parent b is not selected, because a, two levels up, is. The others
    // keep their order in the selection, c before a.
    EXPECT_EQ(top, (QStringList { "c", "a" }));
}
