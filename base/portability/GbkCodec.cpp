// GBK through the generated two-byte table. The table is one-to-one (the tests check it against
// the platform's converter cell by cell), so its inverse, built once on first use, answers every
// unit that some code decodes to and nothing else: U+30FB and U+20AC have no code, U+2015 gets
// the extension-area code rather than the GB2312 cell that decodes to U+2014.
#include "base/portability/GbkCodec.h"

#include "base/portability/GbkTable.h"

namespace {
constexpr int kFirstLead = 0x81;
constexpr int kFirstTrail = 0x40;

inline uint16_t lookup(uint8_t lead, uint8_t trail)
{
    if (trail < kFirstTrail || trail == 0x7F || trail == 0xFF)
        return 0;
    return kGbkDecodeTable[(lead - kFirstLead) * GBK_TRAILS + (trail - kFirstTrail)];
}

// Two-byte code of every unit, 0 for none. Cells are entered GB2312 block first, then the rest,
// and a unit keeps its first code.
struct EncodeTable
{
    uint16_t codes[65536] = {};
    EncodeTable()
    {
        auto enter = [this](int lead, int trail) {
            const uint16_t u = lookup(uint8_t(lead), uint8_t(trail));
            if (u && !codes[u])
                codes[u] = uint16_t((lead << 8) | trail);
        };
        for (int lead = 0xA1; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                enter(lead, trail);
        for (int lead = kFirstLead; lead <= 0xFE; ++lead)
            for (int trail = kFirstTrail; trail <= 0xFE; ++trail)
                enter(lead, trail);
    }
};

const EncodeTable &encodeTable()
{
    static const EncodeTable table;
    return table;
}

inline int decodeOne(WChar *out, const uint8_t *in, int32_t available)
{
    const uint8_t c = in[0];
    if (c < 0x80) {
        *out = c;
        return 1;
    }
    if (c == 0x80 || c == 0xFF)
        return -1;
    if (available < 2)
        return -2;
    const uint16_t u = lookup(c, in[1]);
    if (!u)
        return -1;
    *out = u;
    return 2;
}
} // namespace

extern "C" {

int GbkCharToWide(WChar *out, const uint8_t *in, int32_t available)
{
    if (available < 1)
        return -2;
    return decodeOne(out, in, available);
}

int WideCharToGbk(uint8_t *out, WChar unit, int32_t room)
{
    if (unit < 0x80) {
        if (room < 1)
            return -2;
        *out = uint8_t(unit);
        return 1;
    }
    const uint16_t code = encodeTable().codes[unit];
    if (!code)
        return -1;
    if (room < 2)
        return -2;
    out[0] = uint8_t(code >> 8);
    out[1] = uint8_t(code & 0xFF);
    return 2;
}

int32_t GbkToWStr(WChar *out, int32_t capacity, const uint8_t *in, int32_t inCount)
{
    int32_t written = 0;
    int32_t i = 0;
    while (i < inCount && written < capacity) {
        const uint8_t c = in[i];
        if (c > 0x80 && c < 0xFF && inCount - i >= 2) {
            // The common case first: a two-byte character.
            const uint16_t u = lookup(c, in[i + 1]);
            if (u) {
                out[written++] = u;
                i += 2;
                continue;
            }
        }
        if (c == 0) {
            out[written++] = 0;
            break;
        }
        const int used = decodeOne(out + written, in + i, inCount - i);
        if (used > 0) {
            ++written;
            i += used;
        } else {
            ++i; // a byte that starts no character is skipped
        }
    }
    return written;
}

int32_t WStrToGbk(uint8_t *out, int32_t capacity, const WChar *in, int32_t maxUnits)
{
    int32_t written = 0;
    for (int32_t i = 0; i < maxUnits && written < capacity; ++i) {
        if (in[i] == 0) {
            out[written++] = 0;
            break;
        }
        const int n = WideCharToGbk(out + written, in[i], capacity - written);
        if (n == -2)
            break;
        if (n > 0)
            written += n;
    }
    return written;
}

} // extern "C"
