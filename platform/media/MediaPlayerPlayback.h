#pragma once
// Playback through Qt Multimedia: a QMediaPlayer reading the medium's bytes from a QBuffer, to the
// default audio output. The backend (GStreamer) is chosen at process start (MediaSetup). Each
// medium gets a player of its own, dropped with the medium.
//
// The player's signals are turned into reports posted back to the main thread's event loop, each
// stamped with the load it belongs to: a signal emitted inside one of our calls reaches the owner
// only after that call, and one left over from an earlier medium is dropped. The player reads the
// buffer while it plays; the bytes and the buffer outlive it (members in that order) and are
// replaced only after the player is gone.
//
// Thread contract: main thread only; needs a Q(Gui)Application.
#include "platform/media/AudioPlayback.h"

#include <memory>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace media {

class MediaPlayerPlayback : public AudioPlayback
{
public:
    MediaPlayerPlayback();
    ~MediaPlayerPlayback() override;

protected:
    void backendLoad(const QByteArray &bytes, AudioFormat::Kind kind) override;
    void backendUnload() override;
    void backendPlay() override;
    void backendPause() override;
    void backendStop() override;
    qint64 backendPosition() const override;
    qint64 backendDuration() const override;

private:
    // Runs `report` on the main thread's next turn unless another load came first.
    template <class Report> void post(Report report);

    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    quint64 m_load = 0;
};

} // namespace media
