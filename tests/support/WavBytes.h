#pragma once
// A PCM WAV file made in memory (mono, 16-bit, 8000 samples a second, a quiet 440 Hz tone), so a
// test has a real sound of a known length without a fixture file; and that length read back from
// its size, for fakes that stand in for a decoder.
#include <QByteArray>
#include <QtEndian>

#include <cmath>

namespace vltest {

inline constexpr int kWavRate = 8000;
inline constexpr int kWavHeaderBytes = 44;
inline constexpr int kWavBytesPerMs = kWavRate * 2 / 1000;

inline QByteArray wavBytes(int milliseconds)
{
    const int samples = milliseconds * kWavRate / 1000;
    QByteArray wav(kWavHeaderBytes + samples * 2, '\0');
    char *p = wav.data();
    auto put32 = [&p](quint32 v) { qToLittleEndian(v, p), p += 4; };
    auto put16 = [&p](quint16 v) { qToLittleEndian(v, p), p += 2; };
    auto tag = [&p](const char *t) { memcpy(p, t, 4), p += 4; };
    tag("RIFF");
    put32(quint32(wav.size() - 8));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kWavRate);
    put32(kWavRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(quint32(samples * 2));
    for (int i = 0; i < samples; ++i)
        put16(quint16(qint16(2000 * std::sin(2 * M_PI * 440 * i / kWavRate))));
    return wav;
}

inline qint64 wavDurationMs(const QByteArray &wav)
{
    return (wav.size() - kWavHeaderBytes) / kWavBytesPerMs;
}

} // namespace vltest
