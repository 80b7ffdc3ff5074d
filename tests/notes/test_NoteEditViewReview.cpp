// Flashcard review in the card editor: question sides, ratings into the store and the review's
// states, the automatic repetition check, the review position, the contents overlay and the end
// of a review. The note line studies (review mode 2) over the document alone; time and flips run
// on the test's clocks.
#include "NoteEditReviewFixture.h"

#include "outline/DigestTableView.h"
#include "platform/uikit/Button.h"
#include "support/FakeStudyPaneQuestions.h"
#include "support/PngBytes.h"

#include <QBuffer>

using vltest::NoteEditReviewTest;
using vltest::PostRecorder;

namespace {
// Colours equal but for the rounding of a premultiplied pixel.
bool sameColour(QRgb a, QRgb b)
{
    // Each channel may differ by one step: 254 matches 255, 253 does not. Alpha is not compared.
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
        && std::abs(qBlue(a) - qBlue(b)) <= 1;
}
} // namespace

TEST_F(NoteEditReviewTest, StudyingStartsEachCardOnItsQuestionAndTheFlipShowsTheRating)
{
    // Called without a mode, study() starts a study review, in which cards have a question side;
    // the browsing test passes 1 instead.
    NoteEditView &e = study(storeCards(2));
    ASSERT_TRUE(shownFlip());
    EXPECT_FALSE(shownFlip()->isHidden()) << "the question side first";
    // The last frame is the question side, which is the one showing before any flip.
    EXPECT_EQ(shownFlip()->frames().last().text, "question 1");
    EXPECT_TRUE(e.studyQuestion());
    EXPECT_TRUE(e.testResult()->isHidden());
    EXPECT_TRUE(e.bookButton()->isHidden()) << "the book switch belongs to the answer side";

    // The rating control and the book switch hang on the side that is up, so each flip has to
    // update them together with the card.
    flipShown();
    EXPECT_TRUE(shownFlip()->isHidden());
    EXPECT_TRUE(e.studyAnswer());
    EXPECT_FALSE(e.testResult()->isHidden()) << "the answer side shows the rating";
    EXPECT_FALSE(e.bookButton()->isHidden());

    flipShown();
    EXPECT_TRUE(e.studyQuestion()) << "a second flip turns back to the question";
    EXPECT_TRUE(e.testResult()->isHidden());
}

TEST_F(NoteEditReviewTest, BrowsingCardsHaveNoQuestionSide)
{
    NoteEditView &e = study(storeCards(2), 1);
    // The page is checked first, so that the missing flip view below means a card without a
    // question side and not a missing card.
    ASSERT_TRUE(shownPage());
    EXPECT_EQ(shownPage()->flipView(), nullptr);
    EXPECT_FALSE(e.isQAMode());
    EXPECT_TRUE(e.flipButton()->isHidden());
}

TEST_F(NoteEditReviewTest, GoodRecordsEaseOneAndShowsTheNextCardAFifthOfASecondLater)
{
    const auto cards = storeCards(3);
    NoteEditView &e = study(cards);
    PostRecorder posted({ "RecalcDueCount" });
    // The rating control is hidden on the question side, so the card is turned before it is rated.
    flipShown();
    rate(1);
    // The state, the stored activity and the notification are checked before the clock moves: the
    // rating itself has to do all of this, and only the page change is delayed.
    EXPECT_EQ(line->reviewNoteStates().value("c1"), QVariant(1));
    EXPECT_TRUE(onDisk("Activity", "noteid", "c1")) << "the review is on disk when the rating returns";
    EXPECT_EQ(posted.take(), QStringList { "RecalcDueCount" });
    EXPECT_TRUE(e.studyDirty());

    // The clock stops 1 ms short of the 200 ms delay and then completes it, which pins the delay
    // from both sides.
    advance(199);
    EXPECT_EQ(e.editingNoteId(), "c1");
    advance(1);
    EXPECT_EQ(e.editingNoteId(), "c2");
    EXPECT_TRUE(e.studyQuestion()) << "the next card starts on its question";
    EXPECT_TRUE(e.testResult()->isHidden());

    // Back on the rated card its rating shows selected, the control still hidden.
    e.prevNote();
    settle();
    EXPECT_EQ(e.editingNoteId(), "c1");
    EXPECT_EQ(e.testResult()->selectedSegmentIndex(), 1);
    EXPECT_TRUE(e.testResult()->isHidden());
}

TEST_F(NoteEditReviewTest, TheLastCardStaysAfterItsRating)
{
    NoteEditView &e = study(storeCards(2));
    e.nextNote();
    settle();
    ASSERT_EQ(e.editingNoteId(), "c2");
    flipShown();
    rate(2);
    // Five times the usual delay passes without a page change, so the last card neither wraps
    // round to c1 nor runs past the end.
    advance(1000);
    EXPECT_EQ(e.editingNoteId(), "c2");
    EXPECT_EQ(line->reviewNoteStates().value("c2"), QVariant(2));
}

TEST_F(NoteEditReviewTest, ARatingTheStoreRefusesStillAdvancesWithoutRecalcDueCount)
{
    NoteEditView &e = study(storeCards(2));
    flipShown();
    PostRecorder posted({ "RecalcDueCount", "RefreshAfterDBChange" });
    // The services are missing for the length of the rating alone and are put back at once, since
    // the next card and the later checks need them again.
    AppStoreServices::setCurrent(nullptr); // no store answers the rating
    rate(0);
    AppStoreServices::setCurrent(m_services.get());
    // A refused rating still announces a refresh, but no RecalcDueCount, which would go out only
    // for a rating that was stored.
    EXPECT_EQ(posted.take(), QStringList { "RefreshAfterDBChange changed=8 note= noupdate=true topicid=T1" });
    // Not dirty means that closing now has no ratings to save, while the review's own states still
    // hold the 0 and the page still moves on.
    EXPECT_FALSE(e.studyDirty());
    EXPECT_EQ(line->reviewNoteStates().value("c1"), QVariant(0)) << "the review still counts it";
    advance(200);
    EXPECT_EQ(e.editingNoteId(), "c2");
}

TEST_F(NoteEditReviewTest, TheRepetitionCheckNeedsTwoQuestionPartsAndTwoSecondsOnTheAnswer)
{
    struct Case
    {
        const char *why;
        int parts;
        bool flipBack;
        bool scheduled;
    };
    // The first case varies the number of parts and the third the time on the answer, so each
    // condition fails alone while the other holds.
    const Case cases[] = {
        { "a card of one part is never offered", 1, false, false },
        { "two parts are offered after 2 s", 2, false, true },
        { "flipping back within 2 s cancels the check", 2, true, false },
    };
    const QString options = QStringLiteral("{\"AutoRepetition\": true}");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case stores a card with the id c1 again, so the store has to be emptied first; a
        // due date from an earlier case would spoil the check.
        emptyStore();
        first.reset();
        const auto cards = storeCards(1, c.parts, options);
        PostRecorder posted({ "RepetitionDirty" });
        NoteEditView &e = study(cards);
        flipShown();
        EXPECT_EQ(e.reviewingNoteId(), "c1");
        // The answer is up for 1 s, then perhaps turned back, then the clock reaches the 2 s mark.
        // The last 3 s give a check that wrongly repeats the time to do so.
        advance(1000);
        if (c.flipBack)
            flipShown();
        advance(1000);
        advance(3000);
        // A valid due date is the trace a completed check leaves in the store.
        EXPECT_EQ(tool()->getDueDateOfNote("c1").isValid(), c.scheduled);
        EXPECT_EQ(posted.take().size(), c.scheduled ? 1 : 0) << "once per showing";
        // Leaves the review before the next round empties the store under it.
        line->setReviewMode(0);
    }
}

TEST_F(NoteEditReviewTest, ClosingSavesTheRatingsOnlyWhenOneWasAccepted)
{
    for (const bool rated : { false, true }) {
        SCOPED_TRACE(rated ? "rated" : "not rated");
        emptyStore();
        first.reset();
        NoteEditView &e = study(storeCards(2));
        // The cards are stored but not yet saved. These pending changes show whether closing
        // saved: they are gone after a save and still there without one.
        ASSERT_TRUE(main()->hasChanges());
        PostRecorder posted({ "RepetitionDirty", "CancelEditNote" });
        if (rated) {
            flipShown();
            rate(1);
        }
        e.closeNoteEdit();
        // With a rating, RepetitionDirty has to come before CancelEditNote; the lists are compared
        // in order.
        const QStringList expected
            = rated ? QStringList { "RepetitionDirty", "CancelEditNote" } : QStringList { "CancelEditNote" };
        EXPECT_EQ(posted.take(), expected);
        // An unrated review leaves the pending changes alone, so the flag is the reverse of
        // `rated`.
        EXPECT_EQ(main()->hasChanges(), !rated) << "the store is saved with the ratings alone";
        EXPECT_EQ(onDisk("Activity", "noteid", "c1") != nullptr, rated);
        EXPECT_EQ(line->reviewMode(), 0);
        EXPECT_EQ(workspace.mode, StudyDisplayMode::NotebookOnly) << "the notebook alone";
        EXPECT_FALSE(e.isQAMode());
        EXPECT_TRUE(e.testResult()->isHidden());
    }
}

TEST_F(NoteEditReviewTest, AReviewStartedFromTheLibraryEndsThere)
{
    NoteEditView &e = study(storeCards(1));
    // Closing is expected to use the flag up as well as follow it, so a later review does not
    // return to the library by mistake.
    line->setReviewFromHome(true);
    e.closeNoteEdit();
    EXPECT_FALSE(line->reviewFromHome());
    EXPECT_TRUE(editHost.calls.contains("goRootHome"));
}

TEST_F(NoteEditReviewTest, TheReviewPositionIsKeptUnderTheStudyFilterAndTheNoteLinesFilter)
{
    struct Case
    {
        const char *why;
        QString filter;
        int entries;
    };
    // The position is stored under the study key and under the line's filter. When the filter is
    // \"#QA#\" both give the same key, so the map holds one entry; with \"question\" it holds two.
    const Case cases[] = {
        { "no filter: the study key alone", QString(), 1 },
        { "#QA# meets the study key", "#QA#", 1 },
        { "another filter gets its own entry", "question", 2 },
    };
    const auto cards = storeCards(2, 2); // cards with a question and an answer pass "#QA#"
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The map lives in the user defaults and would carry over from case to case, making the
        // entry counts below wrong.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(FlashcardsProgress::kDefaultsKey);
        NoteEditView &e = study(cards);
        // Set after study(), so the cards are already open and c1 is still the one shown at
        // closing.
        line->setSearchFilter(c.filter);
        e.closeNoteEdit();
        const QVariantMap map = FlashcardsProgress::read();
        EXPECT_EQ(map.size(), c.entries);
        EXPECT_EQ(map.value(FlashcardsProgress::key({ "T1" }, QStringLiteral("#QA#"))), QVariant("c1"));
        if (!c.filter.isEmpty()) {
            EXPECT_EQ(map.value(FlashcardsProgress::key({ "T1" }, c.filter)), QVariant("c1"));
        }
        // Cleared so that the next case opens its cards without a filter.
        line->setSearchFilter(QString());
    }
}

TEST_F(NoteEditReviewTest, ADamagedProgressMapReadsAsEmpty)
{
    // The stored bytes are not a valid archive, so reading has to fail into an empty map instead
    // of passing the failure on.
    fnd::UserDefaults::standardUserDefaults().setObject(
        QByteArray("not an archive"), FlashcardsProgress::kDefaultsKey);
    EXPECT_TRUE(FlashcardsProgress::read().isEmpty());
    NoteEditView &e = study(storeCards(1));
    // Saving must not be blocked by the damaged value: it starts from the empty map and leaves one
    // with a single entry.
    e.saveFlashcardsProgress("c1");
    EXPECT_EQ(FlashcardsProgress::read().size(), 1) << "a new map replaces the damaged one";
}

TEST_F(NoteEditReviewTest, TheContentsOverlayOpensOnceAndATapOnTheDimmedGroundClosesIt)
{
    // The workspace answers the panes that the note line is reviewing, as it does in a review.
    vltest::FakeStudyPaneQuestions workspace;
    // The local object hides the fixture's member of the same name, so the flag is set on this
    // one.
    workspace.reviewing = true;
    NoteEditView &e = study(storeCards(2));
    PostRecorder posted({ "FocusNoteInDigestView" });
    e.popupContents();
    // The second call comes before the first has settled, and must neither add a second overlay
    // nor post a second notification.
    e.popupContents();
    settle();
    int overlays = 0;
    // Counted among the subviews, because flashContentsView() names one view and could not reveal
    // a second left behind it.
    for (const auto &child : e.subviews())
        overlays += dynamic_cast<DigestTableView *>(child.get()) != nullptr;
    EXPECT_EQ(overlays, 1);
    ASSERT_TRUE(e.flashContentsView());
    EXPECT_EQ(e.flashContentsView()->frame(), QRectF(0, 0, 300, 800));
    EXPECT_TRUE(e.flashContentsView()->flashCardsOutline());
    EXPECT_EQ(e.flashContentsView()->currTopic(), "T1");
    EXPECT_EQ(posted.take().size(), 1);
    EXPECT_FALSE(e.canProcessKeyDown("EditCopy", 0, nullptr)) << "the overlay's ground takes no keys";

    root->view()->setHidden(true); // the root's view lies over the test's tree
    // The overlay covers x from 0 to 300, so x = 700 falls on the dimmed ground beside it.
    click(QPointF(700, 400));
    // The ground goes at once, while the overlay itself is gone only after the settling below.
    EXPECT_EQ(e.backView(), nullptr);
    settle();
    EXPECT_EQ(e.flashContentsView(), nullptr);
    for (const auto &child : e.subviews())
        EXPECT_EQ(dynamic_cast<DigestTableView *>(child.get()), nullptr);
    EXPECT_TRUE(e.canProcessKeyDown("EditCopy", 0, nullptr));
}

TEST_F(NoteEditReviewTest, AQuestionPictureFitsTheWidthOrTheHeight)
{
    struct Case
    {
        const char *why;
        QSizeF picture;
        QRectF placed;
    };
    const QSizeF view(400, 300);
    // The scale is the smaller of 400 / width and 300 / height. For 800 x 200 that is 0.5, giving
    // 400 x 100 with (300 - 100) / 2 = 100 above it; for 100 x 600 it is also 0.5, giving 50 x 300
    // with 175 to the left. The last picture is enlarged tenfold, so small pictures do not keep
    // their size.
    const Case cases[] = {
        { "a wide picture fills the width, centred vertically", { 800, 200 }, { 0, 100, 400, 100 } },
        { "a tall picture fills the height, centred horizontally", { 100, 600 }, { 175, 0, 50, 300 } },
        { "the view's own shape fills it", { 40, 30 }, { 0, 0, 400, 300 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteEditView::questionPictureRect(view, c.picture), c.placed);
    }
}

TEST_F(NoteEditReviewTest, AQuestionNamingMissingMediaShowsAnEmptySide)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    // The card names a picture by a key under which nothing was stored. The next check makes sure
    // the question really is a picture, so the empty side is not simply a card without a question.
    const auto card = storeNote("c1", QString(),
        { { "highlight_pic", QVariantMap { { "paint", "0123456789abcdef0123456789abcdef" } } } });
    ASSERT_EQ(card->questionPart().typeId(), QMetaType::QVariantMap);
    study({ card });
    ASSERT_TRUE(shownFlip());
    const FlipView::Frame question = shownFlip()->frames().last();
    EXPECT_TRUE(question.text.isEmpty());
    // The side still needs an image of its own: a null one would leave nothing to show while the
    // card turns.
    ASSERT_FALSE(question.image.isNull());
    // Converted so that pixels are read without premultiplied alpha; sameColour() allows for the
    // rounding this brings.
    const QImage pixels = question.image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(sameColour(pixels.pixel(pixels.width() / 2, pixels.height() / 2), question.background.rgb()))
        << "only the page colour";
}

TEST_F(NoteEditReviewTest, AQuestionPictureIsDrawnWhereItFits)
{
    const QByteArray png = vltest::solidPng(QSize(200, 50), Qt::red, QImage::Format_ARGB32);
    const QString md5 = QStringLiteral("fedcba9876543210fedcba9876543210");
    // The media has to be stored before the card is studied, since the question side is drawn from
    // it when the card opens.
    tool()->setMedia(png, md5);
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    const auto card = storeNote("c1", QString(), { { "highlight_pic", QVariantMap { { "paint", md5 } } } });
    study({ card });
    ASSERT_TRUE(shownFlip());
    const QImage pixels = shownFlip()->frames().last().image.convertToFormat(QImage::Format_ARGB32);
    const QSizeF fs = shownFlip()->bounds().size();
    // The expected place comes from questionPictureRect(), whose own arithmetic is tested above,
    // so this test is about the drawing alone.
    const QRectF placed = NoteEditView::questionPictureRect(fs, QSizeF(200, 50));
    // Rectangles are in points and the image in device pixels, so each coordinate is multiplied by
    // the ratio before a pixel is read.
    const qreal s = pixels.devicePixelRatio();
    EXPECT_EQ(pixels.pixel(int(placed.center().x() * s), int(placed.center().y() * s)), qRgb(255, 0, 0));
    // The picture is four times as wide as high, so in a less elongated view it fills the width
    // and leaves a margin above; 5 points up lies in that margin.
    EXPECT_NE(pixels.pixel(int(placed.center().x() * s), int((placed.top() - 5) * s)), qRgb(255, 0, 0))
        << "above the fitted picture lies the page colour";
}
