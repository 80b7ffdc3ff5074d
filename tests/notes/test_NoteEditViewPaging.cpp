// The card editor's paging: the shown index while scrolling, new lists, the title, the arrow and
// the toolbar states.
#include "NoteEditFixture.h"

#include "base/views/FUISegmentedControl.h"
#include "model/ModelNotifications.h"
#include "notes/comments/NoteArrow.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ScrollView.h"

using vltest::NoteEditTest;

namespace {
using Placement = NoteEditView::Placement;
using Flip = NoteEditView::FlipStart;
} // namespace

// Adds to NoteEditTest one editor slot, a way to fill it and two short readers. The tests drive
// paging by setting the scroll offset of pagesView() or by the editor's own step calls, then read
// back the index, the title and the shown id.
class NoteEditPagingTest : public NoteEditTest
{
protected:
    // A full editor of the given width in the reader pane, showing the first of `list`.
    NoteEditView &open(const NoteInfoList &list, qreal width = 1000)
    {
        // Assigning drops the fixture's own reference to the previous editor but does not take
        // that editor out of `tree`. That is why the looping tests call removeFromSuperview()
        // before they open the next one.
        editor = std::make_shared<NoteEditView>(QRectF(0, 0, width, 800), Placement::Full, Flip::None, line);
        tree->addSubview(editor);
        // The first card is set before the list arrives, so refreshNoteList() already has a shown
        // note to look for. The first entry is dereferenced here, so a non-empty list must start
        // with an entry that has a note.
        if (!list.isEmpty())
            editor->noteEditor()->setNotes({ list.first()->note });
        editor->refreshNoteList(list);
        return *editor;
    }
    void TearDown() override
    {
        // Null in tests that never fill the slot, such as the arrow test or the one that uses the
        // note line's own editor. The editor is let go before the base class tears down `line`,
        // which it was built with.
        if (editor)
            editor->removeFromSuperview();
        editor.reset();
        NoteEditTest::TearDown();
    }
    // Both readers dereference `editor`, so they need open(), or a direct assignment, first.
    QString title() const { return editor->titleButton()->titleForState(ui::ControlStateNormal); }
    QString shownId() const { return editor->editingNoteId(); }

    std::shared_ptr<NoteEditView> editor;
};

TEST_F(NoteEditPagingTest, HalfWayBetweenTwoCardsTheLowerOneIsShown)
{
    NoteEditView &e = open(listOf(5));
    const qreal W = e.pagesView()->bounds().width();
    // One page width per entry, side by side; a page is 730 high inside the 800 high editor.
    ASSERT_EQ(e.pagesView()->contentSize(), QSizeF(5 * W, 730));
    EXPECT_EQ(e.visiblePageCount(), 1) << "one page at rest";

    // At 3.5 widths the right half of page 3 and the left half of page 4 are in view. Both count
    // as visible, and the tie goes to index 3, which the title shows one-based as 4.
    e.pagesView()->setContentOffset(QPointF(3.5 * W, 0));
    EXPECT_EQ(e.noteInfoIndex(), 3) << "(3 + 4) / 2";
    EXPECT_EQ(e.visiblePageCount(), 2);
    EXPECT_EQ(shownId(), "p3");
    EXPECT_EQ(title(), "4 / 5");
    // Exactly on a page boundary the neighbour no longer counts, so the visible count falls back
    // to one.
    e.pagesView()->setContentOffset(QPointF(4 * W, 0));
    EXPECT_EQ(e.noteInfoIndex(), 4);
    EXPECT_EQ(e.visiblePageCount(), 1);
    EXPECT_EQ(e.frameForPageAtIndex(4), QRectF(4 * W, 0, W, 730));
    // The view found for the shown index must be the very object that noteEditor() returns, not a
    // second card for the same note.
    EXPECT_EQ(e.findDigestViewOfIndex(4), e.noteEditor());
    EXPECT_EQ(e.noteEditor()->neighborDelegate(), &e);
}

TEST_F(NoteEditPagingTest, ANewListKeepsTheShownNotesPageWhenItCan)
{
    NoteEditView &e = open(listOf(5));
    const qreal W = e.pagesView()->bounds().width();
    e.pagesView()->setContentOffset(QPointF(4 * W, 0));
    ASSERT_EQ(shownId(), "p4");

    NoteInfoList moved = listOf(5);
    // p4 goes to index 1 and p1 to index 4. An editor that merely kept its offset of 4 * W would
    // now show p1, so it has to look up the shown note in the new list.
    std::swap(moved[1], moved[4]);
    e.refreshNoteList(moved);
    EXPECT_EQ(e.pagesView()->contentOffset(), QPointF(W, 0)) << "the shown note moved to page 1";
    EXPECT_EQ(e.noteInfoIndex(), 1);
    EXPECT_EQ(shownId(), "p4");

    // None of q0 to q2 is p4, so there is nothing to follow. Offset W still lies inside three
    // pages, and the card there becomes q1.
    e.refreshNoteList(listOf(3, "q"));
    EXPECT_EQ(e.pagesView()->contentOffset(), QPointF(W, 0)) << "a list without it keeps the offset";
    EXPECT_EQ(e.noteInfoIndex(), 1);
    EXPECT_EQ(shownId(), "q1") << "the card on that page is the shown one";
    EXPECT_EQ(title(), "2 / 3");

    // Moving to index 2 first makes the next list too short for both the index and the offset:
    // with one entry they have to come back to 0.
    e.pagesView()->setContentOffset(QPointF(2 * W, 0));
    e.refreshNoteList(listOf(1, "r"));
    EXPECT_EQ(e.noteInfoIndex(), 0) << "the index clamped to the new count";
    EXPECT_EQ(e.pagesView()->contentOffset(), QPointF(0, 0)) << "past the end: the last page";
    EXPECT_EQ(shownId(), "r0") << "its card shows, not an empty space";
    EXPECT_EQ(e.visiblePageCount(), 1);
    EXPECT_EQ(title(), "1 / 1");

    // With no entries the index is -1 rather than 0, which also gives the title its leading 0
    // (index + 1).
    e.refreshNoteList({});
    EXPECT_EQ(e.noteInfoIndex(), -1);
    EXPECT_EQ(e.noteEditor(), nullptr);
    EXPECT_EQ(e.visiblePageCount(), 0);
    EXPECT_EQ(title(), "0 / 0");
}

TEST_F(NoteEditPagingTest, DeletingTheShownNoteOfTheLastPageShowsTheCardBeforeIt)
{
    makeNotebook(3);
    // The note line opens its own editor here, on notes in the store, because the refresh under
    // test runs from the store through the line to the editor. The fixture's `editor` stays null.
    post(notif::kPopupEditNote, { { "hasNoteLine", true } });
    NoteEditView *e = line->noteEditView();
    ASSERT_TRUE(e);
    ASSERT_TRUE(line->noteInfoLst() && line->noteInfoLst()->size() == 3);
    // The ids are copied before the deletion so that the later checks do not read them through a
    // deleted record.
    const QString last = line->noteInfoLst()->at(2)->note->noteid();
    const QString before = line->noteInfoLst()->at(1)->note->noteid();
    // Two steps lead from index 0 to 2. Each is settled before the next, so the second starts from
    // a finished page change.
    for (int i = 0; i < 2; ++i) {
        e->nextNote();
        settle();
    }
    ASSERT_EQ(e->noteInfoIndex(), 2) << "the last page";
    ASSERT_EQ(e->editingNoteId(), last);

    // The record is deleted and saved before the refresh is announced, so the line rebuilds its
    // list from a store that no longer has the note. The clock then moves on a second to let
    // delayed work run.
    main()->deleteObject(tool()->getNoteFromId(last));
    ASSERT_TRUE(tool()->savedb());
    post(notif::kRefreshAfterDBChange);
    fnd::Clock::advance(1000);
    settle();
    ASSERT_EQ(line->noteEditView(), e) << "the editor stays open";
    // Index 2 does not exist in a list of two, so the editor falls back to index 1, the note that
    // stood before the deleted one.
    EXPECT_EQ(e->noteInfoIndex(), 1);
    EXPECT_EQ(e->editingNoteId(), before) << "the card of the new last page";
    EXPECT_EQ(e->visiblePageCount(), 1);
    EXPECT_EQ(e->titleButton()->titleForState(ui::ControlStateNormal), "2 / 2");
}

TEST_F(NoteEditPagingTest, TheTitleCountsTheCardsWithTheFilterOnWideEditorsAndTheAuthor)
{
    struct Case
    {
        const char *why;
        qreal width;
        QString filter;
        QString author;
        QString title;
    };
    // The widths 800 and 600 lie on either side of the limit for showing the filter; the exact
    // limit is not pinned here. The author's name is checked without a filter, so the two
    // additions are never tested together.
    const Case cases[] = {
        { "the filter on a wide editor", 800, "tag", {}, "3 / 5 (tag)" },
        { "no room for the filter", 600, "tag", {}, "3 / 5" },
        { "no filter", 800, {}, {}, "3 / 5" },
        { "a participant's note", 800, {}, "A1", "3 / 5 <Ann>" },
        { "an author without a name", 800, {}, "A2", "3 / 5" },
    };
    // A2 is a known participant whose entry lacks a name. The title must then leave out the angle
    // brackets instead of showing them empty.
    editHost.group = { { "A1", QVariantMap { { "name", "Ann" } } }, { "A2", QVariantMap {} } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->setSearchFilter(c.filter);
        NoteInfoList list = listOf(5);
        // The author is set on entry 2 alone, and the scroll below brings that entry into view, so
        // the title has to take the author from the shown card.
        list[2]->note->setAuthor(c.author);
        NoteEditView &e = open(list, c.width);
        e.pagesView()->setContentOffset(QPointF(2 * e.pagesView()->bounds().width(), 0));
        EXPECT_EQ(title(), c.title);
        e.removeFromSuperview();
    }
}

TEST_F(NoteEditPagingTest, PreviousAndNextStopAtTheEnds)
{
    // Set before the editor is built, because whether the arrows are offered depends on the study
    // mode as well as on the position.
    workspace.mode = StudyDisplayMode::DocumentOnly;
    NoteEditView &e = open(listOf(3));
    EXPECT_TRUE(e.prevButton()->isHidden());
    EXPECT_FALSE(e.nextButton()->isHidden()) << "document only, a wide full editor";
    // At index 0 the call must do nothing; wrapping round would give index 2.
    e.prevNote();
    settle();
    EXPECT_EQ(e.noteInfoIndex(), 0);
    e.nextNote();
    settle();
    EXPECT_EQ(e.noteInfoIndex(), 1);
    // nextPage() is expected to move one card on, just as nextNote() does.
    e.nextPage();
    settle();
    EXPECT_EQ(e.noteInfoIndex(), 2);
    EXPECT_TRUE(e.nextButton()->isHidden());
    e.nextNote();
    settle();
    EXPECT_EQ(e.noteInfoIndex(), 2);

    // A single card is the first and the last at once, so both end rules apply and neither arrow
    // is left.
    NoteEditView &single = open(listOf(1, "s"));
    EXPECT_TRUE(single.prevButton()->isHidden() && single.nextButton()->isHidden());
}

TEST_F(NoteEditPagingTest, TheArrowShowsForATipInsideTheEditor)
{
    // This editor is neither put in the tree nor given a list: the arrow's state has to follow
    // from setYOff() and the frame's height alone.
    auto beside = std::make_shared<NoteEditView>(
        QRectF(0, 0, 1124, 800), Placement::BesideNoteLine, Flip::None, line);
    struct Case
    {
        const char *why;
        float yOff;
        bool shown;
    };
    // Both ends are inclusive: 0 and 800, the frame's height, still show the arrow, while one
    // point beyond either end hides it.
    const Case cases[] = {
        { "above the editor", -1, false },
        { "at its top", 0, true },
        { "at its bottom", 800, true },
        { "below it", 801, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        beside->setYOff(c.yOff);
        // The editor keeps the value even when it is out of range and the arrow is hidden.
        EXPECT_EQ(beside->yOff(), c.yOff);
        EXPECT_EQ(!beside->editFrameArrow()->isHidden(), c.shown);
        if (c.shown)
            EXPECT_EQ(beside->editFrameArrow()->yOff(), c.yOff);
    }
}

TEST_F(NoteEditPagingTest, TheToolbarFollowsWhetherTheCardMayBeEdited)
{
    struct Case
    {
        const char *why;
        bool editable;
        bool forum;
        int review;
        QStringList shown;
    };
    const QStringList all { "comment", "audio", "picture", "tag", "more", "edit", "list", "speech", "mark",
        "book", "question" };
    const Case cases[] = {
        { "an editable card", true, false, 0, { "comment", "audio", "picture", "tag", "more", "question" } },
        { "a card that may not be edited offers Edit", false, false, 0, { "edit", "question" } },
        { "forum mode hides Edit", false, true, 0, { "question" } },
        { "a review browses: list, speech, mark and book", false, false, 1,
            { "edit", "list", "speech", "mark", "book" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The inputs of the toolbar are in place before open() builds the editor, so its first
        // layout already has them.
        editability.editable = c.editable;
        editHost.forum = c.forum;
        line->setReviewMode(c.review);
        NoteEditView &e = open(listOf(2));
        // The names are collected in this order and compared as a list, so the expected lists in
        // `cases` must keep the same order.
        const std::pair<QString, ui::Button *> buttons[] = { { "comment", e.commentButton() },
            { "audio", e.audioButton() }, { "picture", e.imageButton() }, { "tag", e.tagButton() },
            { "more", e.moreButton() }, { "edit", e.editButton() }, { "list", e.listButton() },
            { "speech", e.speechButton() }, { "mark", e.markButton() }, { "book", e.bookButton() },
            { "question", e.questionButton() } };
        QStringList shown;
        for (const auto &[name, button] : buttons) {
            if (!button->isHidden())
                shown << name;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(e.questionMark()->alpha(), c.review ? 0 : 1);
        // The button ends 6 points short of the right edge (944 + 50 = 994) and flush with the
        // bottom (760 + 40 = 800).
        if (c.review)
            EXPECT_EQ(e.bookButton()->frame(), QRectF(1000 - 56, 760, 50, 40));
        e.removeFromSuperview();
    }
}

TEST_F(NoteEditPagingTest, TheRatingControlNarrowsOnATallNarrowCard)
{
    NoteEditView &wide = open(listOf(1));
    wide.layoutIfNeeded();
    wide.layoutSubviews();
    // Centred at x = 360, and ending 6 points above the bottom edge (765 + 29 = 794).
    EXPECT_EQ(wide.testResult()->frame(), QRectF((1000 - 280) * 0.5, 765, 280, 29));
    wide.removeFromSuperview();
    // Built by hand because open() fixes the height at 800; using the same member leaves the
    // clean-up to TearDown().
    editor = std::make_shared<NoteEditView>(QRectF(0, 0, 500, 700), Placement::Full, Flip::None, line);
    editor->layoutSubviews();
    // Besides being narrower, the control sits 20 points left of the centre. The gap below is
    // again 6 points: 665 + 29 = 694 of 700.
    EXPECT_EQ(editor->testResult()->frame(), QRectF(150, 665, 160, 29)) << "(500 - 160) * 0.5 - 20";
}

TEST_F(NoteEditPagingTest, EntriesWhoseNotesAreGonePageAsEmptyCards)
{
    makeNotebook(3);
    NoteInfoList list;
    // The entries are built by hand so that each can be damaged in its own way below. The first
    // stays whole, since open() reads its note.
    for (const char *id : { "n1", "n2", "n3" }) {
        auto entry = std::make_shared<NoteInfo>();
        entry->note = tool()->getNoteFromId(id);
        list << entry;
    }
    list[1]->note.reset(); // an entry whose record went
    main()->deleteObject(list[2]->note); // a record deleted under the open editor
    ASSERT_TRUE(tool()->savedb());
    list << nullptr; // an entry that went altogether
    NoteEditView &e = open(list);
    const qreal W = e.pagesView()->bounds().width();
    // Every entry keeps its page and its place in the count, whatever is left behind it, so four
    // entries still page as four.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        e.pagesView()->setContentOffset(QPointF(i * W, 0));
        EXPECT_EQ(e.noteInfoIndex(), i);
        EXPECT_EQ(title(), QStringLiteral("%1 / 4").arg(i + 1));
    }
    EXPECT_EQ(shownId(), "") << "no note behind the last entry";
    // From the last page the first call has nowhere to go and the second steps back, so the pair
    // must end on index 2, not on 3.
    e.nextNote();
    e.prevNote();
    settle();
    EXPECT_EQ(e.noteInfoIndex(), 2);
}

TEST_F(NoteEditPagingTest, TheShownCardIsAnnouncedHalfASecondAfterTheLastPageChange)
{
    struct Case
    {
        const char *why;
        int mode;
        bool lockedByAnotherPane;
        QStringList posted;
    };
    // The modes are the numeric values of StudyDisplayMode. Which notification goes out depends on
    // the mode; the lock suppresses it altogether.
    const Case kCases[] = {
        { "document and notebook: the notebook focuses it", 1, false, { "FocusNoteInDigestView" } },
        { "otherwise the speech follows it", 2, false, { "ChangeSpeechNote" } },
        { "another pane reloading holds it back", 1, true, {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        workspace.mode = StudyDisplayMode(c.mode);
        NoteEditView &e = open(listOf(4), 700);
        e.setLockScrollUpdate(c.lockedByAnotherPane);
        // Created after open(), so that what opening posts is not counted. The third name is
        // expected in no case, which checks that it stays unposted.
        vltest::PostRecorder posts({ "FocusNoteInDigestView", "ChangeSpeechNote", "OpenBookDigestView" });
        const qreal W = e.pagesView()->bounds().width();
        e.pagesView()->setContentOffset(QPointF(W, 0));
        // The second change comes at 300 ms and restarts the wait, so the announcement is due at
        // 800 ms. A timer left over from the first change would fire at 500 ms and be caught by
        // the check at 799 ms.
        fnd::Clock::advance(300);
        e.pagesView()->setContentOffset(QPointF(2 * W, 0));
        EXPECT_EQ(line->popupKey(), "p2") << "the column follows at once";
        fnd::Clock::advance(499);
        EXPECT_EQ(posts.take(), QStringList {});
        fnd::Clock::advance(1);
        QStringList heard = posts.take();
        // Keeps the first word, the notification's name, and drops the recorded arguments.
        for (QString &h : heard)
            h = h.section(' ', 0, 0);
        EXPECT_EQ(heard, c.posted) << "once, for the last card";
        EXPECT_EQ(shownId(), "p2");
        e.removeFromSuperview();
    }
}

TEST_F(NoteEditPagingTest, ZoomSwitchesBetweenDocumentOnlyAndSideBySide)
{
    struct Case
    {
        const char *why;
        int mode;
        qreal rootWidth;
        int modeAfter;
        bool closes;
    };
    // Modes 1 and 2 swap, and 0 stays as it is. At a root width of 639 the mode still changes to
    // 2, but the editor also asks to be closed.
    const Case kCases[] = {
        { "side by side to document only", 1, 1124, 2, false },
        { "and back", 2, 1124, 1, false },
        { "the notebook only stays", 0, 1124, 0, false },
        { "a narrow window closes the editor", 1, 639, 2, true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        workspace.mode = StudyDisplayMode(c.mode);
        editHost.rootWidth = c.rootWidth;
        NoteEditView &e = open(listOf(3));
        // Away from the first card, so that a zoom which reset the position would show up as p0.
        e.pagesView()->setContentOffset(QPointF(2 * e.pagesView()->bounds().width(), 0));
        vltest::PostRecorder posts({ "CancelEditNote" });
        e.zoomNoteEdit();
        EXPECT_EQ(int(workspace.mode), c.modeAfter);
        // The fixture's own pointer keeps the editor readable even in the case that has just
        // posted CancelEditNote.
        EXPECT_EQ(shownId(), "p2") << "the shown card stays";
        EXPECT_EQ(posts.take(), c.closes ? QStringList { "CancelEditNote" } : QStringList {});
        e.removeFromSuperview();
    }
}
