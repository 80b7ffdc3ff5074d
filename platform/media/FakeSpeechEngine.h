#pragma once
// A speech engine for tests: speaks nothing and takes time from the process clock (fnd::Clock),
// so a test advances the clock instead of waiting. Each utterance lasts speakingMs() of clock
// time, paused time not counted; stopping one reports its end on the next turn of the event loop
// or clock advance, as the real engines report it later than the call.
//
// It records every utterance with the voice and rate it was given and its start time, and every
// stop, pause and resume in log() ("stop immediate", "pause word", "resume").
// Thread contract: main thread only.
#include "platform/media/SpeechEngine.h"

#include <QStringList>

namespace media {

class FakeSpeechEngine : public SpeechEngine
{
public:
    struct Utterance
    {
        quint64 id = 0;
        QString text;
        SpeechVoice voice; // the voice given; null for the default
        double rate = 0;
        qint64 startMs = 0; // fnd::Clock::monotonicMs() at say()
    };

    // `voices` in engine order; `defaultVoice` is one of them (or null: the engine has none).
    explicit FakeSpeechEngine(
        QList<SpeechVoice> voices = { { QStringLiteral("English"), QStringLiteral("en_US") } },
        SpeechVoice defaultVoice = { QStringLiteral("English"), QStringLiteral("en_US") });
    ~FakeSpeechEngine() override;

    int speakingMs() const { return m_speakingMs; }
    void setSpeakingMs(int ms) { m_speakingMs = ms; }
    const QList<Utterance> &said() const { return m_said; }
    QStringList saidTexts() const;
    const QStringList &log() const { return m_log; }

    QString name() const override { return QStringLiteral("fake"); }
    State state() const override { return m_state; }
    QString errorString() const override { return {}; }
    quint64 say(const QString &text) override;
    void stop(SpeechBoundary boundary) override;
    void pause(SpeechBoundary boundary) override;
    void resume() override;
    QList<SpeechVoice> voices() const override { return m_voices; }
    SpeechVoice defaultVoice() const override { return m_defaultVoice; }
    void setVoice(const SpeechVoice &voice) override { m_voice = voice; }
    void setRate(double rate) override { m_rate = rate; }

private:
    void schedule(qint64 ms);
    // Reports a stopped utterance's end on the next turn, not from inside stop().
    void reportLater(quint64 utterance);

    QList<SpeechVoice> m_voices;
    SpeechVoice m_defaultVoice;
    SpeechVoice m_voice;
    double m_rate = 0;
    int m_speakingMs = 1000;
    State m_state = State::Ready;
    quint64 m_current = 0;
    quint64 m_lastId = 0;
    qint64 m_dueMs = 0; // when the current utterance ends while Speaking
    qint64 m_leftMs = 0; // its remaining time while Paused
    QList<Utterance> m_said;
    QStringList m_log;
};

} // namespace media
