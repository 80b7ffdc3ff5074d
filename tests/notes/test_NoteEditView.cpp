// The card editor's structure: the placements and the card frame's geometry, the widths the
// preferred language asks for, the card page padding, the mark width, the taps and pans over the
// note line, and the editing state the shell reads.
#include "NoteEditFixture.h"

#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteArrow.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ScrollView.h"

using vltest::NoteEditTest;
using vltest::PostRecorder;

namespace {
using Placement = NoteEditView::Placement;
using Flip = NoteEditView::FlipStart;
} // namespace

// The editor is built anew for each row, after the language is set, so that its layout is made for
// that language.
TEST_F(NoteEditTest, ThePreferredLanguageWidensTheLongTitledButtons)
{
    struct Case
    {
        const char *why;
        QStringList languages;
        bool wide;
    };
    const Case cases[] = {
        { "German titles run long", { "de-DE", "en" }, true },
        { "Italian titles run long", { "it" }, true },
        { "no preferred language counts as English", {}, false },
        { "only the first language counts", { "en-US", "de" }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::PreferredLanguages::override(c.languages);
        NoteEditView editor(QRectF(0, 0, 1000, 800), Placement::Full, Flip::None);
        // A long-titled language adds 20 points to a button's width. The flip button grows to the
        // left and keeps its right edge: 947 + 50 and 927 + 70 both end at 997. The book button
        // moves left by the same 20, from 894 to 874.
        const qreal W = 1000, extra = c.wide ? 20 : 0;
        EXPECT_EQ(editor.longLan(), c.wide);
        EXPECT_EQ(editor.editButton()->frame(), QRectF(10, 760, 50 + extra, 40));
        ASSERT_TRUE(editor.flipButton()) << "the full placement has the flip button";
        EXPECT_EQ(editor.flipButton()->frame(), QRectF(W - 53 - extra, 760, 50 + extra, 40));
        EXPECT_EQ(editor.bookButton()->frame().x(), W - 106 - extra);
        EXPECT_EQ(editor.closeButton()->frame(), QRectF(5, 0, 60 + extra, 30));
        EXPECT_EQ(editor.listButton()->frame().x(), 60 + extra);
    }
}

TEST_F(NoteEditTest, TheCardPagePaddingFollowsTheReaderPaneWidthLessTheMarkWidth)
{
    struct Case
    {
        const char *why;
        qreal paneWidth;
        bool markAndReview;
        double padding;
    };
    // The rows sit on both sides of the limit of 640 points. With the hashtag pane its 200 points
    // are taken off first: 839 - 200 = 639 is still narrow, 840 - 200 = 640 is wide.
    const Case cases[] = {
        { "a pane of 639 points is narrow", 639, false, 20 },
        { "640 points is wide", 640, false, 50 },
        { "the hashtag pane's 200 points do not count", 839, true, 20 },
        { "840 less the hashtag pane is wide", 840, true, 50 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The padding is asked of the class, with no editor passed in. The row's width is
        // therefore set on the tree as well as on the editor's frame, so that the two cannot
        // disagree.
        tree->setFrame(QRectF(0, 0, c.paneWidth, kHeight));
        line->setMarkMode(c.markAndReview ? 1 : 0);
        line->setReviewMode(c.markAndReview ? 1 : 0);
        NoteEditView editor(QRectF(0, 0, c.paneWidth, 800), Placement::Full, Flip::None, line);
        EXPECT_EQ(NoteEditView::cardPagePadding(), c.padding);
        EXPECT_EQ(editor.markWidth(), c.markAndReview ? 200 : 0);
    }
}

TEST_F(NoteEditTest, TheFloatingCardKeepsItsRightEdge25PointsLeftOfTheColumn)
{
    struct Case
    {
        const char *why;
        qreal editorWidth; // the column's pane is 300 points wide
        QRectF card;
    };
    // The space beside the column is the editor's width less 300. At 800 that is 500, and the card
    // gets 500 - 15 - 25 = 460. At 801 the left margin jumps to 115, which leaves 501 - 115 - 25 =
    // 361.
    const Case cases[] = {
        { "500 points beside the column: the card starts at 15", 800, { 15, 100, 460, 600 } },
        { "501 points: 100 more at the left, 100 narrower", 801, { 115, 100, 361, 600 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteEditView editor(QRectF(0, 0, c.editorWidth, 800), Placement::BesideNoteLine, Flip::None, line);
        const QRectF card = editor.editFrameView()->frame();
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(card.x() + card.width(), c.editorWidth - 300 - 25);
        ASSERT_TRUE(editor.editFrameArrow());
        // The arrow overlaps the card by one point and runs the editor's full height. In the first
        // row the card ends at 475, so the arrow spans 474 to 499, one point short of the column
        // at 500.
        EXPECT_EQ(editor.editFrameArrow()->frame(), QRectF(card.x() + card.width() - 1, 0, 25, 800));
        EXPECT_EQ(editor.flipButton(), nullptr) << "no flip beside the note line";
        EXPECT_EQ(editor.closeButton()->superview(), nullptr) << "the column closes the floating card";
        // The title leaves 60 points free on each side of the card, so it narrows with the card:
        // 340 wide in the first row, 241 in the second.
        EXPECT_EQ(editor.titleButton()->frame(), QRectF(60, 0, card.width() - 120, 30));
    }
    // The same width and note line with the full placement: the card fills the editor, has no
    // arrow and holds its own close button.
    NoteEditView full(QRectF(0, 0, 800, 800), Placement::Full, Flip::None, line);
    EXPECT_EQ(full.editFrameView()->frame(), QRectF(0, 0, 800, 800));
    EXPECT_EQ(full.editFrameArrow(), nullptr);
    EXPECT_EQ(full.closeButton()->superview(), full.editFrameView());
}

TEST_F(NoteEditTest, MarkAndReviewModeMakeRoomForTheHashtagPane)
{
    line->setMarkMode(1);
    line->setReviewMode(1);
    NoteEditView marked(QRectF(0, 0, 1000, 800), Placement::Full, Flip::None, line);
    // Only the review mode is switched off. Mark mode is still on, so the second editor shows that
    // mark mode alone brings no hashtag pane. The first editor is checked after this change and
    // still has the layout it was built with.
    line->setReviewMode(0);
    NoteEditView plain(QRectF(0, 0, 1000, 800), Placement::Full, Flip::None, line);

    // The pages lose 30 points to the top strip and 40 to the bottom one, 800 - 70 = 730. The
    // hashtag pane gives up only the top strip, so its 770 points reach the editor's bottom edge.
    EXPECT_EQ(marked.pagesView()->frame(), QRectF(0, 30, 800, 730));
    EXPECT_EQ(plain.pagesView()->frame(), QRectF(0, 30, 1000, 730));
    EXPECT_EQ(marked.nextButton()->frame().x(), plain.nextButton()->frame().x() - 200);
    ASSERT_TRUE(marked.hashtagPane());
    EXPECT_EQ(marked.hashtagPane()->frame(), QRectF(800, 30, 200, 770));
    EXPECT_EQ(plain.hashtagPane(), nullptr);
}

TEST_F(NoteEditTest, TheToolbarShowsCommentAudioPictureTagMoreAndDrawAtFirst)
{
    NoteEditView editor(QRectF(0, 0, 1000, 800), Placement::Full, Flip::None, line);
    QStringList shown;
    const std::pair<const char *, ui::Button *> buttons[] = { { "comment", editor.commentButton() },
        { "audio", editor.audioButton() }, { "picture", editor.imageButton() }, { "tag", editor.tagButton() },
        { "more", editor.moreButton() }, { "edit", editor.editButton() }, { "zoom", editor.zoomEditButton() },
        { "paint", editor.paintButton() }, { "delete", editor.deleteButton() } };
    // A button counts as shown only if it sits directly in the card frame and is not hidden, so a
    // button taken out of the frame and one merely hidden both drop out. The names come in the
    // order of this table, not in stacking order.
    for (const auto &[name, button] : buttons) {
        if (button->superview() == editor.editFrameView() && !button->isHidden())
            shown << name;
    }
    EXPECT_EQ(shown, QStringList({ "comment", "audio", "picture", "tag", "more", "paint" }));
    EXPECT_EQ(editor.editFrameView()->subviews().last().get(), editor.audioButton()) << "stacked last";
}

TEST_F(NoteEditTest, TapsOverTheNoteLineCloseTheEditorOutsideTheCardOnly)
{
    makeNotebook(2);
    const auto n1 = tool()->getNoteFromId("n1");
    // A real note card has to stand in the column, because one of the rows taps on it.
    line->UpdateNoteline({ entry(n1, 300) }, false);
    FootNoteView *noteCard = card("n1");
    ASSERT_TRUE(noteCard);
    const QRectF cardRect
        = noteCard->noteFrameView()->convertRectTo(noteCard->noteFrameView()->bounds(), nullptr);

    struct Case
    {
        const char *why;
        // A function and not a fixed point, because the card frame can be read only once the
        // editor for that row is open.
        std::function<QPointF(NoteEditView &)> at;
        bool closes;
    };
    const Case cases[] = {
        { "inside the card frame", [](NoteEditView &e) { return e.editFrameView()->frame().center(); },
            false },
        { "on a note card of the column", [&](NoteEditView &) { return cardRect.center(); }, false },
        { "on the dimmed page left of the card", [](NoteEditView &) { return QPointF(5, 500); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        post(notif::kPopupEditNote, { { "note", QVariant::fromValue(n1) }, { "hasNoteLine", true } });
        settle();
        NoteEditView *editor = line->noteEditView();
        ASSERT_TRUE(editor && editor->hasNoteLine());
        // The recorder starts after the editor has opened, so it hears only what the click causes.
        // A click that closes must post exactly once.
        PostRecorder posts({ "NoteEditCancelled" });
        click(c.at(*editor));
        EXPECT_EQ(line->noteEditView() == nullptr, c.closes);
        EXPECT_EQ(posts.take().size(), c.closes ? 1 : 0);
        // Closes the editor in the rows whose tap left it open, so that the next row opens a fresh
        // one.
        post(notif::kCancelEditNote);
    }
}

TEST_F(NoteEditTest, APanOnTheFloatingCardMovesItAndHidesTheArrowPastItsEdge)
{
    auto editor = std::make_shared<NoteEditView>(
        QRectF(0, 0, 824, 1000), Placement::BesideNoteLine, Flip::None, line);
    tree->addSubview(editor);
    const QRectF start = editor->editFrameView()->frame(); // (15, 100, 484, 800)
    // The pan begins at the first move past its 10-point hysteresis; the card then follows the
    // pointer from where it was at that moment.
    const QPointF kBegin(0, 20);
    // Touch time in seconds. It moves on by one for each drag, so the timestamps keep rising from
    // one touch to the next.
    double t = 1;
    // Returns how far the card should have moved, which is less than the pointer's way because the
    // first 20 points down only start the pan. A drag by (-40, 50) therefore moves the card by
    // (-40, 30).
    auto drag = [&](QPointF from, QPointF to) {
        const int id = window->beginTouch(from, t);
        window->moveTouch(id, from + kBegin, t + 0.02);
        window->moveTouch(id, to, t + 0.04);
        window->endTouch(id, to, t + 0.06);
        t += 1;
        return to - from - kBegin;
    };
    // The point is 30 points in from the card's left edge, short of the title button that begins
    // at 60, and halfway down the 30-point strip.
    const QPointF onTitleStrip = start.topLeft() + QPointF(30, 15);
    const QPointF moved = drag(onTitleStrip, onTitleStrip + QPointF(-40, 50));
    EXPECT_EQ(editor->editFrameView()->frame(), start.translated(moved)) << "the card follows the pan";
    EXPECT_FALSE(editor->editFrameArrow()->isHidden()) << "the arrow stretches to the card";
    // The arrow's left end goes with the card while its right end stays where it was, so moving
    // the card 40 points to the left makes the arrow 40 points wider.
    EXPECT_EQ(editor->editFrameArrow()->frame().x(), start.right() + moved.x() - 1);
    EXPECT_EQ(editor->editFrameArrow()->frame().right(), start.right() - 1 + 25);

    const QPointF grip = editor->editFrameView()->frame().topLeft() + QPointF(30, 15);
    // The card moves 120 to the right after 40 to the left, 80 past its starting place. Its right
    // edge is then beyond the arrow's fixed right end, which lies only 24 past the starting edge,
    // so nothing is left to stretch.
    drag(grip, grip + QPointF(120, 0));
    EXPECT_TRUE(editor->editFrameArrow()->isHidden()) << "the card's edge passed the arrow's";

    const QRectF before = editor->editFrameView()->frame();
    // The touch begins left of the card and below it. The two drags lowered the card by only 30 -
    // 20 = 10 points, so y = 950 is still under its bottom edge.
    drag(QPointF(5, 950), QPointF(105, 850));
    EXPECT_EQ(editor->editFrameView()->frame(), before) << "a pan beside the card does not begin";
    editor->removeFromSuperview();
}

TEST_F(NoteEditTest, TheShellReadsWritingFromTheCardAndTheShownNote)
{
    makeNotebook(2);
    post(notif::kPopupEditNote, { { "note", QVariant::fromValue(tool()->getNoteFromId("n2")) } });
    NoteEditView *editor = line->noteEditView();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->editingNoteId(), "n2");
    EXPECT_FALSE(editor->writing());
    // The flag is set on the card alone, and the editor must report it without being told.
    // Commenting is a separate state and stays false.
    editor->noteEditor()->setWriting(true);
    EXPECT_TRUE(editor->writing()) << "a title typed in the card";
    EXPECT_FALSE(editor->isCommenting());
}
