// The Unicode reference conversion algorithm (per-lead-byte trailing counts, lead marks and
// offsets), with a fast path for ASCII runs that gives exactly the same results: ASCII bytes and
// units are single, legal characters that always convert one to one.
#include "base/portability/UtfConvert.h"

#include <cstring>

namespace {
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxUtf16 = 0x10FFFF;
constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr uint32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;

// Trailing bytes after each lead byte (5- and 6-byte forms are counted but never legal).
constexpr int trailingBytes(uint8_t b)
{
    return b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
}

// What the lead and trail marks add up to, per trailing count.
constexpr uint32_t kOffsetsFromUtf8[6]
    = { 0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u };
constexpr uint8_t kFirstByteMark[5] = { 0x00, 0x00, 0xC0, 0xE0, 0xF0 };

constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline bool asciiBlock(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return (v & kHighBits) == 0;
}

inline bool asciiUnits(const WChar *p)
{
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 4, 8);
    return ((a | b) & 0xFF80FF80FF80FF80ull) == 0;
}

// True when the length bytes (1..3) at source, fewer than their lead byte announces, are the start
// of a well-formed sequence that more bytes could complete. Lead bytes that start no character
// (0x80-0xC1, 0xF5-0xFF) and second bytes outside the lead's range can never be completed.
bool utf8PrefixCanContinue(const uint8_t *source, int length)
{
    if (length < 1 || length > 3 || source[0] < 0xC2 || source[0] > 0xF4)
        return false;
    if (length >= 2) {
        const uint8_t a = source[1];
        const uint8_t lo = source[0] == 0xE0 ? 0xA0 : source[0] == 0xF0 ? 0x90 : 0x80;
        const uint8_t hi = source[0] == 0xED ? 0x9F : source[0] == 0xF4 ? 0x8F : 0xBF;
        if (a < lo || a > hi)
            return false;
    }
    return length < 3 || (source[2] >= 0x80 && source[2] <= 0xBF);
}
} // namespace

extern "C" {

int Utf8SequenceIsLegal(const uint8_t *source, int length)
{
    uint8_t a;
    const uint8_t *p = source + length;
    switch (length) {
    default:
        return 0;
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return 0;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return 0;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return 0;
        switch (*source) {
        case 0xE0:
            if (a < 0xA0)
                return 0;
            break;
        case 0xED:
            if (a < 0x80 || a > 0x9F) // every trail byte is at least 0x80, here too
                return 0;
            break;
        case 0xF0:
            if (a < 0x90)
                return 0;
            break;
        case 0xF4:
            if (a < 0x80 || a > 0x8F)
                return 0;
            break;
        default:
            if (a < 0x80)
                return 0;
        }
        [[fallthrough]];
    case 1:
        if (*source >= 0x80 && *source < 0xC2)
            return 0;
    }
    return *source <= 0xF4;
}

int Utf8ToUtf16(
    const uint8_t **sourceStart, const uint8_t *sourceEnd, WChar **targetStart, WChar *targetEnd, int flags)
{
    int result = UTF_OK;
    const uint8_t *source = *sourceStart;
    WChar *target = *targetStart;
    while (source < sourceEnd) {
        // Fast paths for complete, legal one-, two- and three-byte characters with room for their
        // unit; they give what the general path below gives for the same bytes.
        uint8_t lead = *source;
        if (lead < 0x80) {
            while (sourceEnd - source >= 8 && targetEnd - target >= 8 && asciiBlock(source)) {
                for (int i = 0; i < 8; ++i)
                    target[i] = source[i];
                source += 8;
                target += 8;
            }
            if (source >= sourceEnd)
                break;
            lead = *source;
            if (lead < 0x80 && target < targetEnd) {
                *target++ = lead;
                ++source;
                continue;
            }
        }
        if (target < targetEnd) {
            if (lead >= 0xC2 && lead <= 0xDF && sourceEnd - source >= 2 && (source[1] & 0xC0) == 0x80) {
                *target++ = WChar(((lead & 0x1F) << 6) | (source[1] & 0x3F));
                source += 2;
                continue;
            }
            if (lead >= 0xE0 && lead <= 0xEF && sourceEnd - source >= 3) {
                const uint8_t t1 = source[1], t2 = source[2];
                const uint8_t lo = lead == 0xE0 ? 0xA0 : 0x80;
                const uint8_t hi = lead == 0xED ? 0x9F : 0xBF; // no surrogates
                if (t1 >= lo && t1 <= hi && (t2 & 0xC0) == 0x80) {
                    *target++ = WChar(((lead & 0x0F) << 12) | ((t1 & 0x3F) << 6) | (t2 & 0x3F));
                    source += 3;
                    continue;
                }
            }
        }
        const int extra = trailingBytes(*source);
        if (extra >= sourceEnd - source) {
            // Only the start of a character that more input could complete is cut; bytes that no
            // continuation can make legal are illegal now, or a streaming caller would wait for
            // more input forever.
            result = utf8PrefixCanContinue(source, int(sourceEnd - source)) ? UTF_SOURCE_CUT : UTF_ILLEGAL;
            break;
        }
        if (!Utf8SequenceIsLegal(source, extra + 1)) {
            result = UTF_ILLEGAL;
            break;
        }
        uint32_t ch = 0;
        switch (extra) {
        case 5:
            ch += *source++;
            ch <<= 6;
            [[fallthrough]];
        case 4:
            ch += *source++;
            ch <<= 6;
            [[fallthrough]];
        case 3:
            ch += *source++;
            ch <<= 6;
            [[fallthrough]];
        case 2:
            ch += *source++;
            ch <<= 6;
            [[fallthrough]];
        case 1:
            ch += *source++;
            ch <<= 6;
            [[fallthrough]];
        case 0:
            ch += *source++;
        }
        ch -= kOffsetsFromUtf8[extra];

        if (target >= targetEnd) {
            source -= extra + 1;
            result = UTF_TARGET_FULL;
            break;
        }
        if (ch <= kMaxBmp) {
            if (ch >= kHighFirst && ch <= kLowLast) {
                if (flags == UTF_STRICT) {
                    source -= extra + 1;
                    result = UTF_ILLEGAL;
                    break;
                }
                *target++ = WChar(kReplacement);
            } else {
                *target++ = WChar(ch);
            }
        } else if (ch > kMaxUtf16) {
            if (flags == UTF_STRICT) {
                source -= extra + 1;
                result = UTF_ILLEGAL;
                break;
            }
            *target++ = WChar(kReplacement);
        } else {
            if (target + 1 >= targetEnd) {
                source -= extra + 1;
                result = UTF_TARGET_FULL;
                break;
            }
            ch -= 0x10000;
            *target++ = WChar((ch >> 10) + kHighFirst);
            *target++ = WChar((ch & 0x3FF) + kLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

int Utf16ToUtf8(
    const WChar **sourceStart, const WChar *sourceEnd, uint8_t **targetStart, uint8_t *targetEnd, int flags)
{
    int result = UTF_OK;
    const WChar *source = *sourceStart;
    uint8_t *target = *targetStart;
    while (source < sourceEnd) {
        while (sourceEnd - source >= 8 && targetEnd - target >= 8 && asciiUnits(source)) {
            for (int i = 0; i < 8; ++i)
                target[i] = uint8_t(source[i]);
            source += 8;
            target += 8;
        }
        if (source >= sourceEnd)
            break;
        const WChar *oldSource = source;
        uint32_t ch = *source++;
        if (ch >= kHighFirst && ch <= kHighLast) {
            if (source < sourceEnd) {
                const uint32_t ch2 = *source;
                if (ch2 >= kLowFirst && ch2 <= kLowLast) {
                    ch = ((ch - kHighFirst) << 10) + (ch2 - kLowFirst) + 0x10000;
                    ++source;
                } else if (flags == UTF_STRICT) {
                    --source;
                    result = UTF_ILLEGAL;
                    break;
                }
            } else {
                --source;
                result = UTF_SOURCE_CUT;
                break;
            }
        } else if (flags == UTF_STRICT && ch >= kLowFirst && ch <= kLowLast) {
            --source;
            result = UTF_ILLEGAL;
            break;
        }
        int bytes;
        if (ch < 0x80) {
            bytes = 1;
        } else if (ch < 0x800) {
            bytes = 2;
        } else if (ch < 0x10000) {
            bytes = 3;
        } else if (ch < 0x110000) {
            bytes = 4;
        } else { // defensive: a pair never exceeds U+10FFFF
            bytes = 3;
            ch = kReplacement;
        }
        if (targetEnd - target < bytes) {
            source = oldSource;
            result = UTF_TARGET_FULL;
            break;
        }
        target += bytes;
        switch (bytes) {
        case 4:
            *--target = uint8_t((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 3:
            *--target = uint8_t((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 2:
            *--target = uint8_t((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 1:
            *--target = uint8_t(ch | kFirstByteMark[bytes]);
        }
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // extern "C"
