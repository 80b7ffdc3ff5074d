/*
 * Reads a text aloud line by line and then plays the note's audio, driven by delayed calls and the
 * engine's end reports. startSpeaking fills m_utteranceLst and schedules delayPlayNext, which
 * hands the first line to the engine; lineEnded takes that line off and schedules the next one,
 * starts the audio or reports the end. Two numbers guard this cycle: m_utterance names the one
 * line whose end counts, and m_generation shows whether a delegate call has stopped or restarted
 * the player. startSpeaking and stopSpeaking both clear the first and raise the second.
 */
#include "notes/SpeechPlayer.h"

#include "notes/SpeechAudio.h"
#include "notes/SpeechPlayerDelegate.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/QtSpeechEngine.h"

#include <QLoggingCategory>

namespace {
// The step-by-step lines are debug output, off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcSpeech, "vellorance.notes.speech", QtInfoMsg)

// Delays in milliseconds.
constexpr int kLineStartMs = 200; // after a text is handed over, and after each pause between lines
constexpr int kAudioPollMs = 50;
constexpr int kContinueMs = 500; // a pause that fell between two lines ends this long after continuing
// The utterance id of a line that no engine speaks.
constexpr quint64 kSilentLine = ~quint64(0);

int ms(double seconds)
{
    // Adding 0.5 before the cut rounds a delay of zero or more to the nearest millisecond: 0.2 s
    // becomes 200.5 and then 200, even if the product falls just below 200.
    return int(seconds * 1000 + 0.5);
}

const char *stateName(media::SpeechEngine::State state)
{
    switch (state) {
    case media::SpeechEngine::State::Ready:
        return "ready";
    case media::SpeechEngine::State::Speaking:
        return "speaking";
    case media::SpeechEngine::State::Paused:
        return "paused";
    case media::SpeechEngine::State::Error:
        break;
    }
    return "error";
}
} // namespace

const QString SpeechPlayer::kSpeedIndexKey = QStringLiteral("corvane_speechspeedindex");

int SpeechPlayer::wordsPerMinuteChange(int speedIndex)
{
    switch (speedIndex) {
    case 1:
        return -50;
    case 2:
        return 80;
    case 3:
        return 150;
    default:
        return 0;
    }
}

media::SpeechVoice SpeechPlayer::voiceForLocale(
    const QString &code, const QList<media::SpeechVoice> &voices, const media::SpeechVoice &defaultVoice)
{
    if (code.isEmpty())
        return {};
    // Locales are compared in the underscore form, so "de-DE" becomes "de_DE" first. The match is
    // exact: a bare "de" finds only a voice whose locale is "de".
    const QString locale = QString(code).replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!defaultVoice.isNull() && defaultVoice.locale == locale)
        return defaultVoice;
    for (const media::SpeechVoice &voice : voices) {
        if (voice.locale == locale)
            return voice;
    }
    return {};
}

SpeechPlayer::SpeechPlayer(std::unique_ptr<media::SpeechEngine> engine, SpeechAudio *audio)
    : m_audio(audio ? audio : &SpeechAudio::shared())
{
    if (engine)
        installEngine(std::move(engine));
}

void SpeechPlayer::setEngine(std::unique_ptr<media::SpeechEngine> engine)
{
    // Stopping comes first, while m_engine is still the engine that holds the line.
    stopSpeaking(media::SpeechBoundary::Immediate);
    installEngine(std::move(engine));
}

void SpeechPlayer::installEngine(std::unique_ptr<media::SpeechEngine> engine)
{
    // The old engine loses its handler before it is replaced, so an end it reports on its way out
    // cannot reach lineEnded.
    if (m_engine)
        m_engine->setFinishedHandler({});
    m_engine = std::move(engine);
    m_engineTried = true;
    if (m_engine)
        m_engine->setFinishedHandler([this](quint64 utterance) { lineEnded(utterance); });
}

SpeechPlayer::~SpeechPlayer()
{
    // Delayed calls and the finished handler both capture this. m_engine is declared before the
    // line list and so destroyed after it; with the handler still set, an end reported then would
    // work on destroyed members.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_engine)
        m_engine->setFinishedHandler({});
}

media::SpeechEngine *SpeechPlayer::engine()
{
    if (!m_engineTried) {
        // Set before the attempt, so a failed one is not repeated for each line.
        m_engineTried = true;
        QString why;
        auto made = media::QtSpeechEngine::create(media::QtSpeechEngine::preferredEngines(), &why);
        if (!made)
            qCWarning(lcSpeech) << "no speech engine, notes are not read aloud:" << why;
        installEngine(std::move(made));
    }
    return m_engine.get();
}

void SpeechPlayer::startSpeaking(const QString &text, const QString &languageCode,
    const QStringList &audioList, const std::shared_ptr<CvBookNote> &note, double normalDelay,
    double firstDelay)
{
    m_utteranceLst.clear();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            m_utteranceLst << trimmed;
    }
    m_utteranceNormalDelay = normalDelay;
    m_utteranceFirstDelay = firstDelay;
    // The end of a line of the previous text, still on its way, belongs to no one now.
    m_utterance = 0;
    ++m_generation;

    if (media::SpeechEngine *speech = engine()) {
        speech->setVoice(voiceForLocale(languageCode, speech->voices(), speech->defaultVoice()));
        const int speed = int(fnd::UserDefaults::standardUserDefaults().integerForKey(kSpeedIndexKey));
        speech->setRate(media::SpeechEngine::rateForChange(wordsPerMinuteChange(speed)));
    }

    // The starting number of lines, by which lineEnded later recognises the first one.
    m_utteranceCount = int(m_utteranceLst.size());
    if (!m_utteranceLst.isEmpty())
        schedulePlayNext(kLineStartMs / 1000.0);
    m_noteAudioList = audioList;
    m_audioNote = note;
    if (m_utteranceLst.isEmpty()) {
        if (!m_noteAudioList.isEmpty())
            playAudio();
        else if (m_delegate)
            m_delegate->speechSynthesizerDidFinishSpeaking(*this);
    }
}

void SpeechPlayer::schedulePlayNext(double seconds)
{
    const void *self = this;
    // A pending call is dropped first, so at most one next line is waiting however often this
    // runs.
    fnd::DelayedCalls::cancel(self, "delayPlayNext", {});
    fnd::DelayedCalls::perform(self, "delayPlayNext", {}, ms(seconds), [this] { delayPlayNext(); });
}

void SpeechPlayer::delayPlayNext()
{
    // While paused, this call only puts itself off by another 200 ms, until continueSpeaking
    // replaces it with its own 500 ms call.
    if (m_paused) {
        schedulePlayNext(kLineStartMs / 1000.0);
        return;
    }
    if (m_utteranceLst.isEmpty())
        return;
    qCDebug(lcSpeech) << "DelayPlayNext end";
    media::SpeechEngine *speech = engine();
    if (!speech) {
        // Nothing can speak: the line ends at once and reading goes on without sound.
        m_utterance = kSilentLine;
        lineEnded(kSilentLine);
        return;
    }
    // The line stays at the front of the list while it is spoken; lineEnded removes it when the
    // end with this id comes in.
    m_utterance = speech->say(m_utteranceLst.first());
}

void SpeechPlayer::lineEnded(quint64 utterance)
{
    if (utterance == 0 || utterance != m_utterance || m_utteranceLst.isEmpty())
        return; // stopped, or of a text this player has left
    m_utterance = 0;
    const QString line = m_utteranceLst.takeFirst();
    const quint64 generation = m_generation;
    if (m_delegate)
        m_delegate->speechSynthesizerDidFinishUtterance(line);
    if (generation != m_generation)
        return; // the delegate stopped or restarted this player
    if (!m_utteranceLst.isEmpty()) {
        // The list is already one shorter here. Of three lines, the first leaves two, and 3 == 2 +
        // 1 picks the first delay; the second leaves one, and 3 != 1 + 1 picks the normal one. A
        // delay of 1.5 s makes 1700 ms in all.
        const bool wasFirst = m_utteranceCount == m_utteranceLst.size() + 1;
        schedulePlayNext((wasFirst ? m_utteranceFirstDelay : m_utteranceNormalDelay) + kLineStartMs / 1000.0);
    } else if (!m_noteAudioList.isEmpty()) {
        playAudio();
    } else if (m_delegate) {
        m_delegate->speechSynthesizerDidFinishSpeaking(*this);
    }
}

void SpeechPlayer::playAudio()
{
    m_audio->playStopAudioList(m_noteAudioList, m_audioNote);
    const void *self = this;
    // Only one poll may run; a second one would report the end to the delegate twice.
    fnd::DelayedCalls::cancel(self, "delayCheckAudioFinish", {});
    fnd::DelayedCalls::perform(
        self, "delayCheckAudioFinish", {}, kAudioPollMs, [this] { delayCheckAudioFinish(); });
}

void SpeechPlayer::delayCheckAudioFinish()
{
    if (!m_audio->finished()) {
        const void *self = this;
        fnd::DelayedCalls::perform(
            self, "delayCheckAudioFinish", {}, kAudioPollMs, [this] { delayCheckAudioFinish(); });
        return;
    }
    if (m_delegate)
        m_delegate->speechSynthesizerDidFinishSpeaking(*this);
}

bool SpeechPlayer::playingOwnAudio() const
{
    // The audio player may be the shared one, busy with another list, so the lists are compared as
    // well.
    return !m_noteAudioList.isEmpty() && m_audio->isPlaying() && m_audio->audioLst() == m_noteAudioList;
}

void SpeechPlayer::stopSpeaking(media::SpeechBoundary boundary)
{
    m_paused = false;
    const void *self = this;
    fnd::DelayedCalls::cancel(self, "delayPlayNext", {});
    // The list still holds the line being spoken, which is the sign that the engine may need
    // stopping, so it must not be cleared earlier.
    if (!m_utteranceLst.isEmpty() && m_engine)
        m_engine->stop(boundary);
    m_utterance = 0; // a stopped line's end is not reported
    ++m_generation;
    fnd::DelayedCalls::cancel(self, "delayCheckAudioFinish", {});
    if (m_audio->isPlaying())
        m_audio->stopPlay();
    m_utteranceLst.clear();
    m_utteranceCount = 0;
    m_noteAudioList.clear();
    m_audioNote.reset();
}

void SpeechPlayer::pauseSpeaking(media::SpeechBoundary boundary)
{
    // Set in each case: between two lines this flag is what holds back delayPlayNext.
    m_paused = true;
    if (playingOwnAudio()) {
        m_audio->playStopAudioList(m_noteAudioList, m_audioNote); // toggles: pauses it
        return;
    }
    if (m_engine)
        m_engine->pause(boundary);
}

void SpeechPlayer::continueSpeaking()
{
    // This player's audio counts as paused when its list is loaded but not playing. The test
    // matters because the call below is a toggle and would pause audio that is playing.
    if (!m_noteAudioList.isEmpty() && !m_audio->isPlaying() && m_audio->audioLst() == m_noteAudioList) {
        m_audio->playStopAudioList(m_noteAudioList, m_audioNote); // toggles: plays on
        m_paused = false;
        return;
    }
    if (!m_utteranceLst.isEmpty()) {
        const media::SpeechEngine::State before
            = m_engine ? m_engine->state() : media::SpeechEngine::State::Ready;
        qCDebug(lcSpeech) << "play status 0:" << stateName(before);
        if (m_engine && m_engine->isPaused()) {
            m_engine->resume();
        } else {
            // The pause fell between two lines: the next one starts a moment after continuing.
            qCDebug(lcSpeech) << "DelayPlayNext begin";
            schedulePlayNext(kContinueMs / 1000.0);
        }
        if (m_engine)
            qCDebug(lcSpeech) << "play status 1:" << stateName(m_engine->state());
    }
    m_paused = false;
}

bool SpeechPlayer::speaking() const
{
    return !m_utteranceLst.isEmpty() || playingOwnAudio()
        || (m_engine && m_engine->state() == media::SpeechEngine::State::Speaking);
}
