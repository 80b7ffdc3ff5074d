// A note card placed beside its anchor: the connector and the page badge follow the content's
// offset, the page badge stands at its anchor in the reader's view whether the reader ends where
// the column starts or runs on under it, a page badge beyond the reader's view is not shown, and the audio
// button plays the note's recordings with a speaker that moves while they play.
#include "NoteLineFixture.h"

#include "notes/LineView.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "support/WavBytes.h"

using vltest::NoteLineTest;

namespace {

class FootNoteViewPlacementTest : public NoteLineTest
{
protected:
    void SetUp() override
    {
        NoteLineTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        host->sync = true;
    }
    void TearDown() override
    {
        fnd::Clock::setSystem();
        NoteLineTest::TearDown();
    }
};

TEST_F(FootNoteViewPlacementTest, TheConnectorAndThePageBadgeFollowTheContentOffset)
{
    line->UpdateNoteline({ entry(note("N"), 300, -400) }, false);
    FootNoteView *c = card("N");
    ASSERT_TRUE(c->hasResource());
    struct Case
    {
        float yOff;
        bool flip;
        QRectF connector;
        qreal badgeY;
    };
    const Case cases[] = {
        { -10, false, QRectF(-20, -0.5, 20, 1), -10.5 },
        { -30, true, QRectF(-20, -20.5, 20, 21), -9.5 },
        { 40, false, QRectF(-20, -0.5, 20, 51), -10.5 },
    };
    // The anchor lies 400 points left of the reader's right edge (xoff -400), at the card's height
    // (pos 300); the badge's right edge stands on it.
    const auto badgeInReader
        = [&] { return c->badgeOnBook()->convertRectTo(c->badgeOnBook()->bounds(), readerView.get()); };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.yOff);
        c->setFrameYOff(k.yOff, 500);
        EXPECT_EQ(c->noteFrameView()->frame().y(), k.yOff);
        EXPECT_EQ(c->lineView()->flip(), k.flip);
        EXPECT_EQ(c->lineView()->frame(), k.connector);
        EXPECT_EQ(c->badgeOnBook()->frame().y(), k.badgeY);
        EXPECT_EQ(badgeInReader(), QRectF(800 - 400 - 20, 300 + k.badgeY, 20, 20))
            << "at the anchor on the page";
        EXPECT_EQ(c->badge()->frame().y(), k.yOff + 2);
        EXPECT_EQ(c->badgeOnBook()->alpha(), 1) << "inside the reader's view";
    }

    // A lone reader keeps the pane's width under the column: the anchor is still 400 points left
    // of its right edge, not of the column's left edge.
    readerView->setFrame(QRectF(0, 0, 1124, kHeight));
    c->setFrameYOff(-10, 500);
    EXPECT_EQ(badgeInReader(), QRectF(1124 - 400 - 20, 300 - 10.5, 20, 20))
        << "at the anchor, not a column's width left of it";
    EXPECT_EQ(c->badgeOnBook()->alpha(), 1);

    c->setXoff(-1200);
    EXPECT_EQ(c->badgeOnBook()->alpha(), 0) << "left of the reader's view: not shown";
}

TEST_F(FootNoteViewPlacementTest, TheAudioButtonPlaysTheNotesRecordingsAndTheSpeakerMovesMeanwhile)
{
    ui::AnimationClock::shared().setManual(true);
    QHash<QString, QByteArray> media { { "one", vltest::wavBytes(1000) }, { "two", vltest::wavBytes(500) } };
    CvAudioPlayer player([] { return std::make_unique<media::FakeAudioPlayback>(vltest::wavDurationMs); },
        [&](const QString &md5) { return media.value(md5); });
    auto n = note("N");
    n->setNotes({ QVariantMap { { "type", "AudioNote" }, { "audio", "one" } },
        QVariantMap { { "type", "AudioNote" }, { "audio", "two" } } });
    line->UpdateNoteline({ entry(n, 300) }, false);
    FootNoteView *c = card("N");
    c->setAudioPlayer(player);
    ASSERT_NE(c->audio(), nullptr);

    c->audio()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(player.currentPlay(), "one") << "the note's list starts from its first recording";
    EXPECT_FALSE(c->speakerAnimating());
    fnd::Clock::advance(300);
    EXPECT_TRUE(c->speakerAnimating()) << "within 0.3 s";
    fnd::Clock::advance(900);
    EXPECT_EQ(player.currentPlay(), "two");
    EXPECT_TRUE(c->speakerAnimating()) << "through the whole list";
    fnd::Clock::advance(500);
    fnd::Clock::advance(300);
    EXPECT_FALSE(c->speakerAnimating()) << "within 0.3 s after the end";
    EXPECT_FALSE(c->mediaImageView()->image().isNull()) << "the speaker at rest again";

    c->audio()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    fnd::Clock::advance(300);
    ASSERT_TRUE(c->speakerAnimating());
    c->audio()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(player.isPaused()) << "a press while it plays pauses";
    fnd::Clock::advance(300);
    EXPECT_FALSE(c->speakerAnimating()) << "and the speaker stops at the next look";
    ui::AnimationClock::shared().setManual(false);
}

} // namespace
