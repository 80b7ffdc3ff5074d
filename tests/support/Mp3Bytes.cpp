#include "support/Mp3Bytes.h"

#include "support/WavBytes.h"

#include <lame.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vltest {

namespace {
constexpr int kMp3Rate = 44100;
}

QByteArray mp3Bytes(int milliseconds)
{
    const QByteArray wav = wavBytes(milliseconds);
    std::vector<short> pcm(size_t(wav.size() - kWavHeaderBytes) / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = qFromLittleEndian<qint16>(wav.constData() + kWavHeaderBytes + 2 * i);

    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags *)> lame(lame_init(), lame_close);
    if (!lame)
        return {};
    lame_set_in_samplerate(lame.get(), kWavRate);
    lame_set_out_samplerate(lame.get(), kMp3Rate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        return {};

    // The size the encoder's documentation asks for: 1.25 x the samples plus 7200 bytes, here for
    // the resampled count.
    std::vector<unsigned char> out(pcm.size() * kMp3Rate / kWavRate * 5 / 4 + 7200);
    const int encoded = lame_encode_buffer(
        lame.get(), pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    if (encoded < 0)
        return {};
    const int flushed = lame_encode_flush(lame.get(), out.data() + encoded, int(out.size()) - encoded);
    if (flushed < 0)
        return {};
    QByteArray mp3(reinterpret_cast<const char *>(out.data()), encoded + flushed);
    // The first frame was kept for the encoder's info frame (frame count and length), which players
    // read the duration from; it is known only now.
    unsigned char info[2880];
    const size_t infoSize = lame_get_lametag_frame(lame.get(), info, sizeof info);
    if (infoSize == 0 || infoSize > sizeof info || qsizetype(infoSize) > mp3.size())
        return {};
    memcpy(mp3.data(), info, infoSize);
    return mp3;
}

} // namespace vltest
