// The map's key commands as the notebook pane hands them on: which it takes now (editing ones not
// while the note line reviews cards, the node commands once per 0.4 s), and what they leave in the
// store, on the clipboard and on screen.
#include "MindMapTapsFixture.h"

#include "model/ModelNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/KeyCommand.h"
#include "support/FakeCommentTextEditor.h"
#include "support/FakeNoteEditHost.h"

using namespace mindmaptest;

// Drives the map as the pane does, first asking whether a key is taken and then sending it. The
// tests build the tree, show it, select nodes and press keys, in that order, because a selection
// is made of nodes already on the map.
class MindMapKeysTest : public MindMapTapsTest
{
protected:
    // p (a root) holds x and c; c holds k; "lone" is a root leaf to the right.
    void makeTree()
    {
        // mindlinks lists the children in order, and only the two roots get a mindpos. These five
        // notes are the base for the counts further down.
        note("p", 1, { { "notetitle", "Parent" }, { "mindpos", "0,0;;;" }, { "mindlinks", "x|c" } });
        note("x", 2, { { "notetitle", "Ex" } });
        note("c", 3, { { "notetitle", "Card" }, { "mindlinks", "k" } });
        note("k", 4, { { "notetitle", "Kid" } });
        note("lone", 5, { { "notetitle", "Lone" }, { "mindpos", "2500,0;;;" } });
        ASSERT_TRUE(tool()->savedb());
    }
    // Replaces the whole selection, and an empty list clears it. The order of ids is kept, which
    // matters where a test looks at the first selected note.
    void select(const QStringList &ids)
    {
        QList<MindMapSelEntry> entries;
        for (const QString &id : ids)
            entries.append({ nodeOf(id), nullptr });
        canvas()->setSelViewLst(entries);
    }
    // Only asks and runs nothing. Asking does not start the lock either: the table of keys below
    // asks about one command after another without a wait.
    bool takes(const QString &key, unsigned flags = 0) const
    {
        return m_view->canProcessKeyDown(key, flags, nullptr);
    }
    void press(const QString &key, unsigned flags = 0)
    {
        // A refused key fails here and keyDown is not called. The assertion leaves press alone, so
        // the calling test goes on to its next line.
        ASSERT_TRUE(takes(key, flags)) << key.toStdString();
        m_view->keyDown(key, flags);
    }
    QStringList selectedIds() const
    {
        QStringList ids;
        for (const auto &entry : canvas()->selViewLst())
            ids << entry.note->noteid();
        return ids;
    }
};

TEST_F(MindMapKeysTest, EditingKeysNeedAnEditableMapAndTheSelectionTheyActOn)
{
    makeTree();
    show(0.5);
    const unsigned shift = ui::KeyModifierShift;
    // The column reviewing is the opposite of editable. Most cases come in pairs that differ in
    // one condition, such as the same delete with and without a selection, so a failure points to
    // the rule that broke.
    const struct
    {
        const char *why;
        QStringList selection;
        bool reviewing;
        QString key;
        unsigned flags;
        bool taken;
    } kCases[] = {
        { "delete with a selection", { "x" }, false, "EditDeleteNote", 0, true },
        { "no delete while the note line reviews cards", { "x" }, true, "EditDeleteNote", 0, false },
        { "no delete without a selection", {}, false, "EditDeleteNote", 0, false },
        { "a new child for one node", { "x" }, false, "NewChildNote", 0, true },
        { "not with Shift held", { "x" }, false, "NewChildNote", shift, false },
        { "not for two nodes", { "x", "lone" }, false, "NewChildNote", 0, false },
        { "merging the children of an open node with children", { "c" }, false, "EditMergeChildren", 0,
            true },
        { "not of a leaf", { "x" }, false, "EditMergeChildren", 0, false },
        { "the node commands for one node", { "x" }, false, "EditAddTitle", shift, true },
        { "zooming with Command held", {}, true, "=", ui::KeyModifierCommand, true },
        { "the question mode always", {}, true, "MindmapSnippetMode", 0, true },
        { "an arrow with a modifier is not the map's", { "x" }, false, ui::KeyCommand::kInputLeftArrow, shift,
            false },
        { "a key the map does not know", { "x" }, false, "EditSelAll", 0, false },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        m_editability.editable = !c.reviewing;
        select(c.selection);
        EXPECT_EQ(takes(c.key, c.flags), c.taken);
    }
    // Put back so that the refusals checked from here on can only come from the comment editors or
    // the folded node.
    m_editability.editable = true;

    // The node commands wait while the card editor edits a comment or the comment popover is open.
    select({ "x" });
    // Switched on for one question and off again, so this refusal is not mixed up with the
    // popover's below.
    m_host.commenting = true;
    EXPECT_FALSE(takes("EditAddTitle")) << "the card editor comments";
    m_host.commenting = false;
    vltest::FakeNoteEditHost textHost;
    // The popover needs an editor to edit in, so the host that creates one is handed over before
    // the popover is opened.
    textHost.textEditors = [] { return std::make_shared<vltest::FakeCommentTextEditor>(); };
    vltest::handNoteEditHost(&textHost);
    NotePopoverEditor::noteHighlight(
        std::make_shared<CvBookNote>(), window(), {}, QRectF(300, 300, 10, 10), -1);
    ASSERT_TRUE(NotePopoverEditor::editing());
    EXPECT_FALSE(takes("EditAddText")) << "the comment popover edits";
    EXPECT_TRUE(takes("EditDeleteNote")) << "other keys still pass";
    // Closed before the host is taken back, and the host is taken back because it is a local of
    // this test. The last check shows that the refusal ended with the popover.
    NotePopoverEditor::dismiss();
    vltest::handNoteEditHost(nullptr);
    EXPECT_TRUE(takes("EditAddText"));

    // A merge needs an open node: folded, "c" offers none.
    select({ "c" });
    // c still has its child k after folding, so the refusal that follows is due to the fold and
    // not to a missing child.
    press("ToggleExpand");
    EXPECT_FALSE(nodeOf("c")->expandSwitch());
    EXPECT_FALSE(takes("EditMergeChildren"));
}

TEST_F(MindMapKeysTest, ANodeCommandOrNewChildPressedTwiceQuicklyRunsOnce)
{
    makeTree();
    show(0.5);
    select({ "x" });
    press("NewChildNote");
    EXPECT_FALSE(takes("NewChildNote")) << "locked for 0.4 s";
    // Sent without asking first, to show that keyDown keeps to the lock by itself. Five notes and
    // one new child make 6; a second run would make 7.
    m_view->keyDown("NewChildNote", 0);
    EXPECT_EQ(rows("select count(*) from e_BookNote"), QStringList { "6" }) << "one new note";
    // x was a leaf, so its list now holds the new note's id alone.
    const QStringList children = stored("x", "mindlinks").split('|');
    EXPECT_EQ(children.size(), 1) << "under the selected node";
    // Longer than the 0.4 s lock, so the next command is taken. The new note's editing is ended
    // too, so that the editor found below is the one opened by the title command.
    wait(0.5);
    endEditing();

    // The title command through the keys opens the title editor of the one selected node.
    select({ "lone" });
    press("EditAddTitle");
    wait(0.1);
    ASSERT_TRUE(editor()) << "the title is being edited";
}

TEST_F(MindMapKeysTest, CopyCutAndPasteGoThroughTheClipboard)
{
    makeTree();
    show(0.5);
    // The observers write into these two locals, which keep the last notification's content. They
    // are cleared before a later step so that an old value cannot pass for a new one.
    QVariantMap hud;
    QVariantMap dropped;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kShowHUD, nullptr, [&](const fnd::Notification &n) { hud = n.userInfo(); });
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kDragToNote, nullptr, [&](const fnd::Notification &n) { dropped = n.userInfo(); });
    ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
    ASSERT_TRUE(board);

    const struct
    {
        const char *key;
        QString expected; // what the clipboard then holds for the first selected note
        const char *message;
    } kCases[] = {
        { "EditCopy", "revuvivudivud://notecopy/x", "LinkCopyied" },
        { "EditCopyLink", "revuvivudivud://note/x", "LinkCopyied" },
        { "EditCut", "revuvivudivud://notecut/x", "NoteCut" },
    };
    // Cut is the last case, and x can still be selected further down: cutting puts a link on the
    // clipboard and leaves the note on the map.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.key);
        select({ "x", "lone" });
        hud.clear();
        press(c.key);
        // One item for each selected note, in selection order, which is why the first one is x's.
        EXPECT_EQ(board->numberOfItems(), 2);
        const QVariantMap first = board->items().value(0);
        // Looks through every representation of the item, as a string or as UTF-8 bytes, so the
        // test does not depend on the type the link is stored under.
        bool found = false;
        for (const QVariant &v : first)
            found = found || v.toString() == c.expected || QString::fromUtf8(v.toByteArray()) == c.expected;
        EXPECT_TRUE(found) << "the clipboard holds " << c.expected.toStdString();
        EXPECT_EQ(hud.value("message").toString(), QCoreApplication::translate("Localizable", c.message));
        EXPECT_EQ(hud.value("duration").toDouble(), 2.0);
    }

    // Nothing selected: the clipboard goes into a new note in the middle of the map.
    board->setItems({ { { ui::PasteboardType::kUTF8PlainText, QStringLiteral("Pasted words") } } });
    select({});
    press("EditPaste");
    const auto note = dropped.value("note").value<std::shared_ptr<CvBookNote>>();
    ASSERT_TRUE(note);
    // The new note must already be in the store when the reader is told of it; the test saves
    // nothing itself.
    EXPECT_EQ(
        rows("select count(*) from e_BookNote where noteid = '" + note->noteid() + "'"), QStringList { "1" });
    const ui::Pasteboard *given = ui::DragInfo::pasteboard(dropped);
    ASSERT_TRUE(given) << "the reader can read the clipboard it is handed";
    EXPECT_EQ(given->items(), board->items());

    // The node menu's paste hands the reader the clipboard the same way.
    dropped.clear();
    // With a node selected, the clipboard goes to that node's own note instead of a new one. This
    // calls the canvas directly, without a key.
    select({ "x" });
    canvas()->pasteToNote();
    EXPECT_EQ(dropped.value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "x");
    EXPECT_TRUE(ui::DragInfo::pasteboard(dropped));
}

TEST_F(MindMapKeysTest, ZoomKeysKeepTheCentreAndCollapseAllFoldsEveryBranch)
{
    makeTree();
    show(0.5);
    // Half of the 1000 x 800 view. Adding it to the scroll offset and dividing by the scale gives
    // the map point at the centre, which can be compared across scales.
    const QPointF half(500, 400);
    const QPointF centre = (m_view->contentOffset() + half) / m_view->zoomScale();
    press("=", ui::KeyModifierCommand);
    // One step divides by 0.7, so the scale goes from 0.5 to about 0.714.
    EXPECT_NEAR(m_view->zoomScale(), 0.5 / 0.7, 1e-4);
    const QPointF after = (m_view->contentOffset() + half) / m_view->zoomScale();
    EXPECT_NEAR(after.x(), centre.x(), 0.5);
    EXPECT_NEAR(after.y(), centre.y(), 0.5);
    // Ten steps would enlarge about 35 times, far enough to reach the limit. The scale must then
    // equal the maximum exactly, and further presses are still taken there.
    for (int i = 0; i < 10; ++i)
        press("MindMapZoomIn");
    EXPECT_EQ(m_view->zoomScale(), m_view->maximumZoomScale());
    press("-");
    EXPECT_NEAR(m_view->zoomScale(), m_view->maximumZoomScale() * 0.7, 1e-4);

    int refreshes = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &) { ++refreshes; });
    press("ViewCollapseAll");
    // Only p and c have children, so only they are marked closed; the leaves x, k and lone stay as
    // they were.
    EXPECT_EQ(rows("select noteid from e_BookNote where mindclose = 1 order by noteid"),
        (QStringList { "c", "p" }));
    // The store is already changed at this point, but the notification may come later, so it is
    // given time to arrive.
    wait(0.1);
    EXPECT_GE(refreshes, 1) << "the views reload";
    press("ViewExpandAll");
    EXPECT_EQ(rows("select count(*) from e_BookNote where mindclose = 1"), QStringList { "0" });
}

TEST_F(MindMapKeysTest, ArrowKeysMoveTheSelectionAndTellThePaneOnceAfterwards)
{
    makeTree();
    show(0.5);
    select({ "p" });
    press(ui::KeyCommand::kInputRightArrow);
    ASSERT_EQ(selectedIds().size(), 1);
    EXPECT_NE(selectedIds().first(), "p") << "a neighbour";
    // Either child will do, since which one lies to the right depends on the layout.
    EXPECT_EQ(nodeOf(selectedIds().first())->parentNote(), nodeOf("p"));
    press(ui::KeyCommand::kInputDownArrow);
    // Each move changes the canvas's selection, which tells the pane at once; the keys' own
    // telling, with the node's page, waits for the keys to rest.
    const int changes = m_host.selectionChanges;
    // Nothing may come within 0.2 s of the last key, and exactly one telling by 0.6 s, although
    // two arrows were pressed. One for each key would give changes + 2.
    wait(0.2);
    EXPECT_EQ(m_host.selectionChanges, changes) << "not while the keys go on";
    wait(0.4);
    EXPECT_EQ(m_host.selectionChanges, changes + 1);
}

TEST_F(MindMapKeysTest, AWheelTurnedWithAModifierZoomsAboutTheNodeUnderThePointer)
{
    makeTree();
    show(0.5);
    // A node on screen, the pointer over its title.
    QPointF at;
    // Takes the first node whose title lies inside the view, because the layout decides which ones
    // are on screen. A null point means that none has been found yet.
    for (const char *id : { "p", "x", "c", "k" })
        if (at.isNull() && QRectF(0, 0, 1000, 800).contains(onLabel(id, 0)))
            at = onLabel(id, 0);
    ASSERT_FALSE(at.isNull()) << "a node shows";
    // Converts the same window point afresh at each call, so the result stays equal only if
    // zooming keeps that map point in place.
    const auto canvasUnder = [&] { return canvas()->convertPointFrom(at, nullptr); };
    // Taken once before the loop, so small drifts in the four steps would add up against the
    // tolerance of 0.5.
    const QPointF nodePoint = canvasUnder();
    const struct
    {
        const char *why;
        ui::KeyModifierFlags keys;
        qreal dy; // one notch; up (above 0) zooms in, as on every desktop and in the reader
        qreal factor;
    } kCases[] = {
        { "Alt and the wheel down zoom out", ui::KeyModifierAlternate, -1, 0.7 },
        { "Alt and the wheel up zoom back in", ui::KeyModifierAlternate, 1, 1 / 0.7 },
        { "Ctrl zooms out the same", ui::KeyModifierCommand, -1, 0.7 },
        { "Meta zooms in the same", ui::KeyModifierControl, 1, 1 / 0.7 },
    };
    // The steps alternate, so the scale goes 0.5, 0.35, 0.5, 0.35 and back to 0.5. Each factor is
    // checked against the scale just before its own step.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const qreal before = m_view->zoomScale();
        step(0.05);
        EXPECT_TRUE(window()->sendScrollWheel(at, QPointF(0, c.dy), false, m_time, c.keys));
        EXPECT_NEAR(m_view->zoomScale(), before * c.factor, 1e-4) << "one step of 0.7";
        EXPECT_NEAR(canvasUnder().x(), nodePoint.x(), 0.5) << "the node stays under the pointer";
        EXPECT_NEAR(canvasUnder().y(), nodePoint.y(), 0.5);
    }

    // Without a modifier the wheel scrolls: the scale stays and the map moves.
    const qreal scale = m_view->zoomScale();
    // Read after the zooms, which move the offset as well, so that the change found below comes
    // from this scroll alone.
    const QPointF offset = m_view->contentOffset();
    step(0.05);
    window()->sendScrollWheel(at, QPointF(0, 40), false, m_time);
    wait(0.5);
    EXPECT_EQ(m_view->zoomScale(), scale);
    EXPECT_NE(m_view->contentOffset(), offset) << "the map scrolled";
}
