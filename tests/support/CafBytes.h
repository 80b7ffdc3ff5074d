#pragma once
// A Core Audio file made in memory, the form recordings from other devices arrive in, so a test
// has a real one of a known length without a fixture file.
#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace vltest {

// A Core Audio file of linear PCM (mono, 16-bit big-endian, 8000 frames a second) lasting
// `milliseconds`: the "caff" header, its "desc" chunk and its "data" chunk.
inline QByteArray cafBytes(int milliseconds)
{
    const int frames = milliseconds * 8;
    QByteArray caf;
    auto put = [&caf](auto v) {
        char b[sizeof(v)];
        qToBigEndian(v, b);
        caf.append(b, sizeof(v));
    };
    caf.append("caff", 4);
    put(quint16(1)); // file version
    put(quint16(0)); // flags
    caf.append("desc", 4);
    put(qint64(32));
    const double rate = 8000;
    quint64 rateBits;
    memcpy(&rateBits, &rate, sizeof rateBits);
    put(rateBits);
    caf.append("lpcm", 4);
    put(quint32(0)); // big-endian signed integers
    put(quint32(2)); // bytes per packet
    put(quint32(1)); // frames per packet
    put(quint32(1)); // channels
    put(quint32(16)); // bits per channel
    caf.append("data", 4);
    put(qint64(4 + frames * 2));
    put(quint32(0)); // edit count
    caf.append(QByteArray(frames * 2, '\0'));
    return caf;
}

} // namespace vltest
