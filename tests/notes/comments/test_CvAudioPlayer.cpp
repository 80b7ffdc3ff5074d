// The note audio player on the fake playback and the manual clock: a list plays in order and ends
// finished, the same list toggles pause, stopPlay drops list and note, items that cannot play are
// skipped, and an audio button that follows an item shows its played time over its duration.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "notes/comments/AudioButton.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/store/Record.h"
#include "support/WavBytes.h"

#include <QHash>
#include <QTimeZone>

namespace {

class CvAudioPlayerTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        media["a"] = vltest::wavBytes(200);
        media["b"] = vltest::wavBytes(400);
        media["c"] = vltest::wavBytes(300);
        note = store::recordCast<CvBookNote>(main()->insertNewObject("BookNote"));
        note->setValue("noteid", "N1");
        observer = fnd::NotificationCenter::defaultCenter().addHandler(
            CvAudioPlayer::kProgressNotification, &player, [this](const fnd::Notification &) {
                if (played.isEmpty() || played.last() != player.currentPlay())
                    played << player.currentPlay();
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    QHash<QString, QByteArray> media;
    media::FakeAudioPlayback *fake = nullptr;
    CvAudioPlayer player {
        [this] {
            auto playback = std::make_unique<media::FakeAudioPlayback>([](const QByteArray &bytes) {
                // Bytes of a sound whose decoder fails.
                return bytes.endsWith("undecodable") ? qint64(-1) : vltest::wavDurationMs(bytes);
            });
            fake = playback.get();
            return playback;
        },
        [this](const QString &md5) { return media.value(md5); },
    };
    std::shared_ptr<CvBookNote> note;
    // The current item at each progress post, repeats folded ("" once the list is over).
    QStringList played;
    fnd::NotificationCenter::ObserverId observer = 0;
};

} // namespace

TEST_F(CvAudioPlayerTest, AListPlaysInOrderAndEndsFinished)
{
    player.playStopAudioList({ "a", "b", "c" }, note);
    EXPECT_EQ(player.currentPlay(), "a");
    EXPECT_FALSE(player.finished());
    fnd::Clock::advance(200);
    EXPECT_EQ(player.currentPlay(), "b");
    fnd::Clock::advance(400);
    EXPECT_EQ(player.currentPlay(), "c");
    fnd::Clock::advance(300);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.currentPlay(), "");
    EXPECT_EQ(played, QStringList({ "a", "b", "c", "" }));
    EXPECT_EQ(player.audioLst(), QStringList({ "a", "b", "c" })) << "the list stays after its end";
    EXPECT_EQ(player.note(), note);
}

TEST_F(CvAudioPlayerTest, ItemsThatCannotPlayAreSkipped)
{
    media["png"] = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    media["broken"] = vltest::wavBytes(10) + "undecodable";
    struct Case
    {
        const char *why;
        QStringList list;
        QStringList played;
    };
    const Case cases[] = {
        { "a medium missing from the store", { "gone", "a" }, { "a", "" } },
        { "a medium that is not a sound", { "a", "png", "c" }, { "a", "c", "" } },
        { "a sound the decoder refuses", { "broken", "c" }, { "broken", "c", "" } },
        { "nothing playable at all", { "png", "gone" }, { "" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        played.clear();
        player.playStopAudioList(c.list, note);
        for (int i = 0; i < 8 && !player.finished(); ++i)
            fnd::Clock::advance(200);
        EXPECT_TRUE(player.finished());
        EXPECT_EQ(played, c.played);
        player.stopPlay();
    }
}

TEST_F(CvAudioPlayerTest, TheSameListTogglesPauseAndAnotherListStartsOver)
{
    player.playStopAudioList({ "b", "c" }, note);
    fnd::Clock::advance(100);
    player.playStopAudioList({ "b", "c" }, note);
    EXPECT_TRUE(player.isPaused());
    fnd::Clock::advance(1000);
    EXPECT_EQ(player.currentPlay(), "b") << "a paused item does not end";
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.1);

    player.playStopAudioList({ "b", "c" }, note);
    EXPECT_FALSE(player.isPaused());
    fnd::Clock::advance(300);
    EXPECT_EQ(player.currentPlay(), "c") << "resumed where it was paused";

    player.playStopAudioList({ "a" }, nullptr);
    EXPECT_EQ(player.currentPlay(), "a");
    EXPECT_EQ(player.note(), nullptr) << "another list takes its own note";
    fnd::Clock::advance(200);
    ASSERT_TRUE(player.finished());
    player.playStopAudioList({ "a" }, nullptr);
    EXPECT_EQ(player.currentPlay(), "a") << "a finished list starts again instead of toggling";
    EXPECT_FALSE(player.isPaused());
}

TEST_F(CvAudioPlayerTest, StopPlayDropsTheListAndTheNote)
{
    player.playStopAudioList({ "a", "b" }, note);
    fnd::Clock::advance(100);
    player.stopPlay();
    EXPECT_TRUE(player.audioLst().isEmpty());
    EXPECT_EQ(player.note(), nullptr);
    EXPECT_EQ(player.currentPlay(), "");
    EXPECT_FALSE(player.finished());
    ASSERT_TRUE(fake);
    EXPECT_FALSE(fake->hasMedium());
    fnd::Clock::advance(1000);
    EXPECT_EQ(player.currentPlay(), "") << "nothing goes on playing";

    player.playStopAudioList({ "a", "b" }, note);
    EXPECT_EQ(player.currentPlay(), "a") << "the list given before the stop is new again";
    EXPECT_FALSE(player.isPaused());
}

TEST_F(CvAudioPlayerTest, AnAudioButtonShowsItsItemsPlayedTimeOverItsDuration)
{
    auto button = std::make_shared<AudioButton>(QRectF(0, 0, 50, 40));
    button->followAudio(player, "b");
    player.playStopAudioList({ "a", "b" }, note);
    fnd::Clock::advance(100);
    EXPECT_EQ(button->progress(), 0) << "another item of the list plays";
    fnd::Clock::advance(100);
    ASSERT_EQ(player.currentPlay(), "b");
    fnd::Clock::advance(100);
    EXPECT_DOUBLE_EQ(button->progress(), 0.25) << "100 ms of 400";
    fnd::Clock::advance(200);
    EXPECT_DOUBLE_EQ(button->progress(), 0.75);

    button->followAudio(player, QString());
    fnd::Clock::advance(50);
    EXPECT_DOUBLE_EQ(button->progress(), 0.75) << "a button that follows nothing keeps its ring";
    button.reset();
    fnd::Clock::advance(100) /* a post after the button is gone reaches no one */;
    EXPECT_TRUE(player.finished());
}
