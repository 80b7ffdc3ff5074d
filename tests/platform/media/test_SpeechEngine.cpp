// The speech engine: the rate scale, the fake engine's clock, and the one check of a real engine.
#include "platform/foundation/Clock.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/media/QtSpeechEngine.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

using media::FakeSpeechEngine;
using media::SpeechBoundary;
using media::SpeechEngine;

TEST(SpeechEngine, RateChangesInWordsPerMinuteMapOntoTheUnitScale)
{
    // The expected rates fit the change divided by 180: -50 / 180 is about -0.28 and 150 / 180
    // about 0.83. 400 / 180 would be about 2.2, so it is held at 1. The tolerance of 0.005 covers
    // the rounding to two decimals.
    struct Case
    {
        double wpm;
        double rate;
        const char *why;
    } const kCases[] = {
        { 0, 0, "no change keeps the normal rate" },
        { -50, -0.28, "the slow setting" },
        { 80, 0.44, "the fast setting" },
        { 150, 0.83, "the very fast setting" },
        { 400, 1, "beyond the scale clamps to its end" },
        { -400, -1, "below the scale clamps to its start" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(SpeechEngine::rateForChange(c.wpm), c.rate, 0.005);
    }
}

class FakeSpeechEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
    }
    // Puts the shared clock back, so that later tests, among them the one with a real engine, run
    // on system time.
    void TearDown() override { fnd::Clock::setSystem(); }
};

TEST_F(FakeSpeechEngineTest, PausedTimeDoesNotCountAndAStopStillReportsTheEndLater)
{
    FakeSpeechEngine engine;
    engine.setSpeakingMs(1000);
    QList<quint64> ended;
    engine.setFinishedHandler([&](quint64 id) { ended << id; });

    const quint64 first = engine.say(QStringLiteral("one"));
    fnd::Clock::advance(400);
    engine.pause(SpeechBoundary::Immediate);
    EXPECT_TRUE(engine.isPaused());
    fnd::Clock::advance(5000);
    EXPECT_TRUE(ended.isEmpty()) << "a paused utterance does not run out";
    engine.resume();
    // 400 ms before the pause and 599 after it make 999, one short of the 1000 set above; the next
    // single millisecond must bring the end.
    fnd::Clock::advance(599);
    EXPECT_TRUE(ended.isEmpty());
    fnd::Clock::advance(1);
    EXPECT_EQ(ended, QList<quint64> { first });
    EXPECT_EQ(engine.state(), SpeechEngine::State::Ready);

    const quint64 second = engine.say(QStringLiteral("two"));
    engine.stop(SpeechBoundary::Immediate);
    EXPECT_EQ(ended.size(), 1) << "the end of a stopped utterance is not told inside stop()";
    // Moves no time, but lets the clock deliver what is already due, which is how the end held
    // back by stop() comes out.
    fnd::Clock::advance(0);
    EXPECT_EQ(ended, (QList<quint64> { first, second }));
    EXPECT_EQ(engine.log(), (QStringList { "pause immediate", "resume", "stop immediate" }));
}

namespace {
// Ends a speech-dispatcher that the real engine started for this test: its pid file lies in the
// test's own runtime folder, so a daemon found there belongs to no one else.
void stopSpawnedDispatcher()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // With no runtime folder, or one outside the test's home, a pid file could name the user's own
    // daemon, so nothing is signalled.
    if (runtime.isEmpty() || !runtime.startsWith(QString::fromStdString(vltest::testHome())))
        return;
    QDirIterator it(runtime + QStringLiteral("/speech-dispatcher"), { QStringLiteral("*.pid") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const pid_t pid = pid_t(file.readAll().trimmed().toLongLong(&ok));
        // kill() takes 0 and negative numbers as process groups or as every process it may signal,
        // and 1 is the init process. An empty or garbled pid file leaves ok false and is skipped
        // too.
        if (!ok || pid <= 1)
            continue;
        ::kill(pid, SIGTERM);
        // SIGTERM only asks the daemon to end, so its going is waited for. Signal 0 delivers
        // nothing and merely tests whether the pid can be signalled; the call fails once the
        // process is gone.
        EXPECT_TRUE(vltest::waitUntil([pid] { return ::kill(pid, 0) != 0; }, 10000))
            << "speech-dispatcher " << pid << " outlived the test";
    }
}
} // namespace

TEST(QtSpeechEngine, ARealEngineComesUpAndListsEnglishAndThroughEspeakGermanVoices)
{
    QString why;
    auto engine = media::QtSpeechEngine::create(media::QtSpeechEngine::preferredEngines(), &why);
    if (!engine) {
        // A failed attempt may still have started a daemon, and GTEST_SKIP leaves the test at
        // once, so the cleanup has to come first.
        stopSpawnedDispatcher();
        GTEST_SKIP() << "no speech engine loads here: " << why.toStdString();
    }
    // Not an ASSERT: a fatal failure would return here and leave the daemon running, because the
    // cleanup stands at the end of the test.
    EXPECT_TRUE(vltest::waitUntil([&] { return engine->state() == SpeechEngine::State::Ready; }, 10000))
        << engine->name().toStdString() << " did not become ready: " << engine->errorString().toStdString();

    const QList<media::SpeechVoice> voices = engine->voices();
    std::printf("engine %s: %d voices, default %s (%s)\n", qPrintable(engine->name()), int(voices.size()),
        qPrintable(engine->defaultVoice().name), qPrintable(engine->defaultVoice().locale));
    auto hasLanguage = [&](const QString &language) {
        // Locales look like en_US. The underscore keeps a longer language code that merely begins
        // with the same letters from matching.
        return std::any_of(voices.begin(), voices.end(),
            [&](const media::SpeechVoice &v) { return v.locale.startsWith(language + QLatin1Char('_')); });
    };
    EXPECT_TRUE(hasLanguage(QStringLiteral("en"))) << engine->name().toStdString();
    // flite speaks English only; speech-dispatcher's espeak-ng module brings the other languages.
    if (engine->name() == QStringLiteral("speechd")) {
        EXPECT_TRUE(hasLanguage(QStringLiteral("de")));
    }
    EXPECT_FALSE(engine->defaultVoice().locale.isEmpty());

    // The engine is released first, so that it is not still using the daemon when that is told to
    // end.
    engine.reset();
    stopSpawnedDispatcher();
}
