// The card editor's keys, closing, drops and hand-off: which keys it accepts in which state and
// what each does, the ways out and what they tell the workspace, and drops onto the card. The
// review state (the note line's review mode, the shown page's flip view) is set directly.
#include "NoteEditCommandsFixture.h"

#include "base/views/FUISegmentedControl.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ScrollView.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"
#include "review/QuestionIndexViewController.h"
#include "support/FakeCommentTextEditor.h"

using vltest::NoteEditCommandsTest;
using vltest::PostRecorder;

namespace {
using ui::KeyCommand;
constexpr unsigned kCmd = ui::KeyModifierCommand;
constexpr unsigned kShiftKey = ui::KeyModifierShift;

// None and Answer both leave the card without a visible flip view, yet they are different states:
// on the answer side a review takes the rating keys, while a card with no flip view refuses them.
enum class Side { None, Question, Answer };
} // namespace

// Puts the card editor into the states its key rules depend on: an open text popover, and a page
// turned to one side. Both helpers work on the shown note, so a test opens an editor before
// calling them.
class NoteEditKeysTest : public NoteEditCommandsTest
{
protected:
    void TearDown() override
    {
        // The popover editor is reached through static functions, so one left open would carry
        // over into the next test. It is closed here first, while the fixture's objects that it
        // was opened on still exist.
        NotePopoverEditor::dismiss();
        editHost.textEditors = nullptr;
        NoteEditCommandsTest::TearDown();
    }
    // The comment editor's text popover, open on a new comment of the shown note.
    void openTextPopover()
    {
        // The text editor factory is installed before the popover opens. The closing assertion
        // makes sure that editing has really begun, since the escape and EditStopComment checks
        // prove nothing without an open popover.
        editHost.textEditors = [] { return std::make_shared<vltest::FakeCommentTextEditor>(); };
        NotePopoverEditor::noteHighlight(first, tree.get(), {}, QRectF(300, 300, 10, 10), -1);
        ASSERT_TRUE(NotePopoverEditor::editing());
    }
    // The shown page's flip view: none, visible (question side) or hidden (answer side).
    void setSide(Side side)
    {
        // A fatal assertion in a helper leaves the helper but not the test that called it. Without
        // a shown page the failure is reported here and the test goes on with the side unchanged.
        FlashPageView *page = shownPage();
        ASSERT_TRUE(page);
        if (side == Side::None) {
            page->setFlipView(nullptr);
            return;
        }
        // A flip as the card editor sets one up: the back frame first, then the question; on the
        // answer side the back frame is the current one.
        auto driver = std::make_shared<FlashAnimationDelegate>(2, 1);
        // The driver gets a bare pointer to the flip view, so the local shared pointer has to keep
        // the view alive until the page is handed it in the last step.
        auto flip = std::make_shared<FlipView>(0, page->bounds());
        driver->setTransformView(flip.get());
        page->setAnimationDelegate(driver);
        QImage blank(8, 8, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        // The current frame follows the latest print, so the moment of capture decides the side.
        // For Question the back frame is taken between the two prints and differs from the current
        // frame; for Answer it is taken after both and is the current frame itself.
        flip->printText(QString(), blank, QColor(), QColor());
        if (side == Side::Question)
            page->setBackFrame(flip->sharedCurrentFrame());
        flip->printText(QString(), blank, QColor(), QColor());
        if (side == Side::Answer)
            page->setBackFrame(flip->sharedCurrentFrame());
        flip->setHidden(side == Side::Answer);
        page->setFlipView(flip);
    }
    FlashPageView *shownPage() const
    {
        // The page is found as the view that holds the note editor. Without an open editor, or
        // when the holder is some other kind of view, the result is null, which callers have to
        // check.
        return editor ? dynamic_cast<FlashPageView *>(editor->noteEditor()->superview()) : nullptr;
    }
};

// Asks canProcessKeyDown about one key at a time, each row fixing the review mode, the side and
// the modifiers. The same kind of key changes its answer with the side: in review mode 2
// FlashcardGood is refused on the question side, while FlashcardHard is accepted on the answer
// side.
TEST_F(NoteEditKeysTest, TheKeyTableDecidesByTheFirstMatchingRow)
{
    struct Case
    {
        const char *why;
        int review;
        Side side;
        QString key;
        unsigned flags;
        bool accepted;
    };
    const Case cases[] = {
        { "EditCopy with a modifier is refused", 0, Side::None, "EditCopy", kCmd, false },
        { "EditCopy without one copies", 0, Side::None, "EditCopy", 0, true },
        { "EditCopyLink copies the URL", 0, Side::None, "EditCopyLink", 0, true },
        { "EditCopyLink only without modifiers", 0, Side::None, "EditCopyLink", kShiftKey, false },
        { "EditCut", 0, Side::None, "EditCut", 0, true },
        { "question side: digits are refused", 2, Side::Question, "FlashcardGood", 0, false },
        { "question side: space flips", 2, Side::Question, "FlashcardFlip", 0, true },
        { "answer side: digits rate", 2, Side::Answer, "FlashcardHard", 0, true },
        { "answer side: nothing to flip", 2, Side::Answer, "FlashcardFlip", 0, false },
        { "a card without flip view has no rating", 2, Side::None, "FlashcardEasy", 0, false },
        { "no rating outside a review", 0, Side::Answer, "FlashcardGood", 0, false },
        { "FlashcardQuestion is refused in a review", 1, Side::None, "FlashcardQuestion", 0, false },
        { "FlashcardQuestion outside one", 0, Side::None, "FlashcardQuestion", 0, true },
        { "the book switch on the answer side", 1, Side::Answer, "FlashcardBook", 0, true },
        { "no book switch on the question side", 1, Side::Question, "FlashcardBook", 0, false },
        { "no book switch outside a review", 0, Side::None, "FlashcardBook", 0, false },
        { "arrows without modifiers", 0, Side::None, KeyCommand::kInputDownArrow, 0, true },
        { "arrows with a modifier belong to others", 0, Side::None, KeyCommand::kInputLeftArrow, kShiftKey,
            false },
        { "nothing pasteable", 0, Side::None, "EditPaste", 0, false },
        { "no comment to stop", 0, Side::None, "EditStopComment", 0, false },
        { "an unknown command", 0, Side::None, "BookMode", 0, false },
    };
    // One editor serves all rows, so each row sets both the review mode and the side; a row that
    // set only one would inherit the other from the row before.
    NoteEditView &e = openOne();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->setReviewMode(c.review);
        setSide(c.side);
        EXPECT_EQ(e.canProcessKeyDown(c.key, c.flags, nullptr), c.accepted);
    }
}

// Covers the answers that depend on something outside the key table's two settings. The steps
// share one editor, so each state is undone before the next is tried; an open popover or sheet
// would otherwise cause the later refusals.
TEST_F(NoteEditKeysTest, StateDependentRowsFollowThePasteboardEditorsPopoverAndSheets)
{
    NoteEditView &e = openOne();
    ui::Pasteboard::generalPasteboard()->setString("text");
    EXPECT_TRUE(e.canProcessKeyDown("EditPaste", 0, nullptr)) << "text is pasteable";
    // The refusal shows only if the audio item replaces the text put there above; leftover text
    // would still be pasteable.
    ui::Pasteboard::generalPasteboard()->setItems({ { { ui::PasteboardType::kMP3, QByteArray("ID3") } } });
    EXPECT_FALSE(e.canProcessKeyDown("EditPaste", 0, nullptr)) << "audio alone is not";

    openTextPopover();
    EXPECT_TRUE(e.canProcessKeyDown("EditStopComment", 0, nullptr)) << "the popover editor edits";
    NotePopoverEditor::dismiss();

    // A plain view controller is enough, because it is the presence of a sheet that counts and not
    // its kind. The same key is accepted outside a review when nothing is presented.
    root->presentViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(e.canProcessKeyDown("FlashcardQuestion", 0, nullptr)) << "another sheet is up";
    root->dismissViewController(false);

    e.moreMenu(e.moreButton());
    EXPECT_FALSE(e.canProcessKeyDown("EditCopy", 0, nullptr)) << "the open popover takes every key";
    EXPECT_FALSE(e.canProcessKeyDown(KeyCommand::kInputLeftArrow, 0, nullptr));

    e.dismissPopover(false);
    // FlashcardBook is refused outside a review, and an open popover would refuse it too, so both
    // conditions are set up before the tick state is read.
    line->setReviewMode(1);
    e.setFrame(QRectF(0, 0, 1000, 800));
    // Starts as true so that the false expected below proves the call wrote to it. The second call
    // then has to turn it back to true.
    bool checked = true;
    EXPECT_TRUE(e.canProcessKeyDown("FlashcardBook", 0, &checked));
    EXPECT_FALSE(checked) << "the card covers the document";
    // Moved up by 500, the 800-point card ends at y = 300 and leaves the space below it to the
    // document.
    e.setFrame(QRectF(0, -500, 1000, 800));
    e.canProcessKeyDown("FlashcardBook", 0, &checked);
    EXPECT_TRUE(checked) << "the card is moved up to show the document";
}

// Sends each key to keyDown and gathers the visible effects into one list, so a row fails both
// when its action is missing and when another one happens as well.
TEST_F(NoteEditKeysTest, EachAcceptedKeyRunsItsAction)
{
    struct Case
    {
        const char *why;
        int review;
        Side side;
        QString key;
        QStringList trace; // what the card did: its flip, the rating the review keeps, the sheet
    };
    const Case cases[] = {
        { "Hard selects segment 0 and rates", 2, Side::Answer, "FlashcardHard", { "rated 0" } },
        { "Good selects segment 1", 2, Side::Answer, "FlashcardGood", { "rated 1" } },
        { "Easy selects segment 2", 2, Side::Answer, "FlashcardEasy", { "rated 2" } },
        { "space on the question side flips forward", 2, Side::Question, "FlashcardFlip",
            { "flips forward" } },
        { "the up arrow on the question side flips backward", 2, Side::Question, KeyCommand::kInputUpArrow,
            { "flips backward" } },
        { "the down arrow on the question side flips forward", 2, Side::Question, KeyCommand::kInputDownArrow,
            { "flips forward" } },
        { "browsing cards the up arrow scrolls instead", 1, Side::Question, KeyCommand::kInputUpArrow, {} },
        { "FlashcardQuestion opens the question settings", 0, Side::None, "FlashcardQuestion",
            { "question sheet n1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each row gets an editor of its own, because a key that starts a turn leaves the page
        // flipping and would spoil the next row.
        NoteEditView &e = openOne();
        line->setReviewMode(c.review);
        setSide(c.side);
        // Rows that expect an effect must also be accepted by canProcessKeyDown. The row with an
        // empty trace, the up arrow while browsing, is let through whatever the answer, since
        // there only the absence of a flip matters.
        ASSERT_TRUE(e.canProcessKeyDown(c.key, 0, nullptr) || c.trace.isEmpty());
        e.keyDown(c.key, 0);
        QStringList heard;
        // Read straight after the key, without letting time pass, because isFlipping tells of a
        // turn that is still under way.
        if (const FlashPageView *page = shownPage(); page && page->isFlipping())
            heard << (page->direction() == 2 ? "flips backward" : "flips forward");
        // Ratings are kept by note id. The flip rows that follow the rating rows expect no such
        // entry, so a rating has to be gone by the time the next row runs.
        if (line->reviewNoteStates().contains("n1"))
            heard << "rated " + line->reviewNoteStates().value("n1").toString();
        // The settings come inside a navigation controller, as its first page. If that page is of
        // another kind or has no note, the id stays empty and the comparison with n1 fails.
        if (auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController())) {
            const auto *settings
                = dynamic_cast<QuestionIndexViewController *>(sheet->viewControllers().first().get());
            heard << "question sheet "
                    + (settings && settings->note() ? settings->note()->noteid() : QString());
        }
        EXPECT_EQ(heard, c.trace);
        // The sheet and the review mode belong to the root and the note line, which outlive this
        // row's editor, so they are reset by hand.
        root->dismissViewController(false);
        line->setReviewMode(0);
    }
}

// EditCopy and EditCut write the same pasteboard type, and only the notecopy or notecut part of
// the link tells them apart, so the data is compared in full.
TEST_F(NoteEditKeysTest, CopyKeysPutTheLinkOrTheUrlOnTheClipboard)
{
    NoteEditView &e = openOne();
    ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
    struct Case
    {
        const char *why;
        QString key;
        QString type;
        QByteArray data;
    };
    const Case cases[] = {
        { "EditCopy copies the note link", "EditCopy", ui::PasteboardType::kNoteLink,
            "revuvivudivud://notecopy/n1" },
        { "EditCopyLink copies the note URL", "EditCopyLink", ui::PasteboardType::kUTF8PlainText,
            "revuvivudivud://note/n1" },
        { "EditCut marks the note cut", "EditCut", ui::PasteboardType::kNoteLink,
            "revuvivudivud://notecut/n1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Emptied for each row, so that data left by an earlier key cannot satisfy the check.
        board->setItems({});
        e.keyDown(c.key, 0);
        EXPECT_EQ(board->dataForPasteboardType(c.type), c.data);
    }
    board->setItems({});
    // keyDown is called without asking canProcessKeyDown first, so it has to ignore the modified
    // key by itself.
    e.keyDown("EditCopy", kCmd);
    EXPECT_EQ(board->numberOfItems(), 0) << "keys with modifiers do nothing";
}

// A step is 0.9 * 400 = 360 points and the offset stays between 0 and 1000 - 400 = 600. So 100
// goes to 460, 500 would reach 860 and stops at 600, 600 goes back to 240, and 0 stays at 0.
TEST_F(NoteEditKeysTest, ArrowsScrollTheCardWithinItsContent)
{
    NoteEditView &e = openOne();
    auto scroll = std::make_shared<ui::ScrollView>(QRectF(0, 0, 400, 400));
    scroll->setContentSize(QSizeF(400, 1000));
    // The scroll view is placed inside the note editor, where the arrow keys have to find it.
    e.noteEditor()->addSubview(scroll);
    struct Case
    {
        const char *why;
        qreal from;
        QString key;
        qreal to;
    };
    const Case cases[] = {
        { "down by 0.9 of the height", 100, KeyCommand::kInputDownArrow, 460 },
        { "near the end, exactly to the end", 500, KeyCommand::kInputDownArrow, 600 },
        { "up by 0.9 of the height", 600, KeyCommand::kInputUpArrow, 240 },
        { "at the top it stays at 0", 0, KeyCommand::kInputUpArrow, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The odd horizontal offset of 7 shows that the arrows change the vertical position alone.
        scroll->setContentOffset(QPointF(7, c.from));
        e.keyDown(c.key, 0);
        settle();
        EXPECT_EQ(scroll->contentOffset(), QPointF(7, c.to));
    }
}

// The same escape notification is posted twice, and each one closes a single layer. If the first
// reached both, the user would lose the card while only meaning to leave the text.
TEST_F(NoteEditKeysTest, EscapeClosesThePopoverEditorFirstThenTheCardEditor)
{
    openOne();
    PostRecorder posted({ "CancelEditNote" });
    openTextPopover();
    post(notif::kEscapeCommand);
    EXPECT_FALSE(NotePopoverEditor::editing());
    EXPECT_TRUE(posted.take().isEmpty()) << "the card editor stays open";
    post(notif::kEscapeCommand);
    EXPECT_EQ(posted.take(), QStringList { "CancelEditNote" });
}

// Sets the display mode before closing and compares it afterwards, together with the posts. As the
// rows use them, mode 0 is the notebook alone, 1 the notebook beside the document and 2 the
// document alone.
TEST_F(NoteEditKeysTest, ClosingTellsTheWorkspaceWhatToShow)
{
    struct Case
    {
        const char *why;
        bool fromNotebook;
        int review;
        int modeBefore;
        int modeAfter;
        QStringList posted;
    };
    // The recorder's text is the notification's name followed by its values, so a changed, added
    // or dropped value fails the comparison too.
    const QString digest
        = "OpenBookDigestView NoteClick=false nomenu=true noselect=false noteid=n1 topicid=T1";
    const Case cases[] = {
        { "from the notebook pane over the document alone: the notebook, no digest", true, 0, 2, 0,
            { "CancelEditNote" } },
        { "from the notebook pane beside the document: nothing changes", true, 0, 1, 1,
            { "CancelEditNote" } },
        { "from the note line: the note in the notebook", false, 0, 2, 2, { digest, "CancelEditNote" } },
        { "a review ends with the notebook alone", false, 2, 2, 0, { "CancelEditNote" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteEditView &e = openOne();
        e.setFromNotebook(c.fromNotebook);
        line->setReviewMode(c.review);
        workspace.mode = StudyDisplayMode(c.modeBefore);
        // Created after the editor has opened, so that only the posts of closing are heard. Their
        // order counts: the digest comes before CancelEditNote.
        PostRecorder posted({ "OpenBookDigestView", "CancelEditNote" });
        e.closeNoteEdit();
        EXPECT_EQ(int(workspace.mode), c.modeAfter);
        EXPECT_EQ(posted.take(), c.posted);
        // Closing ends the review in every row, including the one that started in mode 2.
        EXPECT_EQ(line->reviewMode(), 0);
    }
}

// Unlike closeNoteEdit, the button's action first looks at the side: while the question shows, the
// press is spent on turning the card and the editor stays open.
TEST_F(NoteEditKeysTest, TheCloseButtonTurnsALeftQuestionSideFirst)
{
    NoteEditView &e = openOne();
    setSide(Side::Question);
    PostRecorder posted({ "CancelEditNote" });
    e.closeNoteEditAction();
    EXPECT_TRUE(shownPage()->isFlipping()) << "the question turns to the answer";
    EXPECT_TRUE(posted.take().isEmpty());
    // Setting the answer side directly stands for the finished turn, so the second press finds
    // nothing left to flip and closes.
    setSide(Side::Answer);
    e.closeNoteEditAction();
    EXPECT_EQ(posted.take(), QStringList { "CancelEditNote" });
}

TEST_F(NoteEditKeysTest, DeletingTheShownNoteClosesEvenWhenTheStoreLostIt)
{
    NoteEditView &e = openOne();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Saved before the recorder starts, so that a refresh caused by the setup is not taken for one
    // of deleteNote's.
    ASSERT_TRUE(tool->savedb());
    PostRecorder posted({ "RefreshAfterDBChange", "CancelEditNote" });
    const QStringList both { "RefreshAfterDBChange changed=2 topicid=T1", "CancelEditNote" };
    e.deleteNote();
    EXPECT_EQ(tool->getNoteFromId("n1"), nullptr);
    EXPECT_EQ(posted.take(), both);

    NoteEditView &again = open({ storeNote("n2", "note 2") });
    ASSERT_TRUE(tool->savedb());
    // The store drops the note while the editor still shows it. deleteNote then has nothing left
    // to find, but must send the same refresh and close posts in the same order.
    tool->deleteBookNote("n2");
    ASSERT_TRUE(tool->savedb());
    again.deleteNote();
    EXPECT_EQ(posted.take(), QStringList({ "RefreshAfterDBChange changed=2 topicid=T1", "CancelEditNote" }))
        << "a note the store lost still closes the editor";
}

// Both hand-offs run on the same editor, so the first one's close must leave it able to serve the
// second. Each time the notes are posted before the close.
TEST_F(NoteEditKeysTest, HandOffPostsTheShownNotesThenCloses)
{
    NoteEditView &e = openOne();
    PostRecorder posted({ "GoNotebook", "GoMindMap", "CancelEditNote" });
    e.goTableview();
    e.goMindmap();
    const QStringList heard = posted.take();
    // Fatal, because the lines below index the list up to 3.
    ASSERT_EQ(heard.size(), 4);
    EXPECT_TRUE(heard.at(0).startsWith("GoNotebook notes="));
    EXPECT_EQ(heard.at(1), "CancelEditNote");
    EXPECT_TRUE(heard.at(2).startsWith("GoMindMap notes="));
    EXPECT_EQ(heard.at(3), "CancelEditNote");
}

TEST_F(NoteEditKeysTest, DropsAreTakenInsideAnEditableEditorWithAShownNote)
{
    NoteEditView &e = openOne();
    struct Case
    {
        const char *why;
        QPointF at; // window coordinates; the editor lies at the window's origin
        bool editable;
        bool taken;
    };
    const Case cases[] = {
        { "inside while notes may be edited", { 500, 400 }, true, true },
        { "outside the editor", { 1050, 400 }, true, false },
        { "not editable (a review, a shared notebook)", { 500, 400 }, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editability.editable = c.editable;
        const QVariantMap info { { ui::DragInfo::kLocation, c.at } };
        // checkDragging answers with the view that takes the drop, so acceptance means getting
        // this very editor back.
        EXPECT_EQ(e.checkDragging(info) == &e, c.taken);
    }

    QVariantMap dropped;
    // The handler writes to a local variable through a reference while the notification center is
    // shared. It must be removed before the test returns, which is why the checks in between are
    // EXPECT and not ASSERT.
    const quint64 observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&dropped](const fnd::Notification &n) { dropped = n.userInfo(); });
    const QVariantMap drop { { ui::DragInfo::kLocation, QPointF(500, 400) },
        { "draggingFromSelection", true } };
    // Editability is still false from the last row and the drop goes through: refusing on that
    // ground is checkDragging's part, asked before the drop.
    EXPECT_TRUE(e.performDragOperation(drop));
    EXPECT_EQ(dropped.value("note").value<std::shared_ptr<CvBookNote>>(), e.noteEditor()->firstNote());
    EXPECT_FALSE(dropped.contains("draggingFromSelection"));

    // Cleared so that an empty map afterwards proves the second drop posted nothing.
    dropped.clear();
    NoteEditView &empty = open({});
    EXPECT_FALSE(empty.performDragOperation(drop)) << "no shown note";
    EXPECT_TRUE(dropped.isEmpty()) << "and nothing posted";
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
}

// The two answers are not opposites: outside a review, or without a flip view, both are false, so
// a caller cannot derive one from the other.
TEST_F(NoteEditKeysTest, TheStudySidesFollowTheFlipViewDuringAReview)
{
    struct Case
    {
        const char *why;
        int review;
        Side side;
        bool question, answer;
    };
    const Case cases[] = {
        { "no review: neither side", 0, Side::Question, false, false },
        { "flip view visible: the question", 2, Side::Question, true, false },
        { "flip view hidden: the answer", 2, Side::Answer, false, true },
        { "no flip view: neither", 1, Side::None, false, false },
    };
    NoteEditView &e = openOne();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line->setReviewMode(c.review);
        setSide(c.side);
        EXPECT_EQ(e.studyQuestion(), c.question);
        EXPECT_EQ(e.studyAnswer(), c.answer);
    }
}
