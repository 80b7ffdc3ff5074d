// The shelf's notes list: its review mode lists the due or queued cards of every notebook, its
// flashcards menu offers what the mode allows and hands the listed notes to the notebook pane, and
// Clear takes the listed cards out of review in one undo step.
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/QueryFixture.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"
#include "review/CvUIHomeNotesController.h"
#include "review/HomeNotesHost.h"
#include "review/ReviewNotifications.h"

#include <QDateTime>

using fnd::Clock;

namespace {

// The workspace's side: what each start was asked, as "kind: text | sorted notebook ids".
struct PaneStarts : HomeNotesHost
{
    // Sorting a copy of the ids makes the record independent of the order in which the list
    // gathers notebooks. A study of "cell" over T3 and T1 is recorded as "study: cell | T1 T3".
    void record(const char *kind, const QString &text, QStringList topicids)
    {
        topicids.sort();
        asked << QString::fromLatin1(kind) + QStringLiteral(": ") + text + QStringLiteral(" | ")
                + topicids.join(QLatin1Char(' '));
    }
    void studyInNotebookPane(const QString &text, const QStringList &topicids) override
    {
        record("study", text, topicids);
    }
    void reviewInNotebookPane(const QString &text, const QStringList &topicids) override
    {
        record("review", text, topicids);
    }
    void exportAnkiInNotebookPane(const QString &text, const QStringList &topicids, ui::View *) override
    {
        record("anki", text, topicids);
    }
    void copyToNotebook(const QRectF &, const QList<std::shared_ptr<CvBookNote>> &notes) override
    {
        copied = notes.size();
    }
    std::shared_ptr<ui::ViewController> hashtagSuggestions(const QStringList &tags) override
    {
        // Keeps the tags offered for the test to compare, and returns one fixed controller as the
        // popover's content.
        suggested = tags;
        return suggestions;
    }
    // Deliberately out of order and in mixed case, so a test can see the list filter and sort them
    // itself.
    QStringList libraryHashtags() const override { return { "#Zoology", "#definition", "#Cell" }; }
    int dueCount() const override { return due; }

    QStringList asked;
    QStringList suggested;
    std::shared_ptr<ui::ViewController> suggestions = std::make_shared<ui::ViewController>();
    qsizetype copied = 0;
    // The list reads this through dueCount(), so changing it shows nothing until the list asks
    // again.
    int due = 0;
};

// Fixture with a small library spread over two notebooks, a window and a recording host. Tests
// call show() first, because the helpers below read or drive `list`, which is null until then. The
// menu helpers open the real menu through editHashtags(), so what they read and run is what the
// list built at that moment.
class HomeNotes : public modeltest::QueryFixture
{
protected:
    static QDateTime local(int day, int hour) { return QDateTime(QDate(2025, 3, day), QTime(hour, 0)); }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }

    void SetUp() override
    {
        QueryFixture::SetUp();
        Clock::setNow(local(4, 10));
        // The list stores its mode and sort in the user defaults, which outlast a controller.
        // Without this removal, a test that ends in review mode would decide how the next one
        // starts.
        for (const QString &key : { CvUIHomeNotesController::kDueNotesModeKey,
                 CvUIHomeNotesController::kReviewSortKey, DigestTableView::kCurrentNoteSortKey })
            defaults().removeObjectForKey(key);
        // A second notebook holds "due2", so a list limited to T1 would fail the tests.
        topic("T3", kBookB, {});
        // Two cards due today, one queued for next week, one passage without a question due today.
        card("due1", "T1", "Mitosis?", local(4, 8));
        card("due2", "T3", "Meiosis?", local(3, 8));
        card("later", "T1", "Osmosis?", local(11, 8));
        note("plain", "T1", { { "highlight_text", "A passage" }, { "zindex", 0 } });
        // The row is as due as that of "due1". What sets "plain" apart is its missing title, which
        // keeps it out of the #QA# lists and out of the menu's due count.
        insert("Activity", row("plain", "T1", local(4, 8)));
        ASSERT_TRUE(EditCommit::save().isStored());
        window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 700));
    }
    // Takes things down from the top: the host link and the delayed calls, which are filed under
    // the list's address, go while the list still exists, then the list, the window and finally
    // the store. The check covers a test that ends before show().
    void TearDown() override
    {
        if (list) {
            list->setHost(nullptr);
            fnd::DelayedCalls::cancelAll(static_cast<const void *>(list.get()));
        }
        list.reset();
        window.reset();
        QueryFixture::TearDown();
    }
    // Builds a review row without a `visited` value, which pending() counts as still in review.
    static QVariantMap row(const QString &noteid, const QString &topicid, const QDateTime &time)
    {
        return { { "action", "SpacedRepetition" }, { "noteid", noteid }, { "topicid", topicid },
            { "time", time } };
    }
    void card(const QString &id, const QString &topicid, const QString &title, const QDateTime &due)
    {
        note(id, topicid,
            { { "notetitle", title }, { "highlight_text", "Answer of " + id }, { "zindex", 0 } });
        insert("Activity", row(id, topicid, due));
    }
    // The list shown in the window, its view loaded and laid out.
    CvUIHomeNotesController &show()
    {
        // A new controller each time, so a second show() acts as reopening the list: mode and sort
        // can come back from the user defaults alone.
        list = std::make_shared<CvUIHomeNotesController>();
        list->setHost(&pane);
        list->view()->setFrame(QRectF(0, 0, 600, 500));
        window->addSubview(list->sharedView());
        list->viewWillAppear(false);
        list->view()->layoutIfNeeded();
        // Loads directly, so the tests can read the rows at once without waiting for a delayed
        // load.
        list->loadNotes(list->searchText());
        return *list;
    }
    QStringList listedTitles() const
    {
        QStringList titles;
        // An untitled note is shown by its id, which is why "plain" appears among the titles.
        for (const auto &info : list->tableView()->infoLst())
            titles << (info->note->notetitle().isEmpty() ? info->note->noteid() : info->note->notetitle());
        // Sorted by text, so the comparisons check which notes are listed and say nothing about
        // the table's own order.
        titles.sort();
        return titles;
    }
    // Opens the menu and turns each command into one string: "*" after a bold title, then "[x]" or
    // "[ ]" if the command carries a check state. "Repetition queue[ ]" is thus an unchecked item,
    // while "Q/A" has no check state at all. Without a menu the result is empty.
    QStringList menuTitles()
    {
        list->editHashtags();
        CvUIPopoverController *popover = list->popover();
        auto *menu = popover ? dynamic_cast<CvUIMenuController *>(popover->contentViewController()) : nullptr;
        QStringList titles;
        if (menu)
            for (const QVariant &command : menu->commandTable) {
                const QVariantMap map = command.toMap();
                titles << map.value("title").toString() + (map.value("bold").toBool() ? "*" : "")
                        + (map.contains("checked") ? (map.value("checked").toBool() ? "[x]" : "[ ]") : "");
            }
        return titles;
    }
    void runMenuItem(const QString &title)
    {
        list->editHashtags();
        auto *menu = dynamic_cast<CvUIMenuController *>(list->popover()->contentViewController());
        for (const QVariant &command : menu->commandTable) {
            const QVariantMap map = command.toMap();
            // Matching by prefix lets a caller leave out a changing tail, such as the count in
            // "Spaced repetition (2)".
            if (map.value("title").toString().startsWith(title)) {
                map.value("selector")
                    .value<CvUIMenuController::Selector>()(map.value("object"), map.value("param"));
                // Stops right after the command, which may have closed the popover that owns the
                // table being walked.
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
    }
    QStringList pending()
    {
        QStringList ids;
        // A row counts as pending if `visited` is absent or false, so both forms have to be asked
        // for.
        store::FetchRequest r("Activity", store::Predicate::fromFormat("visited = nil or visited = NO", {}));
        for (const auto &record : main()->fetchObjects(r))
            ids << record->stringValue("noteid");
        ids.sort();
        return ids;
    }

    PaneStarts pane;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIHomeNotesController> list;
};

} // namespace

TEST_F(HomeNotes, ReviewModeListsTheDueOrQueuedCardsAndStartsOnQueue)
{
    CvUIHomeNotesController &notes = show();
    // SetUp() removed this key, so the 1 found here was written by the list itself.
    EXPECT_EQ(defaults().integerForKey(CvUIHomeNotesController::kReviewSortKey), 1) << "written at load";
    EXPECT_FALSE(notes.reviewMode());
    EXPECT_EQ(notes.tableView()->sortType(), 1);
    EXPECT_EQ(listedTitles(), (QStringList { "Meiosis?", "Mitosis?", "Osmosis?", "plain" }));
    EXPECT_TRUE(notes.clearButton()->isHidden());

    // The text would match three titles, so an empty search after the toggle shows that it was
    // cleared and not merely without effect.
    notes.setSearchText("osis");
    notes.toggleReviewMode();
    EXPECT_TRUE(notes.reviewMode());
    EXPECT_EQ(notes.searchText(), "") << "the other mode starts with an empty search";
    const FUISegmentedControl &sort = *notes.sortSegment();
    ASSERT_EQ(sort.numberOfSegments(), 2);
    EXPECT_EQ(sort.titleForSegmentAtIndex(sort.selectedSegmentIndex()), "Queue")
        << "a fresh profile shows the queue";
    EXPECT_FALSE(notes.clearButton()->isHidden());
    EXPECT_EQ(notes.reviewButton()->titleForState(ui::ControlStateNormal), "Close");

    struct Case
    {
        int segment;
        QString search;
        QString filter;
        QStringList titles;
    };
    // Segment 1 gives #OnlyQueue# and segment 0 gives #OnlyDue#. "Osmosis?" is due on the 11th, a
    // week after the fixed today, so it is in the queue but not among the due cards. An empty
    // search leaves the filter's leading space, and #QA# drops "plain". The last case ends on
    // segment 1, which the stored sort is checked against after the loop.
    const Case cases[] = {
        { 1, "", " #OnlyQueue# #QA#", { "Meiosis?", "Mitosis?", "Osmosis?" } },
        { 0, "", " #OnlyDue# #QA#", { "Meiosis?", "Mitosis?" } },
        { 0, "Mito", "Mito #OnlyDue# #QA#", { "Mitosis?" } },
        { 1, "Osmo", "Osmo #OnlyQueue# #QA#", { "Osmosis?" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        notes.sortSegment()->setSelectedSegmentIndex(c.segment);
        notes.setSearchText(c.search);
        notes.updateSort();
        EXPECT_EQ(notes.tableView()->searchText(), c.filter);
        EXPECT_EQ(notes.tableView()->sortType(), 2);
        EXPECT_EQ(listedTitles(), c.titles);
    }
    EXPECT_EQ(defaults().integerForKey(CvUIHomeNotesController::kReviewSortKey), 1);

    // Reopening keeps the mode last chosen.
    show();
    EXPECT_TRUE(list->reviewMode());
    EXPECT_EQ(list->sortSegment()->numberOfSegments(), 2);
}

TEST_F(HomeNotes, TheMenuOffersWhatTheModeAllowsAndCountsTheDueCardsListed)
{
    CvUIHomeNotesController &notes = show();
    // Four notes are listed but the count is 2: "Osmosis?" is not due yet, and "plain" is due but
    // has no question.
    EXPECT_EQ(menuTitles(),
        (QStringList {
            "Spaced repetition (2)*", "Q/A", "Review", "SelectMsg", "Repetition queue[ ]", "ExportAnki" }));
    notes.setSearchText("Mito");
    notes.loadNotes(notes.searchText());
    EXPECT_EQ(menuTitles().first(), "Spaced repetition (1)*") << "the count follows a typed search";
    // "Osmo" leaves just the card due on the 11th, so the count falls to 0 and the row is dropped
    // instead of showing "(0)".
    notes.setSearchText("Osmo");
    notes.loadNotes(notes.searchText());
    EXPECT_EQ(menuTitles().first(), "Q/A") << "no due card listed: no spaced-repetition row";

    // Toggling empties the search, so the due cards are listed again. The missing
    // spaced-repetition and export rows therefore come from the mode and not from a count of 0.
    notes.toggleReviewMode();
    EXPECT_EQ(menuTitles(), (QStringList { "Q/A", "Review", "SelectMsg", "Repetition queue[x]" }));
}

TEST_F(HomeNotes, EachStudyComposesItsTextOverEveryNotebook)
{
    CvUIHomeNotesController &notes = show();
    // No card in the fixture contains "cell", yet T1 and T3 are both expected: the notebooks
    // handed over do not depend on which cards the search finds.
    notes.setSearchText("cell");
    notes.loadNotes("cell");
    const QString all = " | T1 T3";
    struct Case
    {
        bool review;
        int reviewSort;
        const char *item;
        QString asked;
    };
    // The tag follows the mode and the stored sort: none outside review mode, #OnlyQueue# for 1
    // and #OnlyDue# for 0. Unlike the table's own filter, the text handed over carries no #QA#.
    const Case cases[] = {
        { false, 1, "Q/A", "study: cell" + all },
        { false, 1, "Review", "review: cell" + all },
        { false, 1, "ExportAnki", "anki: cell" + all },
        { true, 1, "Q/A", "study: cell #OnlyQueue#" + all },
        { true, 0, "Review", "review: cell #OnlyDue#" + all },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        if (notes.reviewMode() != c.review)
            notes.toggleReviewMode();
        // The stored sort is changed and the segment is left alone, so the expected tag shows that
        // the text is composed from the stored value.
        defaults().setInteger(c.reviewSort, CvUIHomeNotesController::kReviewSortKey);
        // Set after the possible toggle, which would have emptied it.
        notes.setSearchText("cell");
        pane.asked.clear();
        runMenuItem(QString::fromLatin1(c.item));
        EXPECT_EQ(pane.asked, QStringList { c.asked });
        EXPECT_FALSE(notes.popover()) << "the menu closed";
    }
    // Spaced repetition studies the due cards in either mode.
    pane.asked.clear();
    notes.setSearchText("cell");
    notes.repetition();
    EXPECT_EQ(pane.asked, QStringList { "study: cell #OnlyDue#" + all });
}

TEST_F(HomeNotes, ClearTakesOnlyTheListedCardsOutOfReviewInOneUndoStep)
{
    CvUIHomeNotesController &notes = show();
    notes.toggleReviewMode();
    // Narrows a queue of three cards to one, so that the two unlisted cards can show whether Clear
    // goes too far.
    notes.setSearchText("Mito");
    notes.loadNotes("Mito");
    ASSERT_EQ(listedTitles(), QStringList { "Mitosis?" });
    QStringList posted;
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const QString &name :
        { notif::kRefreshAfterDBChange, notif::kRecalcDueCount, notif::kBookMetaDirty })
        center.addObserver(this, name, nullptr, [this, &posted, name](const fnd::Notification &n) {
            // A "?" is added when the sender is not this list, so the one comparison below checks
            // names, order and sender together.
            posted << name + (n.sender() == static_cast<const void *>(list.get()) ? "" : "?");
        });
    const QStringList before = pending();
    // "plain" is pending although review mode does not list it, so Clear must leave it alone too.
    ASSERT_EQ(before, (QStringList { "due1", "due2", "later", "plain" }));

    notes.clearQueue();
    ASSERT_TRUE(notes.clearAlert() && notes.clearAlert()->isVisible());
    notes.clearAlert()->dismissWithButtonIndex(1); // "NoButton"
    // Declining must change no row and post nothing, which is checked before the alert is opened a
    // second time.
    EXPECT_EQ(pending(), before);
    EXPECT_TRUE(posted.isEmpty());

    notes.clearQueue();
    notes.clearAlert()->dismissWithButtonIndex(0); // "YesButton"
    EXPECT_EQ(pending(), (QStringList { "due2", "later", "plain" })) << "only the listed card left review";
    // The row itself is gone from the file, not just marked as visited.
    EXPECT_FALSE(onDisk("Activity", "noteid", "due1")) << "on disk when the command returns";
    EXPECT_TRUE(onDisk("Activity", "noteid", "due2"));
    EXPECT_EQ(posted,
        (QStringList { notif::kRefreshAfterDBChange, notif::kRecalcDueCount, notif::kBookMetaDirty }));
    // The observer writes to the local `posted` through a reference, so it has to go before the
    // test returns. Removing it here also keeps anything the undo posts out of the list.
    center.removeObserver(this);

    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(pending(), before) << "one undo brings the card back";
}

TEST_F(HomeNotes, TypingOffersTheLibrarysHashtagsAndAPickedOneIsSearchedAtOnce)
{
    CvUIHomeNotesController &notes = show();
    notes.setSearchText("typed");
    EXPECT_FALSE(notes.popover()) << "a text the list puts in offers nothing";
    // The pick is posted without a sender, so it does not say which list it is meant for. An open
    // popover is what tells a list that the pick is its own.
    fnd::NotificationCenter::defaultCenter().post(notif::kInputSuggestion, nullptr, { { "text", "#Other" } });
    EXPECT_EQ(notes.searchText(), "typed") << "no popover of this list is open: the pick is ignored";

    // Typed: the hashtags containing the text, ignoring case, in the locale's order.
    notes.searchBar()->searchField()->setText("E");
    // Setting the field's text stands for the typed letter, and this call reports the change to
    // the list as the search bar would.
    notes.searchBarTextDidChange(notes.searchBar(), "E");
    // "#Zoology" has no "e" and drops out. "#definition" comes before "#Cell" in the library, so
    // the result also shows the sorting.
    EXPECT_EQ(pane.suggested, (QStringList { "#Cell", "#definition" }));
    ASSERT_TRUE(notes.popover());
    // The same notification that was ignored above is now taken: it closes the popover, replaces
    // the typed "E" and loads the list.
    fnd::NotificationCenter::defaultCenter().post(notif::kInputSuggestion, nullptr, { { "text", "#Cell" } });
    EXPECT_FALSE(notes.popover());
    EXPECT_EQ(notes.searchText(), "#Cell");
    EXPECT_EQ(notes.tableView()->searchText(), "#Cell") << "loaded at once";
}

TEST_F(HomeNotes, TheBadgeFollowsTheShelfsCount)
{
    CvUIHomeNotesController &notes = show();

    // The host's count starts at 0, and for that the list makes no badge at all.
    EXPECT_FALSE(notes.badge());
    pane.due = 7;
    notes.refreshDueCount();
    ASSERT_TRUE(notes.badge());
    EXPECT_EQ(notes.badge()->text(), "7");
    EXPECT_FALSE(notes.badge()->isHidden());
    // Back at 0 the badge is removed and not just hidden, so code that uses badge() has to expect
    // null.
    pane.due = 0;
    notes.refreshDueCount();
    EXPECT_FALSE(notes.badge());
}
