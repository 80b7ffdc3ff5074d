#pragma once
// Speaks one text at a time: the text's non-empty lines one by one, with a pause after each (a
// longer one after the first, during which a flashcard can flip), then the note's audio through
// the note audio player, and tells its delegate each line's end and the end of it all.
//
// States: idle (no lines, no audio of this player playing), speaking a line, between two lines
// (delayPlayNext pending), playing the audio (delayCheckAudioFinish polling), and paused in any of
// these (the paused flag; a pending delayPlayNext waits while it is set).
//
// Each text gets its voice and rate before its first line: the voice of its locale when the
// engine offers one (the default voice for the default voice's locale), else the default; the
// rate from the speed setting (kSpeedIndexKey) read then, so a new setting applies from the
// next text.
//
// The engine is made on first use (QtSpeechEngine::create) unless one was given; without any
// engine a text's lines end at once, so reading goes on to the audio and the next note.
// Thread contract: main thread only; delayed steps are delayed calls on this player, cancelled
// when it goes.
#include "platform/media/SpeechEngine.h"

#include <QString>
#include <QStringList>
#include <memory>

class CvBookNote;
class SpeechAudio;
class SpeechPlayerDelegate;

class SpeechPlayer
{
public:
    // The user default of the speed setting: 0 normal, 1 slower, 2 faster, 3 much faster.
    static const QString kSpeedIndexKey; // "corvane_speechspeedindex"
    // The change in words per minute of a speed setting (0 for an unknown one).
    static int wordsPerMinuteChange(int speedIndex);
    // The map from voice locale to voice: the first voice of `code` ("de-DE" or "de_DE") among
    // `voices`; the default voice for the default voice's locale; null when no voice has it.
    static media::SpeechVoice voiceForLocale(
        const QString &code, const QList<media::SpeechVoice> &voices, const media::SpeechVoice &defaultVoice);

    // `engine` null: made on first use. `audio` null: SpeechAudio::shared().
    explicit SpeechPlayer(std::unique_ptr<media::SpeechEngine> engine = {}, SpeechAudio *audio = nullptr);
    ~SpeechPlayer();
    SpeechPlayer(const SpeechPlayer &) = delete;
    SpeechPlayer &operator=(const SpeechPlayer &) = delete;

    // Not owned; null for none.
    void setDelegate(SpeechPlayerDelegate *delegate) { m_delegate = delegate; }

    // Speaks `text` in the voice of `languageCode` ("en-US"; empty: the default voice), then plays
    // `audioList` of `note`. `normalDelay` and `firstDelay` are the pauses, in seconds, after an
    // ordinary line and after the first one (each followed by 0.2 s more). A text with no line
    // goes straight to its audio; with no audio either the delegate hears the end at once.
    void startSpeaking(const QString &text, const QString &languageCode, const QStringList &audioList,
        const std::shared_ptr<CvBookNote> &note, double normalDelay, double firstDelay);
    // Drops the lines and the audio; a line being spoken stops at once or at the word's end.
    void stopSpeaking(media::SpeechBoundary boundary);
    void pauseSpeaking(media::SpeechBoundary boundary);
    void continueSpeaking();
    // Lines remain, this player's audio is playing, or the engine speaks.
    bool speaking() const;
    bool paused() const { return m_paused; }

    // The engine (made now when none was given; null when none loads).
    media::SpeechEngine *engine();
    // Replaces the engine, stopping what is spoken (tests give the shared manager a fake).
    void setEngine(std::unique_ptr<media::SpeechEngine> engine);

private:
    void installEngine(std::unique_ptr<media::SpeechEngine> engine);
    void delayPlayNext();
    void delayCheckAudioFinish();
    void lineEnded(quint64 utterance);
    void playAudio();
    void schedulePlayNext(double seconds);
    bool playingOwnAudio() const;

    std::unique_ptr<media::SpeechEngine> m_engine;
    bool m_engineTried = false;
    SpeechAudio *m_audio = nullptr;
    SpeechPlayerDelegate *m_delegate = nullptr;

    QStringList m_utteranceLst; // lines still to speak, the one being spoken first
    int m_utteranceCount = 0;
    double m_utteranceNormalDelay = 0;
    double m_utteranceFirstDelay = 0;
    QStringList m_noteAudioList;
    std::shared_ptr<CvBookNote> m_audioNote;
    bool m_paused = false;
    // The utterance whose end this player waits for; 0 when none (its end is then dropped).
    quint64 m_utterance = 0;
    // Counts texts started and stops, so a delegate callback can tell that it restarted the player.
    quint64 m_generation = 0;
};
