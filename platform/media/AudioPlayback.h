#pragma once
// The playback of one medium at a time: a sound's bytes are loaded, then played, paused, resumed
// and stopped; the owner hears of the duration once known, of the position while playing, of the
// end of the item and of errors.
//
// States and what holds in each:
// - Stopped: nothing plays. Either nothing is loaded (hasMedium() false), or a medium is loaded
//   and play() starts it from the beginning (after stop(), after the end of the item, or fresh
//   from load()).
// - Playing: a medium is loaded and its position advances; the end of the item or an error ends
//   it (→ Stopped).
// - Paused: a medium is loaded and its position holds; resume() (or play()) goes on from there.
// The state is the one the owner's calls and the backend's end or error reports made; a backend
// that lags behind (still loading when asked to play) starts as soon as it can.
//
// Failures: load() refuses bytes whose signature is not a supported sound (AudioFormat) with
// Error::NotAudio and answers false, leaving nothing loaded. A medium that passes the signature
// but cannot be decoded or played is reported later as an Event::Error with Error::Unplayable
// (→ Stopped); one report per load, however many ways the backend says it.
//
// Events are delivered on the main thread and never from inside one of the owner's calls, so a
// listener may load and play the next item at once. A backend's report left over from an earlier
// medium is dropped (the implementations count their loads).
//
// Thread contract: main thread only.
#include "platform/media/AudioFormat.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace media {

class AudioPlayback
{
public:
    enum class State { Stopped, Playing, Paused };
    enum class Event { DurationKnown, PositionChanged, EndOfItem, Error };
    enum class Error { None, NotAudio, Unplayable };
    using Listener = std::function<void(Event)>;

    AudioPlayback() = default;
    virtual ~AudioPlayback();
    AudioPlayback(const AudioPlayback &) = delete;
    AudioPlayback &operator=(const AudioPlayback &) = delete;

    void setListener(Listener listener);

    // Stops what plays and loads `bytes` (copied); answers false for bytes that are not a sound.
    bool load(const QByteArray &bytes);
    // Drops the loaded medium (→ Stopped, nothing loaded).
    void unload();
    // Stopped with a medium: from the beginning; Paused: from the held position.
    void play();
    void pause();
    void resume();
    // Back to the beginning of the loaded medium (→ Stopped).
    void stop();

    State state() const { return m_state; }
    bool hasMedium() const { return m_format != AudioFormat::Kind::Unknown; }
    AudioFormat::Kind format() const { return m_format; }
    // Milliseconds; 0 while unknown or with nothing loaded.
    qint64 positionMs() const;
    qint64 durationMs() const;
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }

protected:
    // The backend's half. Each is called only in the state its name implies (backendPlay with a
    // medium loaded, backendPause while playing, ...); none may call the report functions below.
    virtual void backendLoad(const QByteArray &bytes, AudioFormat::Kind kind) = 0;
    virtual void backendUnload() = 0;
    virtual void backendPlay() = 0;
    virtual void backendPause() = 0;
    virtual void backendStop() = 0;
    virtual qint64 backendPosition() const = 0;
    virtual qint64 backendDuration() const = 0;

    // The backend's reports, on the main thread and outside the calls above; each tells the
    // listener. A report that does not fit the state (an end while not playing, a second error
    // for the same load) is dropped.
    void reportDuration();
    void reportPosition();
    void reportEnd();
    void reportError(const QString &message);

private:
    void tell(Event event);

    Listener m_listener;
    State m_state = State::Stopped;
    AudioFormat::Kind m_format = AudioFormat::Kind::Unknown;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace media
