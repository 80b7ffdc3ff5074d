#pragma once
// The process set-up of sound playback, done once in main() before the application object
// exists: Qt Multimedia reads its backend from QT_MEDIA_BACKEND when it makes its first player.
//
// Debian 12's Qt 6.4 ships two backends. The FFmpeg one is a preview in this release and its audio
// thread crashes when the machine has no audio output at all (a headless box, a session without a
// sound server), so playback uses GStreamer, which decodes WAV and MP4 through
// gstreamer1.0-plugins-good and MP3 and AAC through gstreamer1.0-libav. A backend the user set in
// the environment is kept.
// Thread contract: main thread, before QGuiApplication.
//
// `releasePlayer` drops a player the safe way: Qt 6.4's GStreamer player tears down its decoder
// only after its own members are gone, and a decoder pad removed then calls into the dead player.
// Emptying the source first takes the decoder out while the player still stands.
#include <memory>

class QMediaPlayer;

namespace media {

class MediaSetup
{
public:
    static void prepareProcess();
    static void releasePlayer(std::unique_ptr<QMediaPlayer> &player);
};

} // namespace media
