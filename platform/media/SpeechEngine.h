#pragma once
// A speech synthesizer: speaks one text (an utterance) at a time, stops and pauses at once or at
// the next word, resumes, lists its voices with their locales and takes a rate.
//
// States: Ready (idle; also after an utterance ended or was stopped), Speaking, Paused (an
// utterance is held and resume() continues it), Error (the engine could not load or failed while
// speaking). An utterance ends when the engine leaves Speaking or Paused for Ready, or fails; the
// finished handler then hears its id, on the main thread and never from inside say(), stop() or
// pause(). A stopped utterance ends too: a caller that stops one and does not want its end
// compares ids.
//
// Rate: -1 (slowest) to 1 (fastest), 0 the engine's normal rate; rateForChange() maps a change
// in words per minute onto it against kDefaultWordsPerMinute.
// Thread contract: main thread only.
#include "platform/media/SpeechVoice.h"

#include <QList>
#include <QString>
#include <functional>

namespace media {

enum class SpeechBoundary { Immediate, Word };

class SpeechEngine
{
public:
    enum class State { Ready, Speaking, Paused, Error };
    // The normal speaking rate the rate scale is measured against.
    static constexpr double kDefaultWordsPerMinute = 180;

    // The rate for a change of `wordsPerMinute` from the normal rate, clamped to [-1, 1]
    // (-50 -> -0.28, +80 -> +0.44, +150 -> +0.83).
    static double rateForChange(double wordsPerMinute);

    virtual ~SpeechEngine() = default;

    // "speechd", "flite", "fake".
    virtual QString name() const = 0;
    virtual State state() const = 0;
    bool isPaused() const { return state() == State::Paused; }
    // Why the engine is in Error ("" otherwise).
    virtual QString errorString() const = 0;

    // Starts speaking `text` with the voice and rate set last, replacing whatever was spoken.
    // Answers the utterance's id (never 0).
    virtual quint64 say(const QString &text) = 0;
    // Ends the current utterance (nothing when none).
    virtual void stop(SpeechBoundary boundary) = 0;
    // Holds the current utterance (nothing when none). The Word boundary is honoured where the
    // engine can; elsewhere it pauses at once.
    virtual void pause(SpeechBoundary boundary) = 0;
    // Continues a paused utterance.
    virtual void resume() = 0;

    // Every voice of every locale the engine offers, in the engine's order.
    virtual QList<SpeechVoice> voices() const = 0;
    // The voice the engine speaks with when none is chosen.
    virtual SpeechVoice defaultVoice() const = 0;
    // The voice of the next say(); a null voice goes back to the default one.
    virtual void setVoice(const SpeechVoice &voice) = 0;
    // The rate of the next say().
    virtual void setRate(double rate) = 0;

    using FinishedHandler = std::function<void(quint64 utterance)>;
    void setFinishedHandler(FinishedHandler handler) { m_finished = std::move(handler); }

protected:
    void reportFinished(quint64 utterance)
    {
        if (m_finished)
            m_finished(utterance);
    }

private:
    FinishedHandler m_finished;
};

} // namespace media
