/*
 * Measures recording time as finished stretches in m_doneMs plus the one now running. prepare()
 * must succeed before record(), and stop() clears that readiness, so each recording needs its own
 * prepare().
 */
#include "platform/media/FakeAudioRecorder.h"

#include "platform/foundation/Clock.h"

#include <QFile>

namespace media {

bool FakeAudioRecorder::prepare(const QString &path)
{
    QFile::remove(path);
    m_path = path;
    m_doneMs = 0;
    m_prepared = !failPrepare;
    m_error = failPrepare ? QStringLiteral("No sound input.") : QString();
    return m_prepared;
}

bool FakeAudioRecorder::record()
{
    if (m_state == State::Recording)
        return true;
    if (!m_prepared || failRecord) {
        m_error = QStringLiteral("The sound input could not be opened.");
        return false;
    }
    // Resuming also comes here and keeps m_doneMs: stretches of 200 and 300 ms add up to 500.
    m_stretchStart = fnd::Clock::monotonicMs();
    m_state = State::Recording;
    return true;
}

void FakeAudioRecorder::pause()
{
    if (m_state != State::Recording)
        return;
    m_doneMs += fnd::Clock::monotonicMs() - m_stretchStart;
    m_state = State::Paused;
}

void FakeAudioRecorder::stop()
{
    if (m_state == State::Stopped)
        return;
    // Adds the running stretch to the total; when already Paused it does nothing, so no time is
    // counted twice.
    pause();
    m_state = State::Stopped;
    m_prepared = false;
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("fake recording %1").arg(m_doneMs).toUtf8());
}

qint64 FakeAudioRecorder::durationMs() const
{
    return m_doneMs + (m_state == State::Recording ? fnd::Clock::monotonicMs() - m_stretchStart : 0);
}

} // namespace media
