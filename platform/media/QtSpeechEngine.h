#pragma once
// The speech engine over Qt TextToSpeech: one QTextToSpeech whose voice and rate are set before
// each text. create() loads the first engine plugin of a list that comes up (speechd, the
// speech-dispatcher client, which starts the daemon for the session when none runs; else flite,
// which speaks in-process with one English voice).
//
// Voices: Qt lists voices per locale, so the list is gathered once, on first use, by setting each
// locale of availableLocales() in turn and reading availableVoices(); the locale and voice the
// engine started with are set back afterwards and are the default voice.
//
// Ends: an utterance ends when the QTextToSpeech state goes from Speaking or Paused to Ready, or
// to Error from any state; the end is reported on a later turn of the event loop. Boundaries map onto Qt's
// BoundaryHint (Word where the plugin honours it; speechd and flite stop and pause at once).
// Thread contract: main thread only (the plugins deliver their state changes there).
#include "platform/media/SpeechEngine.h"

#include <QLocale>
#include <QStringList>
#include <QVoice>
#include <memory>

class QTextToSpeech;

namespace media {

class QtSpeechEngine : public SpeechEngine
{
public:
    // The engines tried, in order.
    static QStringList preferredEngines() { return { QStringLiteral("speechd"), QStringLiteral("flite") }; }
    // The first of `engines` whose plugin is installed and comes up in a state other than Error;
    // null when none does, and `why` (when given) then names each engine and why it failed.
    static std::unique_ptr<QtSpeechEngine> create(
        const QStringList &engines = preferredEngines(), QString *why = nullptr);
    ~QtSpeechEngine() override;

    QString name() const override { return m_name; }
    State state() const override;
    QString errorString() const override;
    quint64 say(const QString &text) override;
    void stop(SpeechBoundary boundary) override;
    void pause(SpeechBoundary boundary) override;
    void resume() override;
    QList<SpeechVoice> voices() const override;
    SpeechVoice defaultVoice() const override;
    void setVoice(const SpeechVoice &voice) override;
    void setRate(double rate) override;

private:
    QtSpeechEngine(QString name, std::unique_ptr<QTextToSpeech> tts);
    void gatherVoices() const;

    QString m_name;
    std::unique_ptr<QTextToSpeech> m_tts;
    QLocale m_defaultLocale;
    QVoice m_defaultVoice;
    int m_lastState = 0; // QTextToSpeech::State before the latest change
    quint64 m_current = 0;
    quint64 m_lastId = 0;
    // Filled by gatherVoices(): our voices and the Qt voices they stand for, index for index.
    mutable bool m_voicesGathered = false;
    mutable QList<SpeechVoice> m_voices;
    mutable QList<QVoice> m_qtVoices;
};

} // namespace media
