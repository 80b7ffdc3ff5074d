/*
 * Holds the state, format and error of one medium and leaves the sound itself to a backend
 * subclass. Calls from the owner go down to the backend functions; the backend's report functions
 * come back up, are checked against the state, and reach the listener through tell(). A format
 * other than Unknown is what marks a medium as loaded.
 */
#include "platform/media/AudioPlayback.h"

namespace media {

AudioPlayback::~AudioPlayback() = default;

void AudioPlayback::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

bool AudioPlayback::load(const QByteArray &bytes)
{
    // The old medium goes before the new bytes are checked, so a refused load also ends what was
    // playing.
    unload();
    m_error = Error::None;
    m_errorString.clear();
    const AudioFormat::Kind kind = AudioFormat::sniff(bytes);
    if (kind == AudioFormat::Kind::Unknown) {
        m_error = Error::NotAudio;
        m_errorString = QStringLiteral("the medium is not a WAV, MP3 or MP4 sound");
        return false;
    }
    // Set before backendLoad(), because hasMedium() reads the format.
    m_format = kind;
    backendLoad(bytes, kind);
    return true;
}

void AudioPlayback::unload()
{
    if (!hasMedium())
        return;
    if (m_state != State::Stopped)
        backendStop();
    m_state = State::Stopped;
    m_format = AudioFormat::Kind::Unknown;
    backendUnload();
}

void AudioPlayback::play()
{
    // A medium whose load failed in the backend stays refused until a new load.
    if (!hasMedium() || m_state == State::Playing || m_error != Error::None)
        return;
    m_state = State::Playing;
    backendPlay();
}

void AudioPlayback::pause()
{
    if (m_state != State::Playing)
        return;
    m_state = State::Paused;
    backendPause();
}

void AudioPlayback::resume()
{
    // play() also accepts Paused, and the backend goes on from its held position.
    if (m_state == State::Paused)
        play();
}

void AudioPlayback::stop()
{
    if (m_state == State::Stopped)
        return;
    m_state = State::Stopped;
    backendStop();
}

qint64 AudioPlayback::positionMs() const
{
    return hasMedium() ? backendPosition() : 0;
}

qint64 AudioPlayback::durationMs() const
{
    return hasMedium() ? backendDuration() : 0;
}

void AudioPlayback::reportDuration()
{
    if (hasMedium())
        tell(Event::DurationKnown);
}

void AudioPlayback::reportPosition()
{
    if (m_state == State::Playing)
        tell(Event::PositionChanged);
}

void AudioPlayback::reportEnd()
{
    if (m_state != State::Playing)
        return;
    // Stopped comes before the listener is told: play() called from the listener would return at
    // once while the state was still Playing.
    m_state = State::Stopped;
    tell(Event::EndOfItem);
}

void AudioPlayback::reportError(const QString &message)
{
    // The first error stays until the next load(), so later ones for the same medium are dropped.
    if (!hasMedium() || m_error != Error::None)
        return;
    if (m_state != State::Stopped)
        backendStop();
    m_state = State::Stopped;
    m_error = Error::Unplayable;
    m_errorString = message;
    tell(Event::Error);
}

void AudioPlayback::tell(Event event)
{
    if (m_listener)
        m_listener(event);
}

} // namespace media
