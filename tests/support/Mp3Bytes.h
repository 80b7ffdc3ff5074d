#pragma once
// An MP3 file made in memory with LAME from the tone of WavBytes.h (mono, resampled to 44100
// samples a second, constant bit rate, no ID3 tags, the encoder's info frame first), so a test has a real MP3
// of a known length without a fixture file. Empty when the encoder fails.
#include <QByteArray>

namespace vltest {

QByteArray mp3Bytes(int milliseconds);

} // namespace vltest
