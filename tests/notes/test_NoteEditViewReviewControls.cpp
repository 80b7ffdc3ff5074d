// The controls of a review around the card: mark mode and its hashtag pane (or, in a narrow
// editor, the tag editor), the leftward drag that closes the contents overlay, and speech that a
// review's end stops.
#include "NoteEditReviewFixture.h"

#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/uikit/Popover.h"

#include "support/WavBytes.h"

#include <QScopeGuard>

using vltest::NoteEditReviewTest;
using vltest::PostRecorder;

namespace {
// A hashtag editor that counts its appearances and notes whether its view lay in a card editor
// at each.
class TagEditor : public ui::ViewController
{
public:
    void viewWillAppear(bool) override
    {
        ++appearances;
        bool inCard = false;
        // Climbs from the editor's view towards the window and stops at the first card editor. A
        // view that is not loaded yet, or has no superview, counts as outside.
        for (const ui::View *v = isViewLoaded() ? view()->superview() : nullptr; v && !inCard;
             v = v->superview())
            inCard = dynamic_cast<const NoteEditView *>(v) != nullptr;
        inCardAtAppearance << inCard;
    }
    int appearances = 0;
    QList<bool> inCardAtAppearance;
};

// A workspace whose reader pane has a hashtag editor: it records what it is handed, and the
// resets of its notebook pane.
class TaggingHost : public vltest::FakeNoteEditHost
{
public:
    // Records the delay and resets nothing, so a test can read when the reset was asked for.
    void resetNotebookPane(int reloadDelayMs) override { resets << reloadDelayMs; }
    std::shared_ptr<ui::ViewController> hashtagEditor() const override { return editor; }
    std::shared_ptr<ui::ViewController> prepareHashtagEditor(const QStringList &tags,
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done) override
    {
        tagged << tags.join(',');
        // Unlike `tagged`, which grows by one entry per call, the notes are replaced, so they
        // describe the latest call.
        taggedNotes.clear();
        for (const auto &n : notes)
            taggedNotes << n->noteid();
        // The callback is kept, not run: a test plays the user's \"done\" by calling it when it is
        // ready.
        finish = std::move(done);
        return editor;
    }
    QStringList tagged;
    QStringList taggedNotes;
    // Empty until the editor has been prepared once, so a test has to check it before calling it.
    std::function<void()> finish;
    QList<int> resets;
    // One controller serves all card editors of a test, so its view has to move from one to the
    // next.
    std::shared_ptr<TagEditor> editor = std::make_shared<TagEditor>();
};

class ReviewControlsTest : public NoteEditReviewTest
{
protected:
    void SetUp() override
    {
        NoteEditReviewTest::SetUp();
        // The base SetUp() has filled the plain host by now; its topics are copied before this
        // host takes its place, or the cards' topics would be unknown to it.
        tagging.topics = editHost.topics;
        useEditHost(&tagging);
        // Stored in archived form, and before an editor is opened, so that each one finds the two
        // hashtags.
        fnd::UserDefaults::standardUserDefaults().setObject(
            fnd::ArchiveCodec::encode(QVariantList { "#a", "#b" }), NoteEditView::kHashtagsKey);
    }
    void TearDown() override
    {
        // The user defaults outlast the test, and the hashtags would show up in the next one.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(NoteEditView::kHashtagsKey);
        NoteEditReviewTest::TearDown();
    }
    // A finger dragged over the window from `from` by `by` in ten steps of 10 ms, left down.
    int dragBy(const QPointF &from, const QPointF &by)
    {
        ui::AnimationClock &clock = ui::AnimationClock::shared();
        double t = clock.now();
        // The touch id is handed to the caller, who must end the touch with it; until then the
        // finger counts as down.
        const int id = window->beginTouch(from, t);
        for (int step = 1; step <= 10; ++step) {
            // The animation clock and the touch's time stamp move together, so the speed of the
            // drag agrees with the animations. A drag by (-60, -10) moves (-6, -1) in each step.
            t += 0.01;
            clock.advanceTo(t);
            window->moveTouch(id, from + by * (step / 10.0), t);
        }
        return id;
    }

    // Handed over by address, so it has to be a member that lasts through TearDown() and not a
    // local of a test.
    TaggingHost tagging;
};
} // namespace

TEST_F(ReviewControlsTest, MarkTogglesMarkModeAndAsksForTheCardAgainOnItsSide)
{
    struct Case
    {
        const char *why;
        int reviewMode;
        bool answerSide;
        bool selected;
    };
    // Mark mode starts off; each case toggles it, so the cases alternate on and off.
    const Case cases[] = {
        { "on in a study review, from the answer side", 2, true, true },
        { "off again, from the question side", 2, false, false },
        { "on while browsing", 1, false, true },
        { "off while browsing", 1, false, false },
    };
    const auto cards = storeCards(2);
    int expectedMode = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteEditView &e = study(cards, c.reviewMode);
        if (c.answerSide)
            flipShown();
        PostRecorder posted({ "PopupEditNote" });
        e.mark(e.markButton());
        // Mark mode is 0 or 1, so one minus the old value is the expected toggle: 1, 0, 1, 0 over
        // the four cases.
        expectedMode = 1 - expectedMode;
        EXPECT_EQ(line->markMode(), expectedMode);
        EXPECT_EQ(
            fnd::UserDefaults::standardUserDefaults().integerForKey(NoteLineViewController::kMarkModeKey),
            expectedMode)
            << "mark mode outlives the editor";
        EXPECT_EQ(e.markButton()->isSelected(), c.selected);
        // The request carries the side that was up, because the card is opened anew and would
        // otherwise start on its question again.
        EXPECT_EQ(posted.take(),
            QStringList {
                QStringLiteral("PopupEditNote needsFlip=%1 note=").arg(c.answerSide ? "true" : "false") });
        EXPECT_EQ(e.popover(), nullptr) << "no tag editor in a wide editor";
        // The note line opens the card again, with the pane or without, on the same side.
        NoteEditView *reopened = line->noteEditView();
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->editingNoteId(), "c1");
        EXPECT_EQ(reopened->markWidth(), c.selected ? NoteEditView::kMarkWidth : 0);
        // Returning to the answer side takes a moment after opening, so the side is checked once
        // the delay and the turn are over.
        advance(200);
        settle();
        EXPECT_EQ(reopened->studyAnswer(), c.answerSide);
    }
}

TEST_F(ReviewControlsTest, ANarrowEditorOpensTheTagEditorInsteadOfMarkMode)
{
    struct Case
    {
        const char *why;
        qreal width;
        bool tagEditor;
    };
    const Case cases[] = {
        { "639 points wide: the tag editor", 639, true },
        { "640 points wide: mark mode", 640, false },
    };
    const auto cards = storeCards(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case has to start with mark mode off, as the wide editor toggles it and the value
        // is kept in the user defaults.
        line->setMarkMode(0);
        tagging.tagged.clear();
        line->setReviewMode(2);
        // open() is used instead of study() because the width matters here, so the review mode is
        // set by hand just before it.
        NoteEditView &e = open(cards, c.width);
        PostRecorder posted({ "PopupEditNote" });
        e.mark(e.markButton());
        // The narrow editor must leave mark mode untouched and ask for no reopening; the tag
        // editor appears in a popover over the same card.
        EXPECT_EQ(line->markMode(), c.tagEditor ? 0 : 1);
        EXPECT_EQ(posted.take().size(), c.tagEditor ? 0 : 1);
        EXPECT_EQ(tagging.tagged, c.tagEditor ? QStringList { "#a,#b" } : QStringList {});
        // A missing popover and one of another type both give null here, so one check covers the
        // wide and the narrow case.
        auto *bubble = dynamic_cast<ui::Popover *>(e.popover());
        EXPECT_EQ(bubble != nullptr, c.tagEditor);
        if (bubble)
            EXPECT_EQ(bubble->contentViewController(), tagging.editor.get());
    }
}

TEST_F(ReviewControlsTest, TheHashtagPaneIsFilledAFifthOfASecondAfterTheTilingAndItsDoneLeavesMarkMode)
{
    // Turned on before the card opens, because the pane's room is set aside while the editor is
    // laid out.
    line->setMarkMode(1);
    const auto cards = storeCards(3);
    NoteEditView &e = study(cards);
    ASSERT_EQ(e.markWidth(), NoteEditView::kMarkWidth);
    ASSERT_TRUE(e.markButton()->isSelected());
    EXPECT_EQ(e.sysHashtags(), QStringList({ "#a", "#b" }));
    // The pane is the hashtag editor's view, told at once that it appears.
    EXPECT_EQ(e.hashtagPane(), tagging.editor->view());
    EXPECT_EQ(e.hashtagPane()->superview(), e.editFrameView());
    // The pane takes the right-hand 200 points of the 1000 wide editor, from 30 below the top down
    // to its bottom edge at 800.
    EXPECT_EQ(e.hashtagPane()->frame(), QRectF(800, 30, 200, 770));
    EXPECT_EQ(tagging.editor->appearances, 1);
    EXPECT_EQ(tagging.editor->inCardAtAppearance, QList<bool> { true }) << "told once it lies in the card";

    // The first fill would be due at 200 ms. Moving to c2 at 150 ms starts the wait again, so 150
    // ms later nothing may have been filled; the last 50 ms complete the new 200 ms.
    advance(150);
    e.nextNote(); // tiles again: the pending fill starts over
    settle();
    advance(150);
    EXPECT_TRUE(tagging.tagged.isEmpty()) << "not before 0.2 s after the last tiling";
    advance(50);
    EXPECT_EQ(tagging.tagged, QStringList { "#a,#b" }) << "once";
    // The notes are taken when the fill runs, not when it was first planned, so c2 is handed over
    // and not c1.
    EXPECT_EQ(tagging.taggedNotes, QStringList { "c2" }) << "the shown card's notes";
    // The fill tells the editor a second time that it appears, and again while its view lies in
    // the card.
    EXPECT_EQ(tagging.editor->appearances, 2);
    EXPECT_EQ(tagging.editor->inCardAtAppearance, QList<bool>({ true, true }));

    PostRecorder posted({ "PopupEditNote" });
    ASSERT_TRUE(tagging.finish);
    // Runs the callback as the hashtag editor would when its user is done.
    tagging.finish();
    EXPECT_EQ(line->markMode(), 0) << "done leaves mark mode";
    EXPECT_FALSE(e.markButton()->isSelected());
    EXPECT_EQ(posted.take().size(), 1) << "and asks for the card without the pane";

    // This editor opens with mark mode off. The long wait shows that no fill left over from the
    // previous editor still runs.
    NoteEditView &plain = study(cards);
    tagging.tagged.clear();
    advance(1000);
    EXPECT_EQ(plain.markWidth(), 0);
    EXPECT_EQ(plain.hashtagPane(), nullptr);
    EXPECT_EQ(tagging.editor->view()->superview(), nullptr) << "taken out of the last editor";
    EXPECT_TRUE(tagging.tagged.isEmpty()) << "no pane, nothing to fill";
}

TEST_F(ReviewControlsTest, ALeftwardDragClosesTheContentsOverlayAsItBegins)
{
    struct Case
    {
        const char *why;
        QPointF by;
        bool closesWhileDown;
    };
    // The direction decides, not just the sign of x: (-20, -60) also goes left but is mostly
    // vertical, so it does not close the overlay while the finger is down.
    const Case cases[] = {
        { "leftward: closed while the finger is down", { -60, -10 }, true },
        { "rightward: closed only by the touch's end", { 60, 0 }, false },
        { "mostly upward: closed only by the touch's end", { -20, -60 }, false },
    };
    root->view()->setHidden(true); // the root's view lies over the test's tree
    NoteEditView &e = study(storeCards(2));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        e.popupContents();
        settle();
        ASSERT_TRUE(e.backView());
        // On the dimmed ground, to the right of the 300 wide overlay.
        const QPointF from(700, 400);
        const int finger = dragBy(from, c.by);
        // Checked with the finger still down, which separates closing by the drag from closing by
        // the end of the touch.
        EXPECT_EQ(e.backView() == nullptr, c.closesWhileDown);
        window->endTouch(finger, from + c.by, ui::AnimationClock::shared().now() + 0.01);
        settle();
        EXPECT_EQ(e.backView(), nullptr);
        EXPECT_EQ(e.flashContentsView(), nullptr);
        // The drag belongs to the overlay's ground, so the card under it must not have been moved
        // along.
        EXPECT_EQ(e.editFrameView()->frame().topLeft(), QPointF(0, 0)) << "the card stays in place";
    }
}

TEST_F(ReviewControlsTest, TheEndOfAReviewStopsSpeechBeforeItKeepsThePosition)
{
    SpeechManager &speech = SpeechManager::sharedInstance();
    auto fake = std::make_unique<media::FakeSpeechEngine>();
    // The player takes ownership of the engine below, so a plain pointer is kept for reading its
    // log; it is valid while that engine is installed.
    media::FakeSpeechEngine *engine = fake.get();
    speech.player().setEngine(std::move(fake));
    // The speech manager is shared by the whole process, so the fake has to be taken out again
    // even when a failed ASSERT leaves the test early.
    const auto restore = qScopeGuard([&speech] { speech.player().setEngine(nullptr); });
    const auto cards = storeCards(3);
    NoteEditView &e = study(cards);
    speech.startSpeechNotes(cards, cards.first());
    ASSERT_TRUE(speech.speaking());
    ASSERT_EQ(e.editingNoteId(), "c1");

    PostRecorder posted({ "SpeechStopped", "CancelEditNote" });
    e.closeNoteEdit();
    EXPECT_FALSE(speech.speaking());
    // The order counts: speech moves from note to note, so it has to be silent before the review
    // is wound up.
    EXPECT_EQ(posted.take(), QStringList({ "SpeechStopped", "CancelEditNote" }));
    EXPECT_TRUE(engine->log().contains("stop immediate"));
    // Read under the study key, which is used when the line has no filter of its own.
    EXPECT_EQ(FlashcardsProgress::read().value(FlashcardsProgress::key({ "T1" }, QStringLiteral("#QA#"))),
        QVariant("c1"))
        << "the card shown when the review ended";
    EXPECT_EQ(tagging.resets, QList<int> { 1000 }) << "the notebook pane lists its notes a second later";

    // Long enough for a line that was still queued to start, had stopping not dropped the queue.
    advance(5000);
    EXPECT_FALSE(speech.speaking()) << "no later line starts it again";
}

TEST_F(ReviewControlsTest, ADownwardDragOnAQuestionTurnsItToTheAnswerWithItsRating)
{
    root->view()->setHidden(true); // the root's view lies over the test's tree
    NoteEditView &e = study(storeCards(2));
    ASSERT_TRUE(e.studyQuestion());
    const QPointF from(500, 400);
    // Input 250 (x 1.2 at sensitivity 40) turns it completely.
    const QPointF by(0, 0.8 * 250 / FlashPageView::kDragFactor);
    const int finger = dragBy(from, by);
    // The release comes 10 ms after the last move, in step with the drag. The turn then has to
    // finish by itself while the test settles.
    window->endTouch(finger, from + by, ui::AnimationClock::shared().now() + 0.01);
    settle();
    EXPECT_TRUE(e.studyAnswer());
    EXPECT_FALSE(e.testResult()->isHidden()) << "the answer side shows the rating";
    // A vertical drag must go to the flip and not to the horizontal paging, which could have moved
    // the editor to c2.
    EXPECT_EQ(e.editingNoteId(), "c1") << "the pages did not move";
}

TEST_F(ReviewControlsTest, TheAnswerPlaysTheCardsRecordingsAndTurningBackStopsThem)
{
    root->view()->setHidden(true); // the root's view lies over the test's tree
    // Declared before the player, whose second callback refers to it. A key that is not in the
    // table gives empty bytes.
    QHash<QString, QByteArray> media { { "one", vltest::wavBytes(4000) } };
    CvAudioPlayer player([] { return std::make_unique<media::FakeAudioPlayback>(vltest::wavDurationMs); },
        [&](const QString &md5) { return media.value(md5); });
    // The card is stored singly to give it recordings, so the topic it belongs to has to be
    // inserted by hand as well.
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    const QVariantList recordings { QVariantMap { { "type", "AudioNote" }, { "audio", "one" } } };
    const auto card = storeNote("c1", "question 1", { { "notes", recordings } });
    NoteEditView &e = study({ card, storeNote("c2", "question 2") });
    // Replaces the editor's player with one whose playback is faked, before the first flip could
    // start a recording.
    e.setAudioPlayer(player);
    ASSERT_TRUE(e.studyQuestion());

    // The action of the flip button, used for both directions here, where the test above turns the
    // card by a drag.
    e.flip();
    settle();
    EXPECT_TRUE(e.studyAnswer());
    EXPECT_FALSE(e.testResult()->isHidden()) << "the answer side shows the rating";
    EXPECT_EQ(player.currentPlay(), "one") << "and plays the card's recording";

    e.flip();
    settle();
    EXPECT_TRUE(e.studyQuestion()) << "the flip button turns the answer back to the question";
    EXPECT_TRUE(e.testResult()->isHidden());
    // An empty name means that nothing is playing; a recording left running would go on giving the
    // answer away on the question side.
    EXPECT_TRUE(player.currentPlay().isEmpty()) << "the recording stops";
}
