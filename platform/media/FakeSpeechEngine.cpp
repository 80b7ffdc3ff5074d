/*
 * Imitates speech with one delayed call per utterance, named "finish", that reports its end when
 * the clock reaches it. Pausing cancels that call and keeps the remaining time, resuming schedules
 * it again, and stopping replaces it with a "stopped" report.
 */
#include "platform/media/FakeSpeechEngine.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"

namespace media {

namespace {
QString boundaryName(SpeechBoundary boundary)
{
    return boundary == SpeechBoundary::Immediate ? QStringLiteral("immediate") : QStringLiteral("word");
}
} // namespace

FakeSpeechEngine::FakeSpeechEngine(QList<SpeechVoice> voices, SpeechVoice defaultVoice)
    : m_voices(std::move(voices))
    , m_defaultVoice(std::move(defaultVoice))
{
}

FakeSpeechEngine::~FakeSpeechEngine()
{
    // Pending calls capture this object, so they must not outlive it.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

QStringList FakeSpeechEngine::saidTexts() const
{
    QStringList out;
    for (const Utterance &u : m_said)
        out << u.text;
    return out;
}

quint64 FakeSpeechEngine::say(const QString &text)
{
    // A new text replaces the current one without reporting its end, as the real engines do.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "finish", {});
    // Ids start at 1, which leaves 0 to mean that nothing is current.
    m_current = ++m_lastId;
    m_said << Utterance { m_current, text, m_voice, m_rate, fnd::Clock::monotonicMs() };
    m_state = State::Speaking;
    schedule(m_speakingMs);
    return m_current;
}

void FakeSpeechEngine::stop(SpeechBoundary boundary)
{
    m_log << QStringLiteral("stop ") + boundaryName(boundary);
    if (m_state != State::Speaking && m_state != State::Paused)
        return;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "finish", {});
    m_state = State::Ready;
    // Clears the current id while passing the old one to the report.
    reportLater(std::exchange(m_current, 0));
}

void FakeSpeechEngine::pause(SpeechBoundary boundary)
{
    m_log << QStringLiteral("pause ") + boundaryName(boundary);
    if (m_state != State::Speaking)
        return;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "finish", {});
    // A 1000 ms utterance begun at 0 and paused at 400 has 600 left; resumed at 900, it ends at
    // 1500.
    m_leftMs = std::max<qint64>(0, m_dueMs - fnd::Clock::monotonicMs());
    m_state = State::Paused;
}

void FakeSpeechEngine::resume()
{
    m_log << QStringLiteral("resume");
    if (m_state != State::Paused)
        return;
    m_state = State::Speaking;
    schedule(m_leftMs);
}

void FakeSpeechEngine::schedule(qint64 ms)
{
    m_dueMs = fnd::Clock::monotonicMs() + ms;
    const void *self = this;
    fnd::DelayedCalls::perform(self, "finish", {}, int(ms), [this] {
        // Both the state and m_current are reset before reportFinished() runs, so a say() made in
        // response is not overwritten.
        m_state = State::Ready;
        reportFinished(std::exchange(m_current, 0));
    });
}

void FakeSpeechEngine::reportLater(quint64 utterance)
{
    const void *self = this;
    // Has its own name and the utterance as argument, so a say() right after stop(), which cancels
    // "finish", leaves this report pending.
    fnd::DelayedCalls::perform(
        self, "stopped", utterance, 0, [this, utterance] { reportFinished(utterance); });
}

} // namespace media
