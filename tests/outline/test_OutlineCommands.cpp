// The outline's commands on its selection over the fixture store: what the file holds after each
// command (notes gone, child lists, root list, merges, hidden and folded marks) and after one undo,
// the delete confirmation and the answers that keep every note.
#include "OutlineFixture.h"

#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Window.h"
#include "support/FakeNoteEditability.h"

#include <QCoreApplication>

#include <functional>

using namespace outlinetest;

namespace {

// The alert's texts as the English table gives them.
class AlertTexts : public QTranslator
{
public:
    // Answers one key in one context. For anything else the null string makes Qt go on to the next
    // translator and finally to the source text. The %d stays in the text for the caller to fill
    // in.
    QString translate(const char *context, const char *key, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("Localizable"))
            return {};
        if (QLatin1String(key) == QLatin1String("DeleteNoteTreeWarning"))
            return QStringLiteral("%d notes will be deleted.");
        return {};
    }
    // A QTranslator with no file loaded counts as empty, and installing an empty one announces no
    // language change. This one keeps its text in code, so it must say otherwise.
    bool isEmpty() const override { return false; }
};

enum class Answer { NoAlert, Confirm, Escape, Close };

// A stored state as sorted "key=value" lines, so a failure shows what differs.
QStringList lines(const QHash<QString, QString> &state)
{
    QStringList out;
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        out.append(it.key() + "=" + it.value());
    // QHash has no fixed order; sorting makes two equal states give equal lists and keeps failure
    // messages stable.
    out.sort();
    return out;
}

// What `now` holds that `want` does not ("+") and the reverse ("-"); empty when they agree.
std::string difference(const QHash<QString, QString> &now, const QHash<QString, QString> &want)
{
    // A field whose value changed shows up twice, once with its new value and once with the old,
    // for example +p1.links=c1 and -p1.links=c1|c2.
    QStringList out;
    const QStringList a = lines(now), b = lines(want);
    for (const QString &l : a)
        if (!b.contains(l))
            out.append("+" + l);
    for (const QString &l : b)
        if (!a.contains(l))
            out.append("-" + l);
    return out.join(' ').toStdString();
}

class OutlineCommandsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        // The store is filled before the outline is made. Tests still call initTemplate
        // themselves, so that they can first change the store or the sort type.
        fill();
        // Gives a created group note a known id that the expected states can name. The source
        // repeats itself, so a test should create no more than one note.
        fnd::Uuid::setGeneratorForTesting([] { return QStringLiteral("NEW"); });
        QCoreApplication::installTranslator(&texts);
        // The table sits in a window because the Escape answer sends its key press through the
        // window, not straight to the alert.
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 900));
        table = outline();
        table->setCurrBook(kBookA);
        window->addSubview(table);
    }
    void TearDown() override
    {
        // An alert can still be up if a test stopped early. Index -1 is the one the Close answer
        // uses, which deletes nothing.
        if (table->deleteAlert() && table->deleteAlert()->isVisible())
            table->deleteAlert()->dismissWithButtonIndex(-1);
        table.reset();
        window.reset();
        // The translator and the id source are set for the whole process, so both are taken back
        // before the next test runs.
        QCoreApplication::removeTranslator(&texts);
        fnd::Uuid::setGeneratorForTesting({});
        OutlineTest::TearDown();
    }

    // What the file holds of every note ("id": "here"; its non-empty fields as "id.field") and the
    // root list ("T1.roots").
    QHash<QString, QString> stored()
    {
        QHash<QString, QString> out;
        const auto context = reopened();
        for (const auto &note : context->fetchObjects(store::FetchRequest(QStringLiteral("BookNote")))) {
            const QString id = note->value("noteid").toString();
            out.insert(id, "here");
            // Empty values get no key at all. A cleared field therefore looks the same as one
            // never set, which is why an expected change to an empty string removes the key.
            const auto put = [&](const char *field, const QString &value) {
                if (!value.isEmpty())
                    out.insert(id + "." + field, value);
            };
            put("links", note->value("mindlinks").toString());
            put("group", note->value("groupnoteid").toString());
            put("title", note->value("notetitle").toString());
            // A note counts as hidden when its zindex is negative; the number itself is not
            // compared.
            put("hidden", note->value("zindex").toInt() < 0 ? "yes" : "");
            put("closed", note->value("mindclose").toBool() ? "yes" : "");
        }
        // Written even when the list is empty, unlike the fields of the notes.
        out.insert("T1.roots", topicOnDisk("T1")->value("mindlinks").toString());
        return out;
    }
    // Selects rows in editing mode, as the multi commands expect. The ids must have a row at the
    // moment, so a child under a folded note cannot be picked. A failed assertion leaves this
    // helper but not the test that called it.
    void select(const QStringList &ids)
    {
        table->setEditing(true, false);
        for (const QString &id : ids) {
            const int row = rowOf(id);
            ASSERT_GE(row, 0) << id.toStdString();
            table->selectRowAtIndexPath(ui::IndexPath { 0, row }, false, ui::TableView::ScrollPosition::None);
        }
    }
    // Looks through the rows the table shows now, not the store. The result is -1 for a note
    // without a row, which the merge test relies on; row numbers must be looked up again after a
    // command changes the list.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        }
        return -1;
    }
    void answer(Answer a)
    {
        // The alert may be null when nothing was ever asked, or an old one that is no longer
        // visible; both count as no alert.
        const auto &alert = table->deleteAlert();
        switch (a) {
        case Answer::NoAlert:
            EXPECT_FALSE(alert && alert->isVisible()) << "asked nothing";
            return;
        case Answer::Confirm:
            ASSERT_TRUE(alert && alert->isVisible());
            // Button 0 is the one that carries out the delete.
            alert->dismissWithButtonIndex(0);
            return;
        case Answer::Escape:
            ASSERT_TRUE(alert && alert->isVisible());
            // Goes through the window's key handling, so this also proves that an open alert
            // receives the Escape key.
            window->sendKeyPress(ui::KeyCommand::kInputEscape, 0, false, 0);
            EXPECT_FALSE(alert->isVisible());
            return;
        case Answer::Close:
            ASSERT_TRUE(alert && alert->isVisible());
            // Index -1 stands for no button: the alert closes without a choice having been made.
            alert->dismissWithButtonIndex(-1);
            return;
        }
    }

    AlertTexts texts;
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
};

using T = DigestTableView;

// One row of the command table: what to prepare and select, the command to run, how to answer the
// alert, and how the stored state must differ afterwards. Changes list the differences alone;
// whatever is not named there must stay as it was.
struct CommandCase
{
    // Becomes part of the test's name, so it may hold letters and digits but no spaces or
    // punctuation.
    const char *name;
    // Before the build: store changes of the case (authors, a discussion notebook).
    std::function<void(CvModelTool &, vltest::FakeOutlineHost &)> prepare;
    QStringList selection; // multi-selection rows; empty: none
    std::function<void(T &)> command;
    Answer answer;
    QString message; // the confirmation's text when it asks
    // Changes in the file: a key with "" is gone; "id" -> "gone" for a deleted note.
    QHash<QString, QString> changes;
};

// Lets GoogleTest show a case by its name instead of dumping the bytes of the struct. It has to be
// in the same namespace as the struct to be found.
void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.name;
}

// The root list the fixture stores for T1, in order; the expected lists below are edits of it. The
// id gone at its end is plain list content: the marker of the same spelling counts only when it is
// the entire value of a change.
const QString kRoots = QStringLiteral("q1|nb|na|x|e2|e1|top|low|b1|p2|p1|gone");

const std::vector<CommandCase> &commandCases()
{
    // Most expectations follow from a few lists. p1 holds c1|c2|ghost|h1|m1, and g1 is the child
    // of c2, so deleting the open c2 leaves c1|g1|ghost|h1|m1. c3 is folded over d3, so deleting
    // it counts 2 notes, and selecting e1 as well makes 3. When p2 and c3 are selected together,
    // c3 lies below p2, so grouping moves p2 alone, while merging takes both.
    static const std::vector<CommandCase> cases {
        { "DeletingAnOpenNotePutsItsChildrenInItsPlace", {}, {}, [](T &t) { t.deleteLine("c2"); },
            Answer::NoAlert, {}, { { "c2", "gone" }, { "p1.links", "c1|g1|ghost|h1|m1" } } },
        { "AFoldedNoteGoesWithItsSubtreeAfterConfirming", {}, {}, [](T &t) { t.deleteLine("c3"); },
            Answer::Confirm, "2 notes will be deleted.",
            { { "c3", "gone" }, { "d3", "gone" }, { "p2.links", "" } } },
        { "EscapeKeepsTheFoldedNote", {}, {}, [](T &t) { t.deleteLine("c3"); }, Answer::Escape,
            "2 notes will be deleted.", {} },
        { "ClosingTheAlertKeepsTheFoldedNote", {}, {}, [](T &t) { t.deleteLine("c3"); }, Answer::Close,
            "2 notes will be deleted.", {} },
        { "TheDeleteKeyCountsFoldedNotesWithTheirSubtrees", {}, { "c3", "e1" }, [](T &t) { t.multiDelete(); },
            Answer::Confirm, "3 notes will be deleted.",
            // The root list keeps the deleted root's id, as it keeps any id without a note.
            { { "c3", "gone" }, { "d3", "gone" }, { "e1", "gone" }, { "p2.links", "" } } },
        { "DeleteCardOnOneFoldedNoteAsksNothingAndKeepsItsChild", {}, { "c3" },
            [](T &t) { t.deleteMultiCard(); }, Answer::NoAlert, {},
            { { "c3", "gone" }, { "p2.links", "d3" } } },
        { "InADiscussionNotebookOnlyTheUsersNotesGo",
            [](CvModelTool &tool, vltest::FakeOutlineHost &host) {
                // The forum id, the reader topic and the cloud user together set up the discussion
                // notebook. c3 belongs to the user and d3 to someone else: the alert still counts
                // 2 notes, but just c3 is deleted and d3 moves to the front of the root list.
                tool.getTopicFromId("T1")->setValue("forumid", "forum");
                tool.getNoteFromId("c3")->setAuthor("me");
                tool.getNoteFromId("d3")->setAuthor("other");
                host.readerTopic = "T1";
                host.cloudUser = "me";
            },
            {}, [](T &t) { t.deleteLine("c3"); }, Answer::Confirm, "2 notes will be deleted.",
            // The other member's note stays, a root now.
            { { "c3", "gone" }, { "p2.links", "" }, { "T1.roots", "d3|" + kRoots } } },
        { "HidingTakesTheSubtreesOfTheTopNotes", {}, { "p2", "c3" }, [](T &t) { t.multiHide(); },
            Answer::NoAlert, {}, { { "p2.hidden", "yes" }, { "c3.hidden", "yes" }, { "d3.hidden", "yes" } } },
        { "FoldingTheSelectionFoldsEveryNoteWithChildrenBelowIt", {}, { "p1", "c2" },
            [](T &t) { t.multiExpandOrCollapse(false); }, Answer::NoAlert, {},
            { { "p1.closed", "yes" }, { "c2.closed", "yes" } } },
        { "OpeningEverythingClearsEveryFold", {}, {}, [](T &t) { t.expandOrCollapseAll(true); },
            Answer::NoAlert, {}, { { "c3.closed", "" } } },
        { "GroupingMovesOnlyTheTopNotesUnderGroup", {}, { "p2", "c3" }, [](T &t) { t.multiGroup(false); },
            Answer::NoAlert, {},
            { { "NEW", "here" }, { "NEW.title", "Group" }, { "NEW.links", "p2" },
                { "T1.roots", "q1|nb|na|x|e2|e1|top|low|b1|NEW|p1|gone" } } },
        { "GroupedRootsTakeTheFirstRootsPlace", {}, { "e2", "e1" }, [](T &t) { t.multiGroup(false); },
            Answer::NoAlert, {},
            { { "NEW", "here" }, { "NEW.title", "Group" }, { "NEW.links", "e2|e1" },
                { "T1.roots", "q1|nb|na|x|NEW|top|low|b1|p2|p1|gone" } } },
        { "GroupedChildrenTakeTheFirstChildsPlace", {}, { "c1", "c2" }, [](T &t) { t.multiGroup(false); },
            Answer::NoAlert, {},
            { { "NEW", "here" }, { "NEW.title", "Group" }, { "NEW.links", "c1|c2" },
                { "p1.links", "NEW|ghost|h1|m1" } } },
        { "MergingTakesEverySelectedNoteAtAnyDepth", {}, { "p2", "c3" }, [](T &t) { t.multiGroup(true); },
            Answer::NoAlert, {},
            // The leader takes over the members' titles and children.
            { { "NEW", "here" }, { "NEW.links", "d3" }, { "p2.group", "NEW" }, { "c3.group", "NEW" },
                { "p2.links", "" }, { "c3.links", "" }, { "p2.title", "" },
                { "T1.roots", "q1|nb|na|x|e2|e1|top|low|b1|NEW|p1|gone" } } },
    };
    return cases;
}

// TEST_P needs the parameter interface; the plain tests further down use the base fixture and so
// need no case.
class OutlineCommandTable : public OutlineCommandsTest, public ::testing::WithParamInterface<CommandCase>
{
};

} // namespace

TEST_P(OutlineCommandTable, StoresTheCommandAndOneUndoTakesItBack)
{
    const CommandCase &c = GetParam();
    // The preparation is saved before the outline is built and before the first snapshot, so its
    // own changes are part of the starting state and not taken for effects of the command.
    if (c.prepare) {
        c.prepare(*tool(), host);
        ASSERT_TRUE(tool()->savedb());
    }
    table->initTemplate();
    const QHash<QString, QString> before = stored();
    // The expected root lists are built from kRoots, so a changed fixture stops the test here
    // instead of giving misleading differences.
    ASSERT_EQ(before.value("T1.roots"), kRoots);
    if (!c.selection.isEmpty())
        select(c.selection);

    c.command(*table);
    if (c.answer != Answer::NoAlert) {
        // The message is read while the alert is still up; the answer comes afterwards.
        ASSERT_TRUE(table->deleteAlert());
        EXPECT_EQ(table->deleteAlert()->message(), c.message);
    }
    // Also called when no alert is expected, to check that none is showing.
    answer(c.answer);
    QHash<QString, QString> expected = before;
    for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it) {
        if (it.value() == QLatin1String("gone")) {
            // Drops the note's own key and its field keys. The dot in the prefix keeps c1 from
            // also matching an id such as c10. The loop walks the keys of the old state, so
            // removing from the expected one does not disturb it.
            for (const QString &k : before.keys()) {
                if (k == it.key() || k.startsWith(it.key() + "."))
                    expected.remove(k);
            }
        } else if (it.value().isEmpty()) {
            expected.remove(it.key());
        } else {
            expected.insert(it.key(), it.value());
        }
    }
    EXPECT_EQ(difference(stored(), expected), "");

    // A cancelled delete has made no step of its own, so an undo here would reach for something
    // done earlier.
    if (c.changes.isEmpty())
        return;
    // Called once on purpose: if a command were stored as several undo steps, part of its changes
    // would remain and show up as differences.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(difference(stored(), before), "") << "one undo step";
}

INSTANTIATE_TEST_SUITE_P(Commands, OutlineCommandTable, ::testing::ValuesIn(commandCases()),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

TEST_F(OutlineCommandsTest, MergingChildrenThenUnmergingGivesSeparateNotesBack)
{
    table->initTemplate();
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("p1") });
    ASSERT_TRUE(table->canMergeChildren());
    table->mergeChildren();
    // g1 is a child of c2, not of p1, yet it joins the same group: merging takes the whole
    // subtree, and the selected note p1 becomes the leader whose id the members store.
    for (const char *id : { "c1", "c2", "g1" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(noteOnDisk(id)->value("groupnoteid").toString(), "p1");
        EXPECT_EQ(rowOf(id), -1) << "merged notes show no row";
    }
    // The list has lost rows through the merge, so p1 is looked up and selected again before the
    // next command.
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("p1") });
    table->unmerge();
    // p1 is included to show that the former leader is left without a group id as well.
    for (const char *id : { "c1", "c2", "g1", "p1" }) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(noteOnDisk(id));
        EXPECT_EQ(noteOnDisk(id)->value("groupnoteid").toString(), QString());
    }
}

TEST_F(OutlineCommandsTest, MergeChildrenNeedsTheFirstChildRightBelow)
{
    table->initTemplate();
    struct Case
    {
        const char *why;
        QString row;
        bool can;
    };
    // The answer depends on the row right after the selected one, which must be deeper. Below p1
    // comes its child c1, so it can merge. Below c1 comes c2 at the same depth, c3 hides its child
    // d3, and the last row has nothing after it.
    const Case cases[] { { "first child below", "p1", true }, { "next row not deeper", "c1", false },
        { "folded: no child shown", "c3", false },
        { "last row", table->infoLst().last()->note->noteid(), false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        table->setSelIndexPath(ui::IndexPath { 0, rowOf(c.row) });
        EXPECT_EQ(table->canMergeChildren(), c.can);
    }
    table->setSelIndexPath(std::nullopt);
    EXPECT_FALSE(table->canMergeChildren()) << "nothing selected";
}

TEST_F(OutlineCommandsTest, FoldingInASortedListChangesNothing)
{
    // The sort type is set before the build so that the rows come out sorted from the start.
    table->setSortType(1);
    table->initTemplate();
    const QHash<QString, QString> before = stored();
    // In the unsorted list these commands do change the file: the table above has p1 closed by the
    // second one and the fold of c3 cleared by the third. Here the state must stay equal, c3's
    // fold included.
    table->expandOrCollapseNote(tool()->getNoteFromId("p1"));
    select({ "p1" });
    table->multiExpandOrCollapse(false);
    table->expandOrCollapseAll(true);
    EXPECT_EQ(stored(), before);
}

TEST_F(OutlineCommandsTest, AnEmptySelectionOpensNoGroupAndPostsNothing)
{
    table->initTemplate();
    const QHash<QString, QString> before = stored();
    int refreshes = 0;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &) { ++refreshes; });
    // Compared with its earlier value rather than with false, so the check holds whatever undo
    // steps the fixture has left.
    const bool couldUndo = CvUndoManager::sharedInstance()->canUndo();
    table->setEditing(true, false);
    for (const auto &command :
        std::initializer_list<std::function<void()>> { [&] { table->multiDelete(); },
            [&] { table->deleteMultiTree(); }, [&] { table->multiHide(); }, [&] { table->multiGroup(false); },
            [&] { table->multiGroup(true); }, [&] { table->multiExpandOrCollapse(true); },
            [&] { table->mergeChildren(); }, [&] { table->unmerge(); } })
        command();
    // Refreshes are posted on a later pass of the clock, not inside the command, so the count
    // means nothing until time has moved on.
    fnd::Clock::advance(10);
    // The handler refers to a local counter and must be gone before the test returns.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(CvUndoManager::sharedInstance()->canUndo(), couldUndo);
    EXPECT_EQ(stored(), before);
}

TEST_F(OutlineCommandsTest, ACommandRefreshesOnTheNextPassAndAGroupAnnouncesItsNoteLater)
{
    table->initTemplate();
    QStringList posted;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto refresh = center.addHandler(
        notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &) { posted.append("refresh"); });
    host.onSelectionChanged = [&] { posted.append("selection"); };
    select({ "e2", "e1" });
    table->multiHide();
    EXPECT_TRUE(posted.isEmpty()) << "not inside the command";
    // Advancing by zero runs what is already due, without letting any delayed work come closer.
    fnd::Clock::advance(0);
    EXPECT_EQ(posted, QStringList { "refresh" });

    posted.clear();
    // With editing off, multiGroup works on the single selected row, here q1, instead of a
    // multi-selection.
    table->setEditing(false, false);
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("q1") });
    table->multiGroup(false);
    EXPECT_TRUE(posted.contains("refresh")) << "the group posts at once";
    EXPECT_EQ(table->getFocusNote()->noteid(), "NEW") << "the new note is selected";
    // Starts an empty record, so a further refresh during the wait would fail the checks below as
    // surely as an early announcement.
    posted.clear();
    // Tests both sides of the delay: nothing after 399 ms, and the announcement at exactly 400 ms.
    fnd::Clock::advance(399);
    EXPECT_TRUE(posted.isEmpty());
    fnd::Clock::advance(1);
    EXPECT_EQ(posted, QStringList { "selection" }) << "announced 0.4 s later";
    center.removeObserverById(refresh);
    // Like the handler, this callback writes to a local list, so it is cleared before that list
    // goes away.
    host.onSelectionChanged = {};
}
