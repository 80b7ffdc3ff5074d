#pragma once
// The sound formats playback accepts, told by the first bytes of a medium: WAV (a RIFF file of form
// "WAVE"), MP3 (an ID3 tag or an MPEG audio frame header), AAC in an MP4 container (an "ftyp"
// box first) and Core Audio files ("caff" first), the form recordings from other devices arrive in. Anything
// else is refused before it reaches a decoder, so a picture or a truncated file stored as a note's audio
// fails with a clear error instead of whatever the backend makes of it. An MP4 whose tracks hold no sound
// passes the signature and fails in the backend. Thread contract: pure functions, any thread.
#include <QByteArray>
#include <QString>

namespace media {

class AudioFormat
{
public:
    enum class Kind { Unknown, Wav, Mp3, AacMp4, Caf };

    static Kind sniff(const QByteArray &bytes);
    // The file suffix that names the kind to a backend ("wav", "mp3", "m4a", "caf"); "" for Unknown.
    static QString suffix(Kind kind);
};

} // namespace media
