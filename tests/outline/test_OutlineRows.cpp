// The outline's row build over the fixture store: which notes become rows (filter grammar, focus,
// hidden, review words), the tree repair and what it stores, the tree order, the sorted modes with
// their sections, levels, and bad input.
#include "OutlineFixture.h"

#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <vector>

using namespace outlinetest;

namespace {

// Every test here starts from the same filled store, builds a table with outline(), and reads back
// either the rows or what the build wrote to disk. Setters such as setSearchText and setSortType
// come before initTemplate, which makes the first build; a later change to them is followed by
// loadBookNotes.
class OutlineRowsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
    }
    // Makes a fresh table for each filter, so no rows or search text carry over from one case to
    // the next. It collects through all(), which also holds rows under folded notes: d3 is in the
    // first expected list although c3 is folded.
    QStringList build(const QString &filter, int sortType = 0)
    {
        auto table = outline();
        table->setSearchText(filter);
        table->setSortType(sortType);
        table->initTemplate();
        QStringList ids = all(*table);
        // Sorting drops the tree order, so the filter cases check membership only. The expected
        // lists must therefore be written in plain string order, as in "g1", "low", "na".
        ids.sort();
        return ids;
    }
};

} // namespace

TEST_F(OutlineRowsTest, TheFilterGrammar)
{
    // The ids must be in sorted order, because build() returns them sorted and the two lists are
    // compared position by position.
    struct Case
    {
        const char *why;
        QString filter;
        QStringList ids;
    };
    // The first case is the baseline of 17 rows that the other filters cut down. The note c2
    // carries the special characters, so a character wrongly read as a wildcard would bring
    // further ids into its cases.
    const Case cases[] = {
        { "hidden and merged notes and other notebooks never", "",
            { "b1", "c1", "c2", "c3", "d3", "e1", "e2", "g1", "low", "na", "nb", "p1", "p2", "q1", "top", "x",
                "y" } },
        { "two words must both match", "apple pie", { "p1" } },
        { "alternatives: either", "core|drawing", { "c1", "c3" } },
        { "a double quote reads as an apostrophe", "it\"s", { "c2" } },
        { "the 32-character form of book 1's id", "###BOOK1", { "b1" } },
        { "a book that does not exist matches nothing", "###BOOK9", {} },
        { "a colour digit", "###COLOR3", { "p1", "q1" } },
        { "ten characters: plain text", "###COLOR10", {} },
        { "flashcards only: two parts (a title and an excerpt, or children)", "#QA#", { "p1", "p2", "q1" } },
        { "due by the end of today", "#OnlyDue#", { "c1", "q1" } },
        { "any pending review", "#OnlyQueue#", { "c1", "c3", "q1" } },
        { "a percent sign is literal", "50%", { "c2" } },
        { "a lone percent sign is no wildcard", "%", { "c2" } },
        { "an underscore is literal", "a_b", { "c2" } },
        { "a lone underscore", "_", { "c2" } },
        { "a backslash is literal", "back\\", { "c2" } },
        { "an asterisk is literal", "x*y", { "c2" } },
        { "an apostrophe", "'", { "c2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(build(c.filter), c.ids) << c.filter.toStdString();
    }
    // The 17 rows of the unfiltered case less b1 leave 16. Only the count is compared here.
    EXPECT_EQ(build("###BOOK0").size(), 16) << "book 0: every note but the one on book 1";
}

// The fixture lists c1 under both p1 and p2, and lets x and y list each other. A build without
// filter text must settle each note on one parent and save that choice, so the checks read the
// rows first and the disk afterwards.
TEST_F(OutlineRowsTest, RepairWithoutFilterTextIsStored)
{
    auto table = outline();
    table->initTemplate();
    // c1 shows once, under the newer parent p1.
    EXPECT_EQ(table->noteMap().value("c1")->parentNote.lock(), table->noteMap().value("p1"));
    // Two parents naming c1 could produce two rows; the repair has to leave one.
    EXPECT_EQ(all(*table).count("c1"), 1);
    // The other parent's list lost it, and it is dated now, on disk.
    const auto p2 = noteOnDisk("p2");
    // The record is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->value("mindlinks").toString(), "c3");
    EXPECT_EQ(p2->value("note_date").toDateTime(), kNow);
    // Of two notes listing each other the newer keeps the other.
    EXPECT_EQ(table->noteMap().value("y")->parentNote.lock(), table->noteMap().value("x"));
    // The surviving link is the one from x to y, so y's own list, which named x, is emptied.
    EXPECT_EQ(noteOnDisk("y")->value("mindlinks").toString(), "");
    // Ids without rows stay in the lists.
    EXPECT_EQ(noteOnDisk("p1")->value("mindlinks").toString(), "c1|c2|ghost|h1|m1");
}

// The same store as in the repair test, built with a filter. There p2's list "c1|c3" is cut to
// "c3"; here it has to stay whole. What a filtered build does write is the fold state: d3 matches
// under the folded c3, so c3 is opened and saved as open.
TEST_F(OutlineRowsTest, WithFilterTextNothingIsRewrittenAndMatchesAreShown)
{
    auto table = outline();
    table->setSearchText("pear");
    table->initTemplate();
    EXPECT_EQ(noteOnDisk("p2")->value("mindlinks").toString(), "c1|c3") << "no repair is written";
    EXPECT_TRUE(shown(*table).contains("d3")) << "a match under a folded note shows";
    EXPECT_FALSE(noteOnDisk("c3")->value("mindclose").toBool())
        << "and the note above it is expanded on disk";
}

// Checks one build from several sides: the order of all rows, the shown rows, the single section,
// the depths and the first excerpt of a subtree. The order mixes two sources, the book position
// for roots the root list does not name and the stored lists for the rest.
TEST_F(OutlineRowsTest, TreeOrder)
{
    auto table = outline();
    table->initTemplate();
    // Unlisted roots first in book order (page 1; page 7 under a point apart by highlight date;
    // page 8; EPUB by the third part; page 12 top to bottom; book B), then the root list p2, p1;
    // children in their parent's list order. The folded c3 hides d3.
    const QStringList expected { "q1", "nb", "na", "x", "y", "e2", "e1", "top", "low", "b1", "p2", "c3", "d3",
        "p1", "c1", "c2", "g1" };
    EXPECT_EQ(all(*table), expected);
    // Only d3 separates the two lists, so 17 rows in all leave 16 shown.
    QStringList visible = expected;
    visible.removeAll("d3");
    EXPECT_EQ(shown(*table), visible);
    ASSERT_EQ(table->sectionLst().size(), 1);
    // The section counts shown rows, 16 here, and not the 17 that all() returns.
    EXPECT_EQ(table->sectionLst().first().count, visible.size());
    EXPECT_EQ(table->sectionLst().first().topicid, "T1");
    // The depth follows the chain of parents: p2 is 0, c3 is 1 and d3 is 2, although d3 has no
    // visible row.
    EXPECT_EQ(table->getNoteLevel("d3"), 2) << "a row under a folded note still has its depth";
    EXPECT_EQ(table->getNoteLevel("g1"), 2);
    // The hidden h1 stands in p1's list but got no row, and -1 tells that apart from the depth 0
    // of a root.
    EXPECT_EQ(table->getNoteLevel("h1"), -1) << "not fetched";
    EXPECT_EQ(table->noteMap().value("p1")->minInfo.lock(), table->noteMap().value("g1"))
        << "the subtree's first excerpt in the books";
}

// With p1 in focus the outline holds what lies below it and not p1 itself. Depths are counted from
// the focus, so c2, which is at 1 in the whole tree, comes out at 0.
TEST_F(OutlineRowsTest, AFocusNotesChildrenAreTheRoots)
{
    auto t1 = tool()->getTopicFromId("T1");
    t1->setOptions({ { "FocusNoteId", "p1" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline();
    table->initTemplate();
    EXPECT_EQ(all(*table), QStringList({ "c1", "c2", "g1" }));
    EXPECT_EQ(table->getNoteLevel("c2"), 0);

    // The option changes on the topic object without a save, and the same table is loaded again,
    // so the focus has to be read anew at each load. All 17 rows come back.
    t1->setOptions({ { "FocusNoteId", "nope" } });
    table->loadBookNotes(nullptr);
    EXPECT_EQ(all(*table).size(), 17) << "an unknown focus restricts nothing";
}

// Four notes on three days give three sections, newest day first. March 2 has no note and gets no
// section, so sections come from the rows and not from the calendar.
TEST_F(OutlineRowsTest, SortedByDateInDaySections)
{
    const QDateTime day(QDate(2025, 3, 1), QTime(12, 0));
    note("d1", 0, { { "topicid", "T3" }, { "note_date", day.addDays(3) } });
    // One minute before d1 on the same day: it has to share d1's section and still come after it.
    note("d2", 0, { { "topicid", "T3" }, { "note_date", day.addDays(3).addSecs(-60) } });
    // The id d3 already belongs to a note of the fixture, hence the longer one.
    note("d3x", 0, { { "topicid", "T3" }, { "note_date", day.addDays(2) } });
    note("d4", 0, { { "topicid", "T3" }, { "note_date", day } });
    topic("T3");
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T3");
    table->setSortType(1);
    table->initTemplate();
    EXPECT_EQ(shown(*table), QStringList({ "d1", "d2", "d3x", "d4" }));
    // The loop below indexes three sections, so the count has to hold first.
    ASSERT_EQ(table->sectionLst().size(), 3);
    const QStringList days { "2025 Mar 4", "2025 Mar 3", "2025 Mar 1" };
    const QList<int> counts { 2, 1, 1 };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table->sectionLst()[i].modifiedDate, days[i]);
        EXPECT_EQ(table->sectionLst()[i].count, counts[i]);
    }
    // The sorted modes are flat, so each row is a root.
    EXPECT_EQ(table->getNoteLevel("d2"), 0);
    EXPECT_EQ(table->heightForHeaderInSection(table.get(), 0), 40);
}

// Sort type 1 takes its key from the user defaults, where the value 1 selects the title. Sorting
// by title mixes the notebooks, and a new section begins wherever the notebook differs from that
// of the row before.
TEST_F(OutlineRowsTest, SortedByTitleOverAllNotebooksStartsASectionPerNotebookChange)
{
    fnd::UserDefaults::standardUserDefaults().setInteger(1, DigestTableView::kCurrentNoteSortKey);
    auto table = outline(QString());
    table->setSortType(1);
    table->initTemplate();
    // Titles ascending over T1 and T2: "Apple in T2" (T2) before "Apple pie" (T1), "Banana" (T2)...
    QStringList topics;
    // The notebook ids in section order, repeats kept, since the repeats are what is being
    // checked.
    for (const auto &section : table->sectionLst())
        topics.append(section.topicid);
    const qsizetype apple = shown(*table).indexOf("t2a");
    // indexOf gives -1 for a missing row, and the next line would then look at row 0 instead of
    // the row after t2a.
    ASSERT_GE(apple, 0);
    EXPECT_EQ(shown(*table).at(apple + 1), "p1");
    // The titles Apple in T2, Apple pie and Banana run T2, T1, T2, which already gives T2 two
    // sections.
    EXPECT_GE(topics.count("T2"), 2) << "one notebook can head several sections";
    // Neighbouring sections have to differ, otherwise one run of rows from a notebook would have
    // been split in two.
    for (qsizetype i = 1; i < topics.size(); ++i)
        EXPECT_NE(topics[i], topics[i - 1]);
    // The defaults are shared by the whole process, and the tests that sort by date rely on this
    // key being unset.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestTableView::kCurrentNoteSortKey);
}

// Sort type 2 orders by review time. The tree has q1 well before c1, so finding c1 first shows
// that the order comes from the mode and not from the outline.
TEST_F(OutlineRowsTest, DueModeComesLatestReviewFirst)
{
    auto table = outline();
    table->setSortType(2);
    // Two tokens narrow each other: #OnlyDue# alone gives c1 and q1, #QA# alone gives p1, p2 and
    // q1, and only q1 is in both. The leading space must not matter.
    table->setSearchText(" #OnlyDue# #QA#");
    table->initTemplate();
    EXPECT_EQ(shown(*table), QStringList({ "q1" }));
    table->setSearchText(" #OnlyDue#");
    table->loadBookNotes(nullptr);
    EXPECT_EQ(shown(*table), QStringList({ "c1", "q1" })) << "c1 due an hour ago, q1 two hours ago";
    EXPECT_FALSE(table->sectionLst().first().modifiedDate.isEmpty());
}

// 300 new notes on top of the fixture's own exceed the limit, so the result is cut to exactly 300.
// The limit belongs to the list over all notebooks; a single notebook shows 10000 rows in a later
// test.
TEST_F(OutlineRowsTest, TheListOverAllNotebooksStopsAt300)
{
    topic("T4");
    for (int i = 0; i < 300; ++i)
        note(QStringLiteral("many%1").arg(i), 100 + i, { { "topicid", "T4" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline(QString());
    table->setSortType(1);
    table->initTemplate();
    EXPECT_EQ(table->infoLst().size(), 300);
}

// Three kinds of input without rows: a notebook that has no notes, an id with no notebook behind
// it, and a load that is asked to clear. The list of sections still holds one entry in the empty
// and the cleared case, so callers may read the first section.
TEST_F(OutlineRowsTest, BadInput)
{
    topic("T5");
    ASSERT_TRUE(tool()->savedb());
    auto empty = outline("T5");
    empty->initTemplate();
    ASSERT_EQ(empty->sectionLst().size(), 1) << "an empty notebook: one empty section";
    EXPECT_EQ(empty->sectionLst().first().count, 0);
    EXPECT_EQ(empty->viewForHeaderInSection(empty.get(), 0), nullptr);
    // The sorted modes build their sections from rows, so the empty case is checked again in that
    // mode.
    empty->setSortType(1);
    empty->loadBookNotes(nullptr);
    EXPECT_EQ(empty->sectionLst().size(), 1);
    EXPECT_EQ(empty->viewForHeaderInSection(empty.get(), 0), nullptr) << "no header view without rows";

    // In T1 the same filter selects 16 notes by book. Here it is taken as plain text, which
    // matches nothing.
    auto unknown = outline("T9");
    unknown->setSearchText("###BOOK0");
    unknown->initTemplate();
    EXPECT_TRUE(unknown->infoLst().isEmpty()) << "an unknown notebook: \"###BOOK0\" is searched as text";

    auto cleared = outline();
    cleared->initTemplate();
    // The second argument empties the table, although T1 has rows that the build just above had
    // loaded.
    cleared->loadBookNotes(nullptr, true);
    EXPECT_TRUE(cleared->infoLst().isEmpty());
    EXPECT_EQ(cleared->sectionLst().size(), 1);
}

// Two stored records share the id "dup". The first build still maps the older one, and a refresh
// is announced with a delay; after the next load only the newer one has a row.
TEST_F(OutlineRowsTest, TwoRecordsOfOneNoteLeaveTheNewestAndRefreshLater)
{
    note("dup", 30, { { "notetitle", "older" } });
    note("dup", 31, { { "notetitle", "newer" } });
    ASSERT_TRUE(tool()->savedb());
    int refreshes = 0;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &) { ++refreshes; });
    auto table = outline();
    table->initTemplate();
    EXPECT_EQ(table->noteMap().value("dup")->note->notetitle(), "older")
        << "the later fetched record wins the map";
    EXPECT_EQ(refreshes, 0);
    // The clock is moved by hand, so the two sides of the 200 ms limit are tested exactly: nothing
    // at 199, one refresh at 200.
    fnd::Clock::advance(199);
    EXPECT_EQ(refreshes, 0);
    fnd::Clock::advance(1);
    EXPECT_EQ(refreshes, 1) << "every view reloads 0.2 s later";
    // The handler holds a reference to the local counter, so it must be gone before the function
    // ends.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    table->loadBookNotes(nullptr);
    // Titles are gathered in a list so that a second row for the same id would show up as a second
    // entry.
    QStringList titles;
    for (const auto &row : table->infoLstBack())
        if (row->note->noteid() == "dup")
            titles.append(row->note->notetitle());
    EXPECT_EQ(titles, QStringList({ "newer" }));
}

// A stress case for the position order. Within a point the highlight date decides, beyond it the
// position, and such a rule need not be consistent along a chain: r0 at 500 and r3 at 499.1 are
// compared by date, r0 and r4 at 498.8 by position. The sort has to end and lose no row; the order
// itself is not checked.
TEST_F(OutlineRowsTest, TenThousandRowsUnderAPointApartWithCrossingDates)
{
    topic("T6");
    for (int i = 0; i < 10000; ++i) {
        // The heights step down by 0.3 from 500 to 201.2 and start over every 997 rows. As 7919
        // shares no factor with 10000, the highlight dates are all different and jump about: r1 is
        // 7919 seconds back, r2 only 5838.
        note(QStringLiteral("r%1").arg(i), 0,
            { { "topicid", "T6" }, { "startpage", 4 },
                { "startpos", QStringLiteral("10,%1").arg(500 - 0.3 * (i % 997)) },
                { "note_date", kNow.addSecs(-i) },
                { "highlight_date", kNow.addSecs(-((i * 7919) % 10000)) } });
    }
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T6");
    table->initTemplate();
    EXPECT_EQ(table->infoLst().size(), 10000);
}

// Roots that no root list names are ordered by page and then by position, with page 0 ahead of
// page 3.
TEST_F(OutlineRowsTest, EpubComponentsAndTheIdRuleOrderUnlistedRoots)
{
    topic("T8");
    // EPUB paths without a third part: "[n]|m" read as numbers, first n then m.
    note("ep12", 1, { { "topicid", "T8" }, { "startpage", 3 }, { "startpos", "/4/2[3]|12" } });
    note("ep5", 2, { { "topicid", "T8" }, { "startpage", 3 }, { "startpos", "/4/2[3]|5" } });
    note("ep10", 3, { { "topicid", "T8" }, { "startpage", 3 }, { "startpos", "/4/2[10]|1" } });
    note("ep9", 4, { { "topicid", "T8" }, { "startpage", 3 }, { "startpos", "/4/2[9]|1" } });
    // Page 0 (no page): the larger id first, whatever the positions.
    note("za", 5, { { "topicid", "T8" }, { "startpage", 0 }, { "startpos", "1,900" } });
    note("zb", 6, { { "topicid", "T8" }, { "startpage", 0 }, { "startpos", "1,100" } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T8");
    table->initTemplate();
    // Read as numbers, the pairs are 3 and 5, 3 and 12, 9 and 1, 10 and 1. Read as text, "12"
    // would come before "5" and "[10]" before "[3]".
    EXPECT_EQ(all(*table), QStringList({ "zb", "za", "ep5", "ep12", "ep9", "ep10" }));
}

// Both orders are tried, because a build with a fixed order of its own would pass one of them.
TEST_F(OutlineRowsTest, NotebooksShownTogetherKeepThePanesOrder)
{
    for (const QStringList &order : { QStringList { "T2", "T1" }, QStringList { "T1", "T2" } }) {
        SCOPED_TRACE(qPrintable(order.join(",")));
        host.topics = order;
        auto table = outline(QString());
        table->initTemplate();
        // Collapses neighbouring rows of one notebook to a single entry. Rows that were mixed
        // would give something like T2, T1, T2 and fail the comparison.
        QStringList runs;
        for (const auto &row : table->infoLst())
            if (runs.isEmpty() || runs.last() != row->note->topicid())
                runs.append(row->note->topicid());
        EXPECT_EQ(runs, order) << "each notebook's rows together, in the pane's order";
    }
}

// Each load reports to the pane whether the mind map should take over the selection. That needs
// both the mixed mode and a note passed to the load; with hidden notes on show there is no report
// at all.
TEST_F(OutlineRowsTest, TheMindMapFollowsTheSelectionOnlyBesideTheOutline)
{
    struct Case
    {
        const char *why;
        bool mixMode;
        bool withNote;
        bool hidden;
        std::vector<bool> expected; // what the pane was told, in turn: whether the map takes it
    };
    const Case cases[] = {
        { "beside the outline, a note given: the map copies", true, true, false, { true } },
        { "beside the outline, no note: the map keeps its own", true, false, false, { false } },
        { "alone, a note given: the map keeps its own", false, true, false, { false } },
        { "hidden notes: nothing is told", true, true, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        host.mixMode = c.mixMode;
        auto table = outline();
        table->setShowHidden(c.hidden);
        table->initTemplate();
        // Forgets whatever the first build reported, so that only the reload below is measured.
        host.selectionChanges.clear();
        table->loadBookNotes(c.withNote ? tool()->getNoteFromId("c1") : nullptr);
        // Compared as a standard vector: Qt's own comparison of two empty lists hands memcmp a
        // null pointer, which the undefined-behaviour checker stops on.
        EXPECT_EQ(std::vector<bool>(host.selectionChanges.begin(), host.selectionChanges.end()), c.expected);
    }
}
