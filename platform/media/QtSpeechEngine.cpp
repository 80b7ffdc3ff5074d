/*
 * Drives one QTextToSpeech object and turns its state changes into a single end report for each
 * utterance that ends. say() numbers the utterance and keeps the number in `m_current`; the state
 * handler set up in the constructor clears it and queues the report. Voice selection relies on a
 * list gathered once, which pairs each voice of ours with Qt's own object. The starting locale and
 * voice are remembered for the return to the default.
 */
#include "platform/media/QtSpeechEngine.h"

#include <QMetaObject>
#include <QTextToSpeech>

namespace media {

namespace {
QTextToSpeech::BoundaryHint hintOf(SpeechBoundary boundary)
{
    return boundary == SpeechBoundary::Word ? QTextToSpeech::BoundaryHint::Word
                                            : QTextToSpeech::BoundaryHint::Immediate;
}

SpeechVoice voiceOf(const QVoice &voice, const QLocale &locale)
{
    // The locale is the one being listed, so a voice name offered under two locales gives two
    // distinct entries.
    return { voice.name(), locale.name() };
}
} // namespace

std::unique_ptr<QtSpeechEngine> QtSpeechEngine::create(const QStringList &engines, QString *why)
{
    QStringList failures;
    const QStringList installed = QTextToSpeech::availableEngines();
    for (const QString &name : engines) {
        if (!installed.contains(name)) {
            failures << QStringLiteral("%1: no plugin installed").arg(name);
            continue;
        }
        auto tts = std::make_unique<QTextToSpeech>(name);
        // An installed plugin can still fail to start, for instance without its service; its
        // message is kept and the next name is tried.
        if (tts->state() == QTextToSpeech::Error) {
            failures << QStringLiteral("%1: %2").arg(name, tts->errorString());
            continue;
        }
        return std::unique_ptr<QtSpeechEngine>(new QtSpeechEngine(name, std::move(tts)));
    }
    // Failures are joined in the order tried, as in "speechd: no plugin installed; flite: no
    // plugin installed". An empty list has its own text, and on success `why` is left untouched.
    if (why)
        *why = failures.isEmpty() ? QStringLiteral("no engine named") : failures.join(QStringLiteral("; "));
    return nullptr;
}

// The starting locale and voice are read here, before gatherVoices() or setVoice() can change
// them. `m_tts` is declared ahead of the members that read from it and is therefore initialized
// first.
QtSpeechEngine::QtSpeechEngine(QString name, std::unique_ptr<QTextToSpeech> tts)
    : m_name(std::move(name))
    , m_tts(std::move(tts))
    , m_defaultLocale(m_tts->locale())
    , m_defaultVoice(m_tts->voice())
    , m_lastState(m_tts->state())
{
    QObject::connect(
        m_tts.get(), &QTextToSpeech::stateChanged, m_tts.get(), [this](QTextToSpeech::State now) {
            // The signal carries only the new state, so the previous one is remembered here; it
            // tells a finished utterance from an engine that merely became ready.
            const int before = std::exchange(m_lastState, int(now));
            const bool wasActive = before == QTextToSpeech::Speaking || before == QTextToSpeech::Paused;
            // An engine that cannot speak (flite without an audio device) goes from Ready straight
            // to Error on say(): that utterance is over too, or reading would wait for it forever.
            const bool over = (wasActive && now == QTextToSpeech::Ready) || now == QTextToSpeech::Error;
            if (!over || m_current == 0)
                return;
            // Reported on a later turn, so no caller of say(), stop() or pause() hears it inside the
            // call (a plugin may change state synchronously).
            const quint64 ended = std::exchange(m_current, 0);
            QMetaObject::invokeMethod(
                m_tts.get(), [this, ended] { reportFinished(ended); }, Qt::QueuedConnection);
        });
}

QtSpeechEngine::~QtSpeechEngine()
{
    // No state change reaches this half-destroyed engine; the queued reports die with m_tts.
    m_tts->disconnect();
}

SpeechEngine::State QtSpeechEngine::state() const
{
    switch (m_tts->state()) {
    case QTextToSpeech::Ready:
        return State::Ready;
    case QTextToSpeech::Speaking:
        return State::Speaking;
    case QTextToSpeech::Paused:
        return State::Paused;
    case QTextToSpeech::Error:
        break;
    }
    // Any state other than the three above is answered as Error.
    return State::Error;
}

QString QtSpeechEngine::errorString() const
{
    return m_tts->state() == QTextToSpeech::Error ? m_tts->errorString() : QString();
}

quint64 QtSpeechEngine::say(const QString &text)
{
    m_current = ++m_lastId;
    m_tts->say(text);
    return m_current;
}

void QtSpeechEngine::stop(SpeechBoundary boundary)
{
    m_tts->stop(hintOf(boundary));
}

void QtSpeechEngine::pause(SpeechBoundary boundary)
{
    m_tts->pause(hintOf(boundary));
}

void QtSpeechEngine::resume()
{
    m_tts->resume();
}

void QtSpeechEngine::gatherVoices() const
{
    if (m_voicesGathered)
        return;
    // Set before the loop, so an engine that lists no voices is not asked again.
    m_voicesGathered = true;
    const QLocale startLocale = m_tts->locale();
    const QVoice startVoice = m_tts->voice();
    for (const QLocale &locale : m_tts->availableLocales()) {
        m_tts->setLocale(locale);
        for (const QVoice &voice : m_tts->availableVoices()) {
            m_voices << voiceOf(voice, locale);
            m_qtVoices << voice;
        }
    }
    // The locale goes back before the voice, because setting a locale can itself change the voice.
    // A start voice without a name is not set.
    m_tts->setLocale(startLocale);
    if (!startVoice.name().isEmpty())
        m_tts->setVoice(startVoice);
}

QList<SpeechVoice> QtSpeechEngine::voices() const
{
    gatherVoices();
    return m_voices;
}

SpeechVoice QtSpeechEngine::defaultVoice() const
{
    return voiceOf(m_defaultVoice, m_defaultLocale);
}

void QtSpeechEngine::setVoice(const SpeechVoice &voice)
{
    gatherVoices();
    // A null voice and an unknown one both become -1 and lead to the default.
    const qsizetype i = voice.isNull() ? -1 : m_voices.indexOf(voice);
    if (i < 0) {
        // The default voice, also for a voice the engine no longer lists.
        m_tts->setLocale(m_defaultLocale);
        if (!m_defaultVoice.name().isEmpty())
            m_tts->setVoice(m_defaultVoice);
        return;
    }
    // The index is valid for both lists, since gatherVoices() appends to them in pairs.
    m_tts->setLocale(QLocale(m_voices[i].locale));
    m_tts->setVoice(m_qtVoices[i]);
}

void QtSpeechEngine::setRate(double rate)
{
    m_tts->setRate(rate);
}

} // namespace media
