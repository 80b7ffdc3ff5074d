// Reading notes aloud on the fake speech engine and a fake audio player, with time on the
// manual clock: what is spoken, when, in which voice and at which rate, and what is posted.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/SpeechAudio.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using media::FakeSpeechEngine;
using media::SpeechVoice;

namespace {

// Engine voices name their locale with an underscore, while voiceLocaleOfLanguage() answers with a
// hyphen, as in "de-DE". Choosing a voice has to bridge the two spellings.
const SpeechVoice kEnglish { QStringLiteral("Ava"), QStringLiteral("en_US") };
const SpeechVoice kGerman { QStringLiteral("Anna"), QStringLiteral("de_DE") };
// Shares its locale with kGerman, so the voice test can tell whether the first match is taken.
const SpeechVoice kGerman2 { QStringLiteral("Klaus"), QStringLiteral("de_DE") };

// Plays nothing: an audio list plays until the test lets it finish.
class FakeAudio : public SpeechAudio
{
public:
    // Asking for the same unfinished list again toggles between playing and paused. A different
    // list, or one that has finished, starts afresh. The call is logged in each case.
    void playStopAudioList(const QStringList &list, const std::shared_ptr<CvBookNote> &) override
    {
        calls << QStringLiteral("play ") + list.join(QLatin1Char(','));
        if (list == lastList && !done)
            playing = !playing;
        else {
            lastList = list;
            playing = true;
            done = false;
        }
    }
    // Stopping leaves "done" and the list as they are, so a stopped list is not reported as
    // finished and can be taken up again by playStopAudioList().
    void stopPlay() override
    {
        calls << QStringLiteral("stop");
        playing = false;
    }
    bool isPlaying() const override { return playing; }
    QStringList audioLst() const override { return lastList; }
    bool finished() const override { return done; }
    // Called by the test to play the part of a list that ran to its end. It only sets the two
    // flags and notifies nobody.
    void finish()
    {
        playing = false;
        done = true;
    }

    QStringList calls;
    QStringList lastList;
    bool playing = false;
    bool done = false;
};

// Time moves only when a test advances the clock, so expectations can name exact milliseconds. A
// line starts 0.2 s after its note is announced, "Alpha" and the other short lines last 1 s, and
// the next note follows 0.1 s after the end.
class SpeechManagerTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        // Taken after the clock is made manual, since now() subtracts it from readings of that
        // same clock.
        m_start = fnd::Clock::monotonicMs();
        // The observers are registered under this pointer, and TearDown() must pass the same one
        // to remove them.
        const void *self = this;
        for (const char *name : { "SpeechStarted", "SpeechStopped", "ActiveDigestNote", "FlipFlashcard" }) {
            // The null sender accepts posts from anyone. The sender is then compared with the
            // current manager inside the callback, so a post by a different object fails the test
            // instead of going unseen.
            fnd::NotificationCenter::defaultCenter().addObserver(
                self, QString::fromLatin1(name), nullptr, [this](const fnd::Notification &n) {
                    QString line = QStringLiteral("%1 %2").arg(now()).arg(n.name());
                    if (n.name() == QLatin1String("ActiveDigestNote"))
                        line += QLatin1Char(' ') + n.value(QStringLiteral("noteid")).toString();
                    EXPECT_EQ(n.sender(), static_cast<const void *>(manager.get())) << qPrintable(line);
                    posted << line;
                });
        }
        make({ kEnglish, kGerman, kGerman2 }, kEnglish);
    }
    void TearDown() override
    {
        // The observers go before the manager. During reset() the pointer is already null while
        // the object is being destroyed, so a notification sent at that moment would fail the
        // sender check.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        manager.reset();
        // The speed is kept in the shared user defaults, so the value set by one test would
        // otherwise change the rate in the next.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(SpeechPlayer::kSpeedIndexKey);
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    // Replaces the manager and its engine, which lets a test run with other voices. The recorded
    // posts and the time are not reset.
    void make(QList<SpeechVoice> voices, SpeechVoice defaultVoice)
    {
        if (manager)
            manager->stopSpeech(); // while the old manager still answers manager.get()
        manager.reset();
        auto fake = std::make_unique<FakeSpeechEngine>(std::move(voices), std::move(defaultVoice));
        // The manager owns the engine. This raw pointer is only for reading the log and becomes
        // invalid when the manager is reset, so it is renewed together with it.
        engine = fake.get();
        manager = std::make_unique<SpeechManager>(std::move(fake), &audio);
    }

    // Milliseconds since the test began.
    qint64 now() const { return fnd::Clock::monotonicMs() - m_start; }
    // Moves the clock a millisecond at a time, so every delayed step runs at its own time.
    void advanceTo(qint64 ms)
    {
        // Time cannot run backwards. The assertion leaves only this helper, not the test that
        // called it.
        ASSERT_GE(ms, now());
        while (now() < ms)
            fnd::Clock::advance(1);
    }

    // A note with a title, an excerpt and text comments (any may be empty) and audio md5s.
    std::shared_ptr<CvBookNote> note(const QString &id, const QString &title, const QString &excerpt = {},
        const QStringList &comments = {}, const QStringList &audio = {})
    {
        // The note is created in the main context and not saved. Inside this helper "audio" is the
        // list of md5s and hides the fixture's audio player of the same name.
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setNoteid(id);
        n->setTopicid(QStringLiteral("T1"));
        n->setNotetitle(title);
        n->setHighlight_text(excerpt);
        QVariantList items;
        for (const QString &c : comments)
            items << QVariantMap { { "type", CvBookNote::kTextNote }, { "text", c } };
        // Audio items are added after the text comments, whatever order a caller has in mind.
        for (const QString &a : audio)
            items << QVariantMap { { "type", CvBookNote::kAudioNote }, { "audio", a } };
        n->setNotesAndUpdateMediaList(items);
        return n;
    }
    // The start times of the utterances, in milliseconds since the test began.
    QList<qint64> saidAt() const
    {
        // Start times are made relative to m_start so that they compare directly with the times in
        // "posted" and those given to advanceTo().
        QList<qint64> out;
        for (const auto &u : engine->said())
            out << u.startMs - m_start;
        return out;
    }

    FakeAudio audio;
    FakeSpeechEngine *engine = nullptr;
    // Declared after "audio", whose address it was given, so it is destroyed before the player.
    std::unique_ptr<SpeechManager> manager;
    QStringList posted;

private:
    qint64 m_start = 0;
};

} // namespace

TEST_F(SpeechManagerTest, NotesWithNothingToReadStartAndStopAtOnce)
{
    // Both notes are announced and the list ends within this one call, still at 0 ms. A note that
    // holds only spaces behaves differently: its successor waits for a tenth of a second.
    manager->startSpeechNotes({ note("a", ""), note("b", "") });
    EXPECT_EQ(posted,
        (QStringList {
            "0 SpeechStarted", "0 ActiveDigestNote a", "0 ActiveDigestNote b", "0 SpeechStopped" }));
    EXPECT_FALSE(manager->speaking());
    // Waiting well past the usual delays shows that no late line was left scheduled.
    advanceTo(5000);
    EXPECT_TRUE(engine->said().isEmpty());
}

TEST_F(SpeechManagerTest, AStartNoteOutsideTheListStartsAtTheFirstNote)
{
    const auto a = note("a", "Alpha"), b = note("b", "Beta");
    manager->startSpeechNotes({ a, b }, note("x", "Elsewhere"));
    EXPECT_EQ(manager->speechIndex(), 0);
    // The first line starts exactly 200 ms after the announcement, so "Alpha" has just begun here.
    advanceTo(200);
    EXPECT_EQ(engine->saidTexts(), QStringList { "Alpha" });
    EXPECT_FALSE(manager->canPrev());
    EXPECT_TRUE(manager->canNext());
}

TEST_F(SpeechManagerTest, ANoteOfSpacesEndsAtOnceAndTheNextFollowsATenthLater)
{
    manager->startSpeechNotes({ note("a", "   "), note("b", "Beta") });
    EXPECT_EQ(posted, (QStringList { "0 SpeechStarted", "0 ActiveDigestNote a" }));
    advanceTo(99);
    EXPECT_EQ(posted.size(), 2);
    advanceTo(100);
    EXPECT_EQ(posted.last(), "100 ActiveDigestNote b");
    advanceTo(2000);
    EXPECT_EQ(engine->saidTexts(), QStringList { "Beta" });
    // The next note is announced at 100 ms and its line starts 200 ms later, which gives 300.
    EXPECT_EQ(saidAt(), QList<qint64> { 300 });
}

TEST_F(SpeechManagerTest, TitleExcerptAndCommentsAreReadLineByLineThenTheAudio)
{
    manager->startSpeechNotes({ note("a", "Title", "An\nexcerpt", { "first<br/>second" }, { "md5a" }) });
    // The fourth line runs from 4100 to 5100, so at 5500 the text is over and the audio has been
    // started.
    advanceTo(5500);
    EXPECT_EQ(engine->saidTexts(), (QStringList { "Title", "Anexcerpt", "first", "second" }))
        << "a line break inside the excerpt joins it; <br/> in a comment splits it";
    // Lines of 1 s with 0.3 s between them (0.1 pause, 0.2 start).
    EXPECT_EQ(saidAt(), (QList<qint64> { 200, 1500, 2800, 4100 }));
    EXPECT_EQ(audio.calls, QStringList { "play md5a" });
    EXPECT_TRUE(manager->speaking()) << "the audio is still playing";
    advanceTo(6000);
    audio.finish();
    // finish() tells the manager nothing, so the manager has to find the end by asking the player.
    // The stop is expected 150 ms after the audio ended.
    advanceTo(6050);
    advanceTo(6150);
    EXPECT_EQ(posted.last(), "6150 SpeechStopped") << "the end of the list follows the audio";
}

TEST_F(SpeechManagerTest, TheVoiceFollowsTheLanguageOfTheWholeList)
{
    const QString german = QStringLiteral("Der schnelle braune Fuchs springt über den faulen Hund und "
                                          "läuft dann weiter durch den Wald.");
    const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog and then runs on "
                                           "through the forest.");
    struct Case
    {
        QList<SpeechVoice> voices;
        QStringList titles;
        // An empty voice means that none was set on the utterance and the engine uses its default.
        // That is different from kEnglish, which is expected when the voice was chosen outright.
        SpeechVoice voice;
        const char *why;
    } const kCases[] = {
        { { kEnglish, kGerman, kGerman2 }, { german, german, english }, kGerman,
            "a mostly German list takes the first de_DE voice" },
        { { kEnglish, kGerman }, { english }, kEnglish,
            "the default voice's locale takes the default voice" },
        { { kEnglish }, { german }, {}, "a language with no voice keeps the default" },
        { { kEnglish, kGerman }, { QStringLiteral("1234 5678 90") }, {},
            "text that tells no language keeps the default" },
        { { kEnglish, kGerman },
            { QStringLiteral("Habari gani rafiki yangu, leo ni siku nzuri sana kwa kutembea sokoni na "
                             "kununua matunda mengi.") },
            {}, "a language without a voice locale keeps the default" },
    };
    // Runs on across the cases so that no two notes in the store share an id.
    int n = 0;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        make(c.voices, kEnglish);
        SpeechManager::NoteList notes;
        for (const QString &t : c.titles)
            notes << note(QStringLiteral("v%1").arg(n++), t);
        manager->startSpeechNotes(notes);
        // Moves by 200 ms from wherever the clock stands, just enough for the first line. The
        // cases share one clock, so fixed times for advanceTo() would not fit after the first.
        fnd::Clock::advance(200);
        ASSERT_EQ(engine->said().size(), 1);
        EXPECT_EQ(engine->said()[0].voice, c.voice) << qPrintable(manager->languageCode());
    }
}

TEST_F(SpeechManagerTest, ANewSpeedTakesEffectFromTheNextNote)
{
    manager->startSpeechNotes({ note("a", "Alpha"), note("b", "Beta") });
    advanceTo(300);
    // The change comes while "Alpha" is being spoken (200 to 1200 ms). It keeps its rate of 0, and
    // "Beta", which starts at 1500, is the first to use the new speed.
    fnd::UserDefaults::standardUserDefaults().setInteger(3, SpeechPlayer::kSpeedIndexKey);
    advanceTo(3000);
    ASSERT_EQ(engine->said().size(), 2);
    EXPECT_EQ(engine->said()[0].rate, 0);
    EXPECT_NEAR(engine->said()[1].rate, 0.83, 0.005);
}

TEST_F(SpeechManagerTest, ChoosingAnotherNoteStopsAtOnceAndStartsItAfterFourTenths)
{
    const auto a = note("a", "Alpha"), b = note("b", "Beta"), c = note("c", "Gamma");
    manager->startSpeechNotes({ a, b, c });
    // In the middle of "Alpha", so the engine really has something to stop.
    advanceTo(700);
    // Posts the notification that carries the chosen note, the way a choice made elsewhere reaches
    // the manager.
    auto choose = [](const std::shared_ptr<CvBookNote> &n) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kFocusNoteInDigestView, nullptr, { { "note", QVariant::fromValue(n) } });
    };
    choose(a);
    EXPECT_TRUE(engine->log().isEmpty()) << "the note being read goes on";
    // Chosen at 700 ms, the note is announced at 1100 and its line runs from 1300 to 2300. The
    // list ends a tenth later, at 2400. "Beta" is passed over.
    choose(c);
    EXPECT_EQ(engine->log(), QStringList { "stop immediate" });
    advanceTo(1099);
    EXPECT_EQ(posted.last(), "0 ActiveDigestNote a") << "the stopped note's end does not move on";
    advanceTo(1100);
    EXPECT_EQ(posted.last(), "1100 ActiveDigestNote c");
    advanceTo(3000);
    EXPECT_EQ(engine->saidTexts(), (QStringList { "Alpha", "Gamma" }));
    EXPECT_EQ(saidAt(), (QList<qint64> { 200, 1300 }));
    EXPECT_EQ(posted.last(), "2400 SpeechStopped");
}

TEST_F(SpeechManagerTest, InAStudyReviewTheCardFlipsAfterTheQuestionAndTheAnswerFollows)
{
    // A workspace whose note line studies a question-and-answer card.
    struct Reviewing : SpeechHost
    {
        bool inStudyReview() const override { return true; }
    } reviewing;
    manager->setHost(&reviewing);
    manager->startSpeechNotes({ note("q", "Question", {}, { "Answer" }) });
    advanceTo(1200); // the question ends
    // One millisecond before the flip. The question ended at 1200 and the card turns 800 ms later,
    // at 2000; the answer then starts after the usual 200 ms, so it comes at 2200 and not at 1500.
    advanceTo(1999);
    EXPECT_FALSE(posted.last().endsWith("FlipFlashcard"));
    advanceTo(2000);
    EXPECT_EQ(posted.last(), "2000 FlipFlashcard");
    advanceTo(5000);
    EXPECT_EQ(saidAt(), (QList<qint64> { 200, 2200 }));
    EXPECT_EQ(posted.filter("FlipFlashcard").size(), 1) << "only the first line flips";
    // The host is a local object and the manager keeps living until TearDown(), so the link is cut
    // before the host goes out of scope.
    manager->setHost(nullptr);
}

TEST_F(SpeechManagerTest, PausingBetweenLinesAndContinuingStartsTheNextLineHalfASecondLater)
{
    manager->startSpeechNotes({ note("a", "one", {}, { "two" }) });
    advanceTo(1300); // "one" ended at 1200; "two" would start at 1500
    // The engine is silent at this point, so it has nothing to hold. The pause must keep back the
    // start that is already scheduled for 1500, which the wait until 3000 proves.
    manager->pauseSpeech();
    advanceTo(3000);
    EXPECT_EQ(engine->saidTexts(), QStringList { "one" });
    manager->continueSpeech();
    advanceTo(3499);
    EXPECT_EQ(engine->said().size(), 1);
    advanceTo(3500);
    EXPECT_EQ(engine->saidTexts(), (QStringList { "one", "two" }));
}

TEST_F(SpeechManagerTest, PausingInsideALineHoldsTheEngineAndContinuingResumesIt)
{
    manager->startSpeechNotes({ note("a", "one"), note("b", "two") });
    advanceTo(500);
    // 300 ms of the line have been spoken. Resumed at 4000, it ends at 4700; the next note is
    // announced at 4800 and its line starts at 5000.
    manager->pauseSpeech();
    advanceTo(4000);
    manager->continueSpeech();
    EXPECT_EQ(engine->log(), (QStringList { "pause immediate", "resume" }));
    advanceTo(10000);
    EXPECT_EQ(saidAt(), (QList<qint64> { 200, 5000 }))
        << "the 0.7 s left of the first line, 0.1 s to the next note, 0.2 s to its line";
}

TEST_F(SpeechManagerTest, ReadingOneTextPostsNothingAndStopsAList)
{
    manager->startSpeechNotes({ note("a", "Alpha") });
    advanceTo(500);
    // The list is stopped inside this call, hence the stop at 500 ms. The single text is spoken
    // afterwards without a start, a note or a stop being posted, so the count stays at three.
    manager->playText(QStringLiteral("Selected words"));
    EXPECT_FALSE(manager->speaking());
    EXPECT_EQ(posted, (QStringList { "0 SpeechStarted", "0 ActiveDigestNote a", "500 SpeechStopped" }));
    advanceTo(5000);
    EXPECT_EQ(engine->saidTexts(), (QStringList { "Alpha", "Selected words" }));
    EXPECT_EQ(posted.size(), 3);
}

TEST_F(SpeechManagerTest, NextAndPreviousMoveByOneNoteWithinTheList)
{
    const auto a = note("a", "Alpha"), b = note("b", "Beta");
    manager->startSpeechNotes({ a, b });
    EXPECT_FALSE(manager->canPrev()) << "on the first note";
    advanceTo(500);
    // The index moves at once, but the note is announced only 400 ms later, at 900. That is why
    // canNext() is already false before "b" has been posted.
    manager->nextSpeech();
    EXPECT_EQ(manager->speechIndex(), 1);
    EXPECT_FALSE(manager->canNext()) << "on the last note";
    advanceTo(900);
    EXPECT_EQ(posted.last(), "900 ActiveDigestNote b");
    advanceTo(1500); // "Beta" is being spoken
    manager->prevSpeech();
    // Stepping back at 1500 announces the first note at 1900, and its line starts at 2100.
    advanceTo(2200);
    EXPECT_EQ(engine->saidTexts(), (QStringList { "Alpha", "Beta", "Alpha" }));
    manager->stopSpeech();
    EXPECT_FALSE(manager->canNext()) << "nothing is read";
    EXPECT_FALSE(manager->canPrev());
}

TEST_F(SpeechManagerTest, ALockedNoteSwitchIsNotAnnouncedUntilTheLockEnds)
{
    manager->lockNoteSwitch(0.2);
    manager->startSpeechNotes({ note("a", "   "), note("b", "   "), note("c", "Gamma") });
    // a is reached at 0 and b at 100 ms, both inside the 0.2 s lock, so neither is announced. c is
    // reached at 200, just as the lock ends, and is the only one posted.
    EXPECT_EQ(posted, QStringList { "0 SpeechStarted" });
    advanceTo(1000);
    EXPECT_EQ(posted, (QStringList { "0 SpeechStarted", "200 ActiveDigestNote c" }))
        << "the lock taken just before starting holds through the start";
}

// The mapping is a static function, so no engine, store or clock is needed and this runs without
// the fixture.
TEST(SpeechManagerLanguage, AGuessedLanguageMapsOntoAVoiceLocale)
{
    struct Case
    {
        // The codes show two ways of matching. "zh-Hant" is accepted because it starts with "zh",
        // while "ary" must be refused although it starts with "ar". An empty locale means that
        // there is no voice for the language.
        const char *guess;
        const char *locale;
        const char *why;
    } const kCases[] = {
        { "de", "de-DE", "a plain code" },
        { "zh-Hant", "zh-CN", "a code with a script matches by its start" },
        { "pt", "pt-BR", "Portuguese reads in the Brazilian voice" },
        { "ar", "ar-SA", "Arabic by the exact code" },
        { "ary", "", "Arabic matches only exactly" },
        { "sw", "", "a language without a voice locale" },
        { "", "", "no guess" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SpeechManager::voiceLocaleOfLanguage(QString::fromLatin1(c.guess)),
            QString::fromLatin1(c.locale));
    }
}
