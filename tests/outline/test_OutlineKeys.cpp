// The outline's keys and menu commands over the fixture store: which command names it claims in
// which state (one table), and what copy, cut, copy link, paste, the row commands, Return and the
// arrow keys do to the clipboard, the store and the selection.
#include "OutlineFixture.h"

#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeNoteEditability.h"

#include <QCoreApplication>

using namespace outlinetest;

namespace {

constexpr unsigned kShift = ui::KeyModifierShift;
constexpr unsigned kCommand = ui::KeyModifierCommand;

// The members are public because the Setup functions of the command table reach them through an
// OutlineKeysTest reference. A test body belongs to a derived class, and protected access through
// a reference to the base would not compile there.
class OutlineKeysTest : public OutlineTest
{
public:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        // The copy test compares its message with QCoreApplication::translate, so the translator
        // has to be in place before any command runs.
        QCoreApplication::installTranslator(&texts);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline();
        table->setCurrBook(kBookA);
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        host.onEdit = [this] { table->setEditing(true, false); };
        // The general pasteboard is shared by the whole process. It is emptied here and again in
        // TearDown so that no test sees another one's items.
        ui::Pasteboard::generalPasteboard()->setItems({});
        auto &center = fnd::NotificationCenter::defaultCenter();
        // posted and infos grow together, so infos[i] is the user info of posted[i]. This callback
        // carries none and adds an empty map to keep the two in step.
        host.onSelectionChanged = [this] {
            posted.append(vltest::FakeOutlineHost::kSelectionTold);
            infos.append(QVariantMap());
        };
        for (const QString &name :
            { notif::kShowHUD, notif::kDragToNote, notif::kEditTagOfNote, notif::kChangeNoteColor }) {
            observers.append(center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted.append(name);
                infos.append(n.userInfo());
            }));
        }
        table->initTemplate();
        table->layoutIfNeeded();
    }
    void TearDown() override
    {
        // The handlers hold this and append to members of the fixture, so they are removed before
        // anything is torn down.
        for (const auto id : std::as_const(observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        ui::Pasteboard::generalPasteboard()->setItems({});
        table.reset();
        window.reset();
        QCoreApplication::removeTranslator(&texts);
        OutlineTest::TearDown();
    }
    // Turns a note id into a path: finds the flat index in infoLst, asks findSection for its
    // section and subtracts that section's offset. With an offset of 4, flat index 6 becomes row
    // 2. An unknown id records a failure and gives a default path, and the test goes on.
    ui::IndexPath pathOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id) {
                const int section = table->findSection(i);
                return { section, i - table->sectionLst().value(section).offset };
            }
        }
        ADD_FAILURE() << "no row for " << id.toStdString();
        return {};
    }
    void focus(const QString &id) { table->setSelIndexPath(pathOf(id), true); }
    // Editing is switched on before the rows are selected, and each call adds to the selection.
    // Rows already selected are not cleared here, so callers leave editing between uses.
    void multiSelect(const QStringList &ids)
    {
        table->setEditing(true, false);
        for (const QString &id : ids)
            table->selectRowAtIndexPath(pathOf(id), false, ui::TableView::ScrollPosition::None);
    }
    // The focus row is separate from the multi-selection that selectedIds reads. An empty string
    // means that there is no focus row.
    QString focusId()
    {
        const auto path = table->selIndexPath();
        return path ? table->rowAt(*path)->note->noteid() : QString();
    }
    // The ids come in row order, whatever order the rows were selected in.
    QStringList selectedIds() const
    {
        QStringList ids;
        for (const ui::IndexPath &p : table->sortedIndexPathsForSelectedRows())
            ids.append(table->rowAt(p)->note->noteid());
        return ids;
    }
    // Counts the notes of T1 through the model tool, so a test sees a new row as one more note
    // even when it does not look at the table.
    int storedNotes() { return int(tool()->getTopicNotes("T1").size()); }

    Texts texts;
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    QList<int> observers;
    // A test that clears this must clear infos too before it reads infos by index.
    QStringList posted;
    QList<QVariantMap> infos;
};

} // namespace

// Each case starts from the same reset state, applies its Setup and asks canProcessKeyDown only.
// The command itself is not run, so a case changes nothing beyond what its Setup does.
TEST_F(OutlineKeysTest, TheCommandsClaimedFollowTheStateOfTheOutline)
{
    using Setup = std::function<void(OutlineKeysTest &)>;
    const Setup nothing = [](OutlineKeysTest &) {};
    const Setup onC1 = [](OutlineKeysTest &t) { t.focus("c1"); };
    const Setup onP1 = [](OutlineKeysTest &t) { t.focus("p1"); };
    const Setup reviewing = [](OutlineKeysTest &t) {
        t.focus("c1");
        t.host.reviewing = true;
    };
    // The lock is taken the way a user takes it, by running a row command on the focus row, so the
    // focus has to come first.
    const Setup locked = [](OutlineKeysTest &t) {
        t.focus("c1");
        t.table->keyDown("EditColorNote", 0);
    };
    // Leaves a focus row but no selected rows. The two are told apart by the cases: copy is
    // refused here, while delete falls back to the focus row.
    const Setup editingNone = [](OutlineKeysTest &t) {
        t.focus("c1");
        t.table->setEditing(true, false);
    };
    const Setup editingOne = [](OutlineKeysTest &t) { t.multiSelect({ "c1" }); };
    const Setup editingTwo = [](OutlineKeysTest &t) { t.multiSelect({ "c1", "c2" }); };
    // The rows are loaded again after the sort type is set, and the focus comes last because its
    // path is worked out from the rows of the sorted list.
    const Setup sorted = [](OutlineKeysTest &t) {
        t.table->setSortType(1);
        t.table->loadBookNotes(nullptr);
        t.focus("c1");
    };
    const Setup text = [](OutlineKeysTest &) { ui::Pasteboard::generalPasteboard()->setString("words"); };
    // Puts the cut form of c2 on the pasteboard without running the cut, so c2 keeps its row and
    // the store is unchanged.
    const Setup cutNote = [](OutlineKeysTest &) {
        ui::Pasteboard::generalPasteboard()->setItems(
            { CvModelTool::sharedInstance()->getNoteFromId("c2")->pasteboardItemForCut() });
    };
    const Setup textAndCardEditor = [](OutlineKeysTest &t) {
        ui::Pasteboard::generalPasteboard()->setString("words");
        t.host.cardEditor = true;
    };
    const Setup textReviewing = [](OutlineKeysTest &t) {
        ui::Pasteboard::generalPasteboard()->setString("words");
        t.host.reviewing = true;
    };
    const Setup commenting = [](OutlineKeysTest &t) {
        t.focus("c1");
        t.host.commenting = true;
    };
    const Setup popover = [](OutlineKeysTest &t) {
        t.focus("c1");
        t.table->createPopover(std::make_shared<ui::ViewController>());
    };
    // Takes all rows away from the table only; loadBookNotes at the start of the next case brings
    // them back.
    const Setup empty = [](OutlineKeysTest &t) { t.table->setRowNotes({}); };
    struct Case
    {
        const char *why;
        Setup setup;
        const char *key;
        unsigned flags;
        bool claimed;
    };
    // The cases keep bare pointers to the key text, so the bytes need an owner that lives as long
    // as the table of cases.
    const QByteArray up = ui::KeyCommand::kInputUpArrow.toLatin1();
    // Cases that differ in one condition stand close together. Delete, for example, needs only a
    // target row and is claimed during the lock, while the row command and Return are refused
    // then. When adding a command, cover the state that claims it as well as the states that
    // refuse it.
    const Case cases[] = {
        { "copy with a focus row", onC1, "EditCopy", 0, true },
        { "copy without a row", nothing, "EditCopy", 0, false },
        { "copy in multi-selection with nothing selected", editingNone, "EditCopy", 0, false },
        { "cut with one selected row", editingOne, "EditCut", 0, true },
        { "copy link with a focus row", onC1, "EditCopyLink", 0, true },
        { "copy while reviewing", reviewing, "EditCopy", 0, false },
        { "delete with a focus row", onC1, "EditDeleteNote", 0, true },
        { "delete while reviewing", reviewing, "EditDeleteNote", 0, false },
        { "delete in multi-selection with nothing selected: the focus row's command", editingNone,
            "EditDeleteNote", 0, true },
        { "delete during the row lock: a row target is enough", locked, "EditDeleteNote", 0, true },
        { "a row command with a focus row", onC1, "EditAddText", 0, true },
        { "a row command during the lock", locked, "EditAddText", 0, false },
        { "a row command while the card editor comments", commenting, "EditTagNote", 0, false },
        { "a row command while reviewing", reviewing, "EditAddTitle", 0, false },
        { "a row command without a focus row", nothing, "EditCloneNote", 0, false },
        { "paste of text", text, "EditPaste", 0, true },
        { "paste of a cut note", cutNote, "EditPaste", 0, true },
        { "paste of nothing", nothing, "EditPaste", 0, false },
        { "paste is the open card editor's", textAndCardEditor, "EditPaste", 0, false },
        { "paste while reviewing", textReviewing, "EditPaste", 0, false },
        { "expand all", nothing, "ViewExpandAll", 0, true },
        { "expand all with a modifier", nothing, "ViewExpandAll", kCommand, false },
        { "sort by date", nothing, "SortOutlineDate", 0, true },
        { "expand rows without a row", nothing, "ViewExpandRows", 0, false },
        { "collapse rows with a focus row", onC1, "ViewCollapseRows", 0, true },
        { "fold with a focus row", onC1, "ToggleExpand", 0, true },
        { "fold without one", nothing, "ToggleExpand", 0, false },
        { "indent with a focus row", onC1, "EditOutlineIncLevel", 0, true },
        { "outdent in multi-selection", editingTwo, "EditOutlineDecLevel", 0, true },
        { "indent in a sorted list, whose rows carry no tree", sorted, "EditOutlineIncLevel", 0, false },
        { "indent while reviewing", reviewing, "EditOutlineIncLevel", 0, false },
        { "Return with a focus row", onC1, "NewSiblingNote", 0, true },
        { "Return in multi-selection", editingOne, "NewSiblingNote", 0, false },
        { "Return during the lock", locked, "NewSiblingNote", 0, false },
        { "Return in a sorted list", sorted, "NewSiblingNote", 0, false },
        { "merge children under an open parent", onP1, "EditMergeChildren", 0, true },
        { "merge children of a row whose next row is no child", onC1, "EditMergeChildren", 0, false },
        { "merge one selected note", editingOne, "EditMergeNotes", 0, false },
        { "merge two selected notes", editingTwo, "EditMergeNotes", 0, true },
        { "group one selected note", editingOne, "EditGroupNotes", 0, true },
        { "up arrow", nothing, up.constData(), 0, true },
        { "up arrow with Shift", onC1, up.constData(), kShift, true },
        { "up arrow with Command", onC1, up.constData(), kCommand, false },
        { "up arrow in an empty outline", empty, up.constData(), 0, false },
        { "another pane's command", onC1, "NewChildNote", 0, false },
        { "another pane's command", onC1, "EditArrangeNotes", 0, false },
        { "any key with the outline's popover open", popover, "EditCopy", 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Undoes everything a Setup can change. The sort type goes back to 0 before loadBookNotes,
        // so the rows are built for the unsorted outline again.
        table->setEditing(false, false);
        table->setSortType(0);
        table->loadBookNotes(nullptr);
        table->removePopover();
        // The clock does not move in this loop, so a lock taken by one case would never run out
        // and would refuse the row commands of the cases after it.
        table->delayCancelLockSibling();
        // Cases that start from "nothing" rely on there being no focus row, whatever the case
        // before them left.
        table->setSelIndexPath(std::nullopt);
        host.reviewing = host.cardEditor = host.commenting = false;
        ui::Pasteboard::generalPasteboard()->setItems({});
        c.setup(*this);
        EXPECT_EQ(table->canProcessKeyDown(QString::fromLatin1(c.key), c.flags, nullptr), c.claimed);
    }
}

TEST_F(OutlineKeysTest, CopyCutAndCopyLinkPutOneItemPerSelectedNoteAndSayItForTwoSeconds)
{
    struct Case
    {
        const char *command;
        const char *message;
    };
    // Both copy commands announce the same text. The keys are looked up as they are spelled, so
    // LinkCopyied has to stay in step with the translation table.
    for (const Case &c : { Case { "EditCopyLink", "LinkCopyied" }, Case { "EditCut", "NoteCut" },
             Case { "EditCopy", "LinkCopyied" } }) {
        SCOPED_TRACE(c.command);
        multiSelect({ "c1", "c2", "g1" });
        posted.clear();
        infos.clear();
        table->keyDown(QString::fromLatin1(c.command), 0);
        const QList<QVariantMap> items = ui::Pasteboard::generalPasteboard()->items();
        // Three selected notes must give three items, not one joined item. The check stops the
        // test here, since the rest has no meaning with another count.
        ASSERT_EQ(items.size(), 3);
        if (QLatin1String(c.command) == QLatin1String("EditCopyLink")) {
            EXPECT_EQ(ui::Pasteboard::generalPasteboard()->strings(),
                (QStringList {
                    "revuvivudivud://note/c1", "revuvivudivud://note/c2", "revuvivudivud://note/g1" }));
        }
        // Three notes still give a single message. This has to be an ASSERT because infos[0] is
        // read next.
        ASSERT_EQ(posted, QStringList { notif::kShowHUD });
        EXPECT_EQ(
            infos[0].value("message").toString(), QCoreApplication::translate("Localizable", c.message));
        EXPECT_EQ(infos[0].value("duration").toDouble(), 2.0);
        // Leaving editing drops the selection, so the next command starts from its own three rows
        // and the last EditCopy finds no target.
        table->setEditing(false, false);
    }
    // The known text shows that a copy without a target leaves the clipboard alone instead of
    // emptying it.
    ui::Pasteboard::generalPasteboard()->setString("kept");
    posted.clear();
    table->keyDown("EditCopy", 0);
    EXPECT_TRUE(posted.isEmpty()) << "no target, no message";
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "kept");
}

// No focus row and several selected rows are handled alike, since neither names one note to paste
// into. With exactly one target, as in the last part, the paste goes to that note.
TEST_F(OutlineKeysTest, PasteWithoutOneTargetRowMakesANewLastRowAndPastesIntoIt)
{
    ui::Pasteboard::generalPasteboard()->setString("words");
    for (const bool several : { false, true }) {
        SCOPED_TRACE(several ? "several rows selected" : "no focus row");
        table->setEditing(false, false);
        table->setSelIndexPath(std::nullopt);
        if (several)
            multiSelect({ "c1", "c2" });
        // Counted anew in each pass, because the first pass has already added a note to the store.
        const int before = storedNotes();
        posted.clear();
        infos.clear();
        table->keyDown("EditPaste", 0);
        EXPECT_EQ(storedNotes(), before + 1) << "a new note";
        ASSERT_EQ(posted, QStringList { notif::kDragToNote });
        // A missing or differently typed entry gives a null pointer here, which the next line
        // catches before it is used.
        const auto target = infos[0].value("note").value<std::shared_ptr<CvBookNote>>();
        ASSERT_TRUE(target);
        EXPECT_EQ(table->infoLst().last()->note->noteid(), target->noteid()) << "the new last row";
    }
    table->setEditing(false, false);
    focus("c1");
    posted.clear();
    infos.clear();
    table->keyDown("EditPaste", 0);
    ASSERT_EQ(posted, QStringList { notif::kDragToNote });
    EXPECT_EQ(infos[0].value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "c1");
    // Compares pointers: the user info must lead to the general pasteboard itself, not to a copy
    // with the same items.
    EXPECT_EQ(ui::DragInfo::pasteboard(infos[0]), ui::Pasteboard::generalPasteboard())
        << "handed on in the form a drop's pasteboard has, which the reader reads";
}

// The fake clock is stepped to one millisecond before the end of the lock and then onto it, which
// pins the length to kLockSiblingMs exactly.
TEST_F(OutlineKeysTest, RowCommandsAndReturnTakeALockOfAFifthAndAHalfSecond)
{
    focus("c1");
    posted.clear();
    table->keyDown("EditTagNote", 0);
    EXPECT_EQ(posted, QStringList { notif::kEditTagOfNote });
    EXPECT_TRUE(table->lockNewSibling());
    fnd::Clock::advance(DigestTableView::kLockSiblingMs - 1);
    EXPECT_TRUE(table->lockNewSibling());
    fnd::Clock::advance(1);
    EXPECT_FALSE(table->lockNewSibling());

    // A focus row scrolled out of view: nothing reached, the lock still taken.
    table->setFrame(QRectF(0, 0, 500, 120));
    table->layoutIfNeeded();
    // Focusing may bring the row into view, so the offset is put back to the top afterwards. With
    // a frame 120 high the last row is then off screen while it still has the focus.
    focus(table->infoLst().last()->note->noteid());
    table->setContentOffset(QPointF(0, 0), false);
    table->layoutIfNeeded();
    posted.clear();
    table->keyDown("EditColorNote", 0);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(table->lockNewSibling());
    // Lets this lock run out, or the first Return below would be refused.
    fnd::Clock::advance(DigestTableView::kLockSiblingMs);

    // Key repeat of Return: one new row per 0.4 s.
    table->setFrame(QRectF(0, 0, 500, 900));
    table->layoutIfNeeded();
    focus("c1");
    const int before = storedNotes();
    // The repeats come at 0, 100, 200 and 300 ms. The first one adds a note and takes the lock,
    // and the other three are refused by canProcessKeyDown, so the count rises by one and not by
    // four.
    for (int repeat = 0; repeat < 4; ++repeat) {
        // The lock is felt through this question, so the key is sent only when it is claimed.
        // Calling keyDown alone would not test the repeat.
        if (table->canProcessKeyDown("NewSiblingNote", 0, nullptr))
            table->keyDown("NewSiblingNote", 0);
        fnd::Clock::advance(100);
    }
    EXPECT_EQ(storedNotes(), before + 1) << "four repeats in 0.4 s";
    // Waits one more full lock after the loop, so the next Return is claimed whatever time was
    // left.
    fnd::Clock::advance(DigestTableView::kLockSiblingMs);
    if (table->canProcessKeyDown("NewSiblingNote", 0, nullptr))
        table->keyDown("NewSiblingNote", 0);
    EXPECT_EQ(storedNotes(), before + 2);
}

TEST_F(OutlineKeysTest, ArrowsStopAtTheEndsPageKeysFallBackToRowsAndTheSelectionIsToldLater)
{
    // The ids are read from the rows and not written out, so the cases hold for whatever order the
    // fixture gives.
    const QString first = table->infoLst().first()->note->noteid();
    const QString last = table->infoLst().last()->note->noteid();
    const QString second = table->infoLst().value(1)->note->noteid();
    struct Case
    {
        const char *why;
        QString from;
        QString key;
        QString to;
    };
    // The left and right arrows are the page keys here. When there is nothing left to scroll they
    // select the first or last visible row, so both cases still move the focus.
    const Case cases[] = {
        { "up on the first row stays", first, ui::KeyCommand::kInputUpArrow, first },
        { "down on the last row stays", last, ui::KeyCommand::kInputDownArrow, last },
        { "down moves one row", first, ui::KeyCommand::kInputDownArrow, second },
        { "up moves one row", second, ui::KeyCommand::kInputUpArrow, first },
        { "no focus row: the first visible", QString(), ui::KeyCommand::kInputDownArrow, first },
        { "page up at the top selects the first visible row", second, ui::KeyCommand::kInputLeftArrow,
            first },
        { "page down at the content end selects the last visible row", first,
            ui::KeyCommand::kInputRightArrow, last },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The page cases depend on the scroll position, and an earlier case may have moved it, so
        // every case starts from the top.
        table->setContentOffset(QPointF(0, 0), false);
        table->layoutIfNeeded();
        if (c.from.isEmpty())
            table->setSelIndexPath(std::nullopt);
        else
            focus(c.from);
        // Cleared after the focus is set, so that only what follows the key is judged.
        posted.clear();
        table->keyDown(c.key, 0);
        EXPECT_EQ(focusId(), c.to);
        // The focus moves at once, but the host is told only when kSelChangeDelayMs has passed:
        // not one millisecond before it, and by the time it is reached.
        fnd::Clock::advance(DigestTableView::kSelChangeDelayMs - 1);
        EXPECT_FALSE(posted.contains(vltest::FakeOutlineHost::kSelectionTold));
        fnd::Clock::advance(1);
        EXPECT_TRUE(posted.contains(vltest::FakeOutlineHost::kSelectionTold)) << "told 0.4 s after the key";
    }

    // Page up that lands on the focus row acts as up: one row above it.
    table->setFrame(QRectF(0, 0, 500, 200));
    table->layoutIfNeeded();
    const QRectF third = table->rectForRowAtIndexPath(pathOf(table->infoLst().value(2)->note->noteid()));
    // The offset set below is third.top() + 180 and the view is 200 high. If the third row began
    // at 400, the view would cover 580 to 780, so the content must be taller than 780 for that
    // offset to lie within it.
    ASSERT_GT(table->contentSize().height(), third.top() + 180 + 200) << "room to scroll";
    table->setContentOffset(QPointF(0, third.top() + 180), false);
    table->layoutIfNeeded();
    focus(table->infoLst().value(2)->note->noteid());
    // The third row has the focus and the expected result is the second one. Selecting the row the
    // page lands on would leave the focus where it was and the key would seem dead.
    table->keyDown(ui::KeyCommand::kInputLeftArrow, 0);
    EXPECT_EQ(focusId(), second);
    table->setFrame(QRectF(0, 0, 500, 900));
    table->layoutIfNeeded();

    // Shift+Down outside multi-selection enters it and selects the range.
    table->setEditing(false, false);
    focus(first);
    // The first press enters multi-selection and takes the first and second rows, the next one
    // extends the range to the third: two presses, three selected rows.
    table->keyDown(ui::KeyCommand::kInputDownArrow, kShift);
    table->keyDown(ui::KeyCommand::kInputDownArrow, kShift);
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(selectedIds(), (QStringList { first, second, table->infoLst().value(2)->note->noteid() }));
}

// Fold and indent are each run there and back, so a command that works in one direction only is
// caught.
TEST_F(OutlineKeysTest, FoldIndentAndSortKeysChangeTheStoreAndNothingWithoutTheirTarget)
{
    focus("p1");
    table->keyDown("ToggleExpand", 0);
    EXPECT_TRUE(tool()->getNoteFromId("p1")->mindclose()) << "folded";
    // getNoteFromId answers from the model, so the record on disk is read as well to show that the
    // fold was saved.
    EXPECT_EQ(store::recordCast<CvBookNote>(noteOnDisk("p1"))->mindclose(), true) << "and stored";
    table->keyDown("ToggleExpand", 0);
    EXPECT_FALSE(tool()->getNoteFromId("p1")->mindclose());

    focus("c2");
    table->keyDown("EditOutlineIncLevel", 0);
    // mindlinks is a list of ids joined by '|'. It is split before the search so that only a whole
    // id matches; a plain text search for c2 would also find it inside an id such as c21.
    EXPECT_TRUE(tool()->getNoteFromId("c1")->mindlinks().split('|').contains("c2")) << "c2 under c1";
    table->keyDown("EditOutlineDecLevel", 0);
    EXPECT_FALSE(tool()->getNoteFromId("c1")->mindlinks().split('|').contains("c2"));

    // Without a notebook the sorts and the fold do nothing.
    table->setSelIndexPath(std::nullopt);
    // Kept as the whole string, so a change in the order of the roots shows as well as a lost or
    // added one.
    const QString roots = tool()->getTopicFromId("T1")->mindlinks();
    table->keyDown("ToggleExpand", 0);
    // The notebook is taken away before the sort key is sent. T1 itself still exists in the store,
    // so its roots can be compared to show that the sort did not reach it.
    table->setCurrTopic(QString());
    table->keyDown("SortOutlinePage", 0);
    EXPECT_EQ(tool()->getTopicFromId("T1")->mindlinks(), roots);
}
