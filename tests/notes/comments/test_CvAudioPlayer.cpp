// The note audio player on the fake playback and the manual clock: one item toggles, another
// replaces it, a list plays in order and ends finished, the same list pauses and then starts over,
// items that cannot play answer NO, an unsuccessful end does not advance, the reader pane's sketch
// replay follows the sound, and an audio button shows its item's played time over its duration.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "notes/comments/AudioButton.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/store/Record.h"
#include "support/CafBytes.h"
#include "support/FakeNoteEditHost.h"
#include "support/WavBytes.h"

#include <QFile>
#include <QHash>
#include <QTimeZone>

namespace {

// The reader pane's replay as the player drives it (the replay itself is not built).
class ReplayHost : public vltest::FakeNoteEditHost
{
public:
    ReplayHost() { rootWidth = 0; }
    // Each call becomes one string holding the number of actions and the timestamp, so two actions
    // replayed from 0.1 s are kept as "play 2 at 0.1". Comparing one list then checks the calls,
    // their arguments and their order together.
    void playActionList(const QVariantList &actions, double timestamp) override
    {
        replay << QStringLiteral("play %1 at %2").arg(actions.size()).arg(timestamp);
    }
    void pauseActionList() override { replay << QStringLiteral("pause"); }
    void stopActionList() override { replay << QStringLiteral("stop"); }
    QStringList replay;
};

class CvAudioPlayerTest : public modeltest::StoreTest
{
protected:
    // With the clock on manual, a sound moves on only when a test calls advance, so the positions
    // compared below are exact rather than dependent on the machine's speed.
    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        // The three lengths differ so that each change of item falls at its own time: played as a,
        // b, c, the list moves on at 200 and 600 ms and ends at 900 ms.
        media["a"] = vltest::wavBytes(200);
        media["b"] = vltest::wavBytes(400);
        media["c"] = vltest::wavBytes(300);
        note = store::recordCast<CvBookNote>(main()->insertNewObject("BookNote"));
        note->setValue("noteid", "N1");
        player.setNoteEditHost(&host);
        observer = fnd::NotificationCenter::defaultCenter().addHandler(
            CvAudioPlayer::kProgressNotification, &player, [this](const fnd::Notification &) {
                // The isEmpty test must come first, because last() may not be called on an empty
                // list. An item is added only when it differs from the one before, so posts for a,
                // a, b, b leave just a and b.
                if (played.isEmpty() || played.last() != player.currentPlay())
                    played << player.currentPlay();
            });
    }
    // The handler captures the fixture and reads the player, so it is removed before either is
    // destroyed. The system clock is put back because the manual one is shared by the whole
    // process.
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    // Sound and action bytes by hash, read when the player asks for them, so a test may add
    // entries after the player is built. value() answers empty bytes for an unknown hash, which is
    // how "gone" plays a missing medium.
    QHash<QString, QByteArray> media;
    media::FakeAudioPlayback *fake = nullptr;
    // The player gets its two dependencies as functions: one makes the playback, here a fake whose
    // durations come from the WAV bytes, and one looks up a medium by its hash. Both capture the
    // fixture, so media is declared before the player and is destroyed after it.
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
    ReplayHost host;
    // The current item at each progress post, repeats folded ("" once the list is over).
    QStringList played;
    fnd::NotificationCenter::ObserverId observer = 0;
};

} // namespace

TEST_F(CvAudioPlayerTest, OneItemTogglesAndAnotherHashReplacesIt)
{
    EXPECT_TRUE(player.playStopAudio("b", note));
    EXPECT_EQ(player.currentPlay(), "b");
    EXPECT_EQ(player.currentNoteId(), "N1");
    fnd::Clock::advance(100);
    EXPECT_TRUE(player.playStopAudio("b", note)) << "the same hash pauses";
    EXPECT_EQ(player.currentPlay(), "") << "nothing plays while paused";
    // currentPlay names only what is sounding now, while currentAudio names the loaded item and
    // keeps it through a pause. The tests read both to tell paused or ended from unloaded.
    EXPECT_EQ(player.currentAudio(), "b");
    // A whole second passes while b is paused. If the pause let time run, the 400 ms sound would
    // be over and the next call could not resume at 0.1 s.
    fnd::Clock::advance(1000);
    EXPECT_TRUE(player.playStopAudio("b", note)) << "a third time resumes";
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.1) << "at the position it paused at";

    EXPECT_TRUE(player.playStopAudio("c"));
    EXPECT_EQ(player.currentPlay(), "c");
    EXPECT_EQ(player.currentNoteId(), "") << "no note given";
    EXPECT_DOUBLE_EQ(player.currentTime(), 0) << "another hash starts from 0";
    // Exactly the length of c, so the end is reached at the boundary itself and not only after it.
    fnd::Clock::advance(300);
    EXPECT_EQ(player.currentPlay(), "") << "ended";
    EXPECT_EQ(player.currentAudio(), "c");
}

TEST_F(CvAudioPlayerTest, AListPlaysInOrderThenTheSameListPausesAndThenStartsOver)
{
    EXPECT_TRUE(player.playStopAudioList({ "a", "b", "c" }, note));
    EXPECT_EQ(player.currentPlay(), "a");
    EXPECT_FALSE(player.finished());
    fnd::Clock::advance(200);
    EXPECT_EQ(player.currentPlay(), "b");
    fnd::Clock::advance(400);
    EXPECT_EQ(player.currentPlay(), "c");
    fnd::Clock::advance(300);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.currentPlay(), "");
    EXPECT_EQ(player.currentAudio(), "c") << "the last item stays loaded";
    EXPECT_EQ(played, QStringList({ "a", "b", "c", "" }));
    EXPECT_EQ(player.note(), note);

    player.playStopAudioList({ "a", "b", "c" }, note);
    EXPECT_FALSE(player.finished()) << "a new start";
    // 200 ms of a and 50 ms of b, so the pause below falls inside the second item.
    fnd::Clock::advance(250);
    ASSERT_EQ(player.currentPlay(), "b");
    player.playStopAudioList({ "a", "b", "c" }, note);
    EXPECT_TRUE(player.isPaused()) << "the same list while item 2 plays pauses it";
    EXPECT_EQ(player.currentAudio(), "b");
    // A paused list does not resume as a single item does: the third call goes back to a at 0
    // instead of b at 50 ms.
    player.playStopAudioList({ "a", "b", "c" }, note);
    EXPECT_EQ(player.currentPlay(), "a") << "once more: from the first item";
    EXPECT_DOUBLE_EQ(player.currentTime(), 0);

    // The empty list replaces the stored one without touching the sound. When a ends 200 ms later
    // nothing follows it, and finished stays false because no list was played to its end.
    EXPECT_FALSE(player.playStopAudioList({}, note)) << "an empty list plays nothing new";
    EXPECT_TRUE(player.audioLst().isEmpty());
    EXPECT_EQ(player.currentPlay(), "a") << "the playing item plays on";
    fnd::Clock::advance(200);
    EXPECT_EQ(player.currentAudio(), "a") << "with no next item after it";
    EXPECT_FALSE(player.finished());
}

TEST_F(CvAudioPlayerTest, DataThatCannotPlayAnswersNoAndAnUnsuccessfulEndDoesNotAdvance)
{
    // The length is given because the bytes contain zeros; without it QByteArray would stop at the
    // first one and keep 8 of the 16 bytes.
    media["png"] = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    media["broken"] = vltest::wavBytes(10) + "undecodable";
    // The first 12 bytes of a WAV file are the RIFF tag, a size and the WAVE tag. What follows
    // here has no format or data chunk, so a check of the tags alone would accept it.
    media["fakewav"] = vltest::wavBytes(10).left(12) + QByteArray(4000, '\x7f');
    struct Case
    {
        const char *why;
        QString md5;
    };
    const Case cases[] = {
        { "a medium missing from the store", "gone" },
        { "a medium that is not a sound", "png" },
        { "a WAV header over bytes that are no sound", "fakewav" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts with a loaded and playing, so the empty answers below show that the
        // failed call cleared it.
        player.playStopAudio("a");
        EXPECT_FALSE(player.playStopAudio(c.md5, note));
        EXPECT_EQ(player.currentAudio(), "");
        EXPECT_EQ(player.currentPlay(), "");
    }

    // A sound the decoder refuses once it plays: the list stays on it.
    EXPECT_TRUE(player.playStopAudioList({ "broken", "c" }, note));
    // 400 ms in all, far more than the 10 ms sound lasts, so a list that moved on after the
    // failure would show c by now.
    fnd::Clock::advance(200);
    fnd::Clock::advance(200);
    EXPECT_EQ(player.currentAudio(), "broken") << "not advanced to c";
    EXPECT_EQ(player.currentPlay(), "");
    EXPECT_FALSE(player.finished());
}

TEST_F(CvAudioPlayerTest, TheDurationOfAMediumIsReadFromItsBytes)
{
    // A 0.6 s 440 Hz tone as AAC in an MP4 file, made with ffmpeg (checked with ffprobe: 0.600000).
    QFile aac(QString::fromUtf8(VL_COMMENTS_MEDIA_DIR) + QStringLiteral("/tone-0.6s.m4a"));
    ASSERT_TRUE(aac.open(QIODevice::ReadOnly)) << "the checked-in fixture";
    media["aac"] = aac.readAll();
    media["caf"] = vltest::cafBytes(700);
    media["text"] = "no sound at all";
    struct Case
    {
        const char *md5;
        double seconds;
    };
    const Case cases[] = { { "aac", 0.6 }, { "b", 0.4 }, { "caf", 0.7 }, { "gone", 0 }, { "text", 0 } };
    for (const Case &c : cases)
        EXPECT_NEAR(player.durationOf(c.md5), c.seconds, 0.05) << c.md5;
    // Checked again exactly, since the tolerance in the loop would also accept a duration of up to
    // 0.05 s.
    EXPECT_EQ(player.durationOf("gone"), 0) << "a missing medium";
}

TEST_F(CvAudioPlayerTest, StopPlayDropsTheListAndTheNoteAndTheSameHashPlaysOnFromThere)
{
    player.playStopAudioList({ "a", "b" }, note);
    fnd::Clock::advance(100);
    player.stopPlay();
    EXPECT_TRUE(player.audioLst().isEmpty());
    EXPECT_EQ(player.note(), nullptr);
    EXPECT_EQ(player.currentPlay(), "");
    EXPECT_FALSE(player.finished());
    // Longer than a and b together (600 ms), so a list that was still running would have reached
    // its end.
    fnd::Clock::advance(1000);
    EXPECT_EQ(player.currentPlay(), "") << "nothing goes on playing";
    EXPECT_TRUE(player.playStopAudio("a"));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.1) << "the item stayed loaded where it stopped";
}

TEST_F(CvAudioPlayerTest, TheSketchReplayFollowsTheSound)
{
    media["act"] = QByteArray(R"([{"t":0},{"t":0.1}])");
    // The recording comes second, so the lookup has to pass over the text item. It matches on the
    // audio hash, and "act" is itself a hash under which the media lookup finds the two actions.
    note->setValue("notes",
        QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "x" } },
            QVariantMap { { "type", "AudioNote" }, { "audio", "b" }, { "actions", "act" } } });
    EXPECT_EQ(player.getActionMedia("b", note).size(), 2);
    EXPECT_TRUE(player.getActionMedia("c", note).isEmpty()) << "no such recording";

    player.playStopAudio("b", note);
    fnd::Clock::advance(100);
    player.playStopAudio("b", note);
    player.playStopAudio("b", note);
    player.stopPlay();
    // The four calls give five entries, as two stops follow the last play. The comparison is
    // exact, so a change in how often the player stops the replay fails here too.
    EXPECT_EQ(host.replay, QStringList({ "play 2 at 0", "pause", "play 2 at 0.1", "stop", "stop" }))
        << "replayed, paused, replayed from the position, removed";

    // Emptied so that any entry found below comes from the call for c, which must not even send a
    // stop.
    host.replay.clear();
    player.playStopAudio("c", note);
    EXPECT_TRUE(host.replay.isEmpty()) << "a recording without drawing leaves the replay alone";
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
    // b is now 300 ms into its 400, which gives 0.75.
    fnd::Clock::advance(200);
    EXPECT_DOUBLE_EQ(button->progress(), 0.75);

    button->followAudio(player, QString());
    // b reaches 350 ms here, so a button still following it would show 0.875.
    fnd::Clock::advance(50);
    EXPECT_DOUBLE_EQ(button->progress(), 0.75) << "a button that follows nothing keeps its ring";
    // The button goes while b still has 50 ms to play, so the advance below runs the list to its
    // end with the follower already destroyed.
    button.reset();
    fnd::Clock::advance(100) /* a post after the button is gone reaches no one */;
    EXPECT_TRUE(player.finished());
}
