#pragma once
// What a medium holds, read at once from its bytes by libavformat (the playback backends tell a
// duration only later and asynchronously): the length of its first audio stream; and a Core Audio
// file's sound carried over into a QuickTime file, which the playback backend can open (its
// demuxers do not read Core Audio files), the samples copied as they are.
// Failure modes: bytes libavformat cannot open, or that hold no audio stream, answer 0; the bytes
// are read from memory, never written to a file.
// Thread contract: pure, any thread.
#include <QByteArray>

namespace media {

class MediaProbe
{
public:
    // Milliseconds of the first audio stream; 0 when the bytes are no readable sound.
    static qint64 durationMs(const QByteArray &bytes);
    // The first audio stream of `bytes` in a QuickTime file, its packets copied unchanged; empty
    // when the bytes cannot be read or the stream cannot be carried.
    static QByteArray remuxToQuickTime(const QByteArray &bytes);
};

} // namespace media
