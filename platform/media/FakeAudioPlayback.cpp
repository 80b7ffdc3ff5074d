/*
 * Simulates playback by arithmetic on the process clock. The backend calls only set fields;
 * clockAdvanced(), run on clock advances, compares the computed position with the duration and
 * makes the reports. The destructor removes the clock listener, which holds a pointer to this
 * object.
 */
#include "platform/media/FakeAudioPlayback.h"

#include "platform/foundation/Clock.h"

#include <algorithm>

namespace media {

namespace {
constexpr qint64 kDefaultDurationMs = 1000;
}

FakeAudioPlayback::FakeAudioPlayback(DurationOf durationOf)
    : m_durationOf(std::move(durationOf))
{
    m_listenerId = fnd::Clock::addAdvanceListener([this] { clockAdvanced(); });
}

FakeAudioPlayback::~FakeAudioPlayback()
{
    fnd::Clock::removeAdvanceListener(m_listenerId);
}

void FakeAudioPlayback::backendLoad(const QByteArray &bytes, AudioFormat::Kind)
{
    ++m_loads;
    // A negative duration is kept as it is and becomes an error on the next advance.
    m_duration = m_durationOf ? m_durationOf(bytes) : kDefaultDurationMs;
    m_durationKnown = false;
    m_playing = false;
    m_position = 0;
}

void FakeAudioPlayback::backendUnload()
{
    m_duration = 0;
    m_durationKnown = false;
    m_playing = false;
    m_position = 0;
}

void FakeAudioPlayback::backendPlay()
{
    // After the end of an item m_position rests at the duration, so playing again starts from 0.
    if (m_durationKnown && m_position >= m_duration)
        m_position = 0;
    m_playing = true;
    m_startedAt = fnd::Clock::monotonicMs();
}

void FakeAudioPlayback::backendPause()
{
    // Taken while m_playing is still true; afterwards backendPosition() would return the old base
    // without the time just played.
    m_position = backendPosition();
    m_playing = false;
}

void FakeAudioPlayback::backendStop()
{
    m_playing = false;
    m_position = 0;
}

qint64 FakeAudioPlayback::backendPosition() const
{
    if (!m_playing)
        return m_position;
    // With m_position 300, a start at 1000 and the clock at 1500, the position is 800.
    const qint64 position = m_position + fnd::Clock::monotonicMs() - m_startedAt;
    return m_durationKnown ? std::min(position, m_duration) : position;
}

qint64 FakeAudioPlayback::backendDuration() const
{
    return m_durationKnown ? std::max<qint64>(m_duration, 0) : 0;
}

void FakeAudioPlayback::clockAdvanced()
{
    if (!hasMedium())
        return;
    if (!m_durationKnown) {
        if (m_duration < 0) {
            reportError(QStringLiteral("the fake decoder refuses this medium"));
            return;
        }
        // Time spent before the duration was known counts as played, as with a real backend
        // that starts as soon as its header is read.
        m_durationKnown = true;
        reportDuration();
        // The listener may have loaded something else.
        if (!hasMedium() || !m_durationKnown)
            return;
    }
    if (!m_playing)
        return;
    if (backendPosition() >= m_duration) {
        // The end is stored before it is reported, since the listener may load and play the next
        // item, which rewrites these fields.
        m_position = m_duration;
        m_playing = false;
        reportEnd();
        return;
    }
    reportPosition();
}

} // namespace media
