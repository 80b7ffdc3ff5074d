#pragma once
// A playback backend that decodes nothing and plays on the process clock: tests put fnd::Clock
// in manual mode and advance it, and the position follows. Each medium's duration comes from the
// function given (1 s each without one); a negative duration makes the medium undecodable, reported
// as an error on the next advance, as a real decoder reports one after loading.
//
// The duration becomes known on the first clock advance after a load, like a backend that reads
// the medium's header asynchronously. Every advance while playing reports the position; the
// advance that reaches the duration reports the end of the item instead (one item per advance: a
// next item started from the listener begins at that moment).
//
// Thread contract: main thread only, as AudioPlayback; the clock is advanced on the main thread.
#include "platform/media/AudioPlayback.h"

namespace media {

class FakeAudioPlayback : public AudioPlayback
{
public:
    using DurationOf = std::function<qint64(const QByteArray &bytes)>;

    explicit FakeAudioPlayback(DurationOf durationOf = {});
    ~FakeAudioPlayback() override;

    // How many media were handed to the backend (load() calls that passed the signature).
    int backendLoads() const { return m_loads; }

protected:
    void backendLoad(const QByteArray &bytes, AudioFormat::Kind kind) override;
    void backendUnload() override;
    void backendPlay() override;
    void backendPause() override;
    void backendStop() override;
    qint64 backendPosition() const override;
    qint64 backendDuration() const override;

private:
    void clockAdvanced();

    DurationOf m_durationOf;
    int m_listenerId = 0;
    int m_loads = 0;
    qint64 m_duration = 0;
    bool m_durationKnown = false;
    bool m_playing = false;
    // While playing, the position is m_position plus the time since m_startedAt.
    qint64 m_position = 0;
    qint64 m_startedAt = 0;
};

} // namespace media
