/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, together with the predicate
 * that decides whether one UTF-8 sequence is legal. Two wrappers hide the cursor-style interface:
 * they supply a buffer of a chosen size, run one conversion and return the status, the output
 * written and the amount of input consumed. Tables cover the edges of each status, and two
 * exhaustive loops then cover the scalar values and the two- and three-byte sequences. The
 * predicate also serves as the reference for the decoder in the last loop.
 */
#include "base/portability/UtfConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Outcome of one toUtf16 call. consumed counts UTF-8 bytes, while the length of out counts UTF-16
// units, so the two usually differ for text outside ASCII.
struct ToUtf16
{
    int result;
    std::u16string out;
    size_t consumed;
};

// Converts in with space for exactly room UTF-16 units. The converter moves both cursors through
// the pointers it is given, so their final positions tell how much was read and written, also when
// it stops early.
ToUtf16 toUtf16(const std::string &in, size_t room, int flags = UTF_STRICT)
{
    // The extra element keeps the buffer non-empty when room is 0. It is not offered to the
    // converter, whose end pointer is buf.data() + room.
    std::vector<char16_t> buf(room + 1);
    const auto *src = reinterpret_cast<const uint8_t *>(in.data());
    const uint8_t *s = src;
    char16_t *d = buf.data();
    const int r = Utf8ToUtf16(&s, src + in.size(), &d, buf.data() + room, flags);
    return { r, std::u16string(buf.data(), d), size_t(s - src) };
}

struct ToUtf8
{
    int result;
    std::string out;
    size_t consumed;
};

// The opposite direction: room now counts bytes, and consumed counts UTF-16 units, so a surrogate
// pair adds 2 to it.
ToUtf8 toUtf8(const std::u16string &in, size_t room, int flags = UTF_STRICT)
{
    std::vector<uint8_t> buf(room + 1);
    const char16_t *s = in.data();
    uint8_t *d = buf.data();
    const int r = Utf16ToUtf8(&s, in.data() + in.size(), &d, buf.data() + room, flags);
    return { r, std::string(reinterpret_cast<char *>(buf.data()), size_t(d - buf.data())),
        size_t(s - in.data()) };
}
} // namespace

TEST(UtfConvert, Utf8ToUtf16)
{
    // When a conversion stops early, both cursors must stand at the start of the character that
    // caused it, so the rows beginning with 'a' expect one unit out and one byte consumed. Input
    // that ends too soon is UTF_SOURCE_CUT only if more bytes could still complete it: F4 8F can
    // become U+10FFFF, but F4 90 is already too high and is UTF_ILLEGAL.
    struct Case
    {
        std::string in;
        size_t room;
        int flags;
        int result;
        std::u16string out;
        size_t consumed;
        const char *why;
    } const kCases[] = {
        { "abc", 8, UTF_STRICT, UTF_OK, u"abc", 3, "ASCII" },
        { "0123456789abcdefghij", 32, UTF_STRICT, UTF_OK, u"0123456789abcdefghij", 20, "ASCII fast path" },
        { "0123456789abcdefghij", 10, UTF_STRICT, UTF_TARGET_FULL, u"0123456789", 10,
            "fast path stops at room" },
        { "\xC3\xA9\xE4\xB8\xAD", 8, UTF_STRICT, UTF_OK, u"\u00E9\u4E2D", 5, "two- and three-byte forms" },
        { "\xF0\x9F\x98\x80", 8, UTF_STRICT, UTF_OK, u"\U0001F600", 4, "four bytes become a pair" },
        { "\xF0\x9F\x98\x80", 1, UTF_STRICT, UTF_TARGET_FULL, u"", 0, "a pair needs two free units" },
        { "a\xC3\xA9", 1, UTF_STRICT, UTF_TARGET_FULL, u"a", 1, "no room for the second character" },
        { "a\xE4\xB8", 8, UTF_STRICT, UTF_SOURCE_CUT, u"a", 1, "input ends inside a character" },
        { "a\xC3", 8, UTF_STRICT, UTF_SOURCE_CUT, u"a", 1, "a two-byte lead as the last byte" },
        { "a\xF0\x9F\x98", 8, UTF_STRICT, UTF_SOURCE_CUT, u"a", 1, "three bytes of four" },
        { "a\xF4\x8F", 8, UTF_STRICT, UTF_SOURCE_CUT, u"a", 1, "the start of the last scalar value" },
        { "a\xFF", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "a last byte that starts no character" },
        { "a\xFE", 8, UTF_LENIENT, UTF_ILLEGAL, u"a", 1, "in either mode" },
        { "a\xF5", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "a lead beyond U+10FFFF" },
        { "a\xC0", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "an overlong two-byte lead" },
        { "a\xF8\x88", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "the start of a five-byte form" },
        { "a\xE0\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "the start of an overlong three-byte form" },
        { "a\xED\xA0", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "the start of an encoded surrogate" },
        { "a\xF4\x90", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "the start of a value above U+10FFFF" },
        { "a\xE4\x41", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "a second byte that is no trail byte" },
        { "a\xF0\x9F\x41", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "a third byte that is no trail byte" },
        { "a\xC0\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "overlong NUL" },
        { "a\xED\xA0\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "encoded surrogate" },
        { "a\xED\xA0\x80", 8, UTF_LENIENT, UTF_ILLEGAL, u"a", 1, "legality is checked before the mode" },
        { "a\xF4\x90\x80\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "above U+10FFFF" },
        { "a\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"a", 1, "a lone trail byte" },
        { "\xF8\x88\x80\x80\x80", 8, UTF_STRICT, UTF_ILLEGAL, u"", 0, "five-byte forms are never legal" },
        { "\xE0\x9F\xBF", 8, UTF_STRICT, UTF_ILLEGAL, u"", 0, "overlong three-byte form" },
        { "\xF4\x8F\xBF\xBF", 8, UTF_STRICT, UTF_OK, u"\U0010FFFF", 4, "the last scalar value" },
        { "", 8, UTF_STRICT, UTF_OK, u"", 0, "empty input" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const ToUtf16 r = toUtf16(c.in, c.room, c.flags);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(UtfConvert, Utf16ToUtf8)
{
    // Lenient mode encodes a lone surrogate like any other three-byte value: 0xDC00 splits into
    // 0xD, 0x30 and 0x00, giving ED B0 80. In the mixed strict row, the four units consumed are
    // two single units and one pair, and they yield 2 + 3 + 4 = 9 bytes.
    struct Case
    {
        std::u16string in;
        size_t room;
        int flags;
        int result;
        std::string out;
        size_t consumed;
        const char *why;
    } const kCases[] = {
        { u"abc", 8, UTF_STRICT, UTF_OK, "abc", 3, "ASCII" },
        { u"abcdefghijklmnopq", 32, UTF_STRICT, UTF_OK, "abcdefghijklmnopq", 17, "ASCII fast path" },
        { u"\u00E9\u0800\U0001F600", 16, UTF_STRICT, UTF_OK, "\xC3\xA9\xE0\xA0\x80\xF0\x9F\x98\x80", 4,
            "two, three and four bytes" },
        { u"a\xD83D", 8, UTF_STRICT, UTF_SOURCE_CUT, "a", 1, "a high surrogate as the last unit" },
        { u"a\xD83Dx", 8, UTF_STRICT, UTF_ILLEGAL, "a", 1, "a high surrogate before a non-surrogate" },
        { u"a\xDC00", 8, UTF_STRICT, UTF_ILLEGAL, "a", 1, "a lone low surrogate" },
        { u"a\xDC00", 8, UTF_LENIENT, UTF_OK, "a\xED\xB0\x80", 2, "lenient: encoded unchanged" },
        { u"a\xD83Dx", 8, UTF_LENIENT, UTF_OK, "a\xED\xA0\xBDx", 3, "lenient: a lone high surrogate too" },
        { u"a\u4E2D", 3, UTF_STRICT, UTF_TARGET_FULL, "a", 1, "three bytes do not fit in two" },
        { u"\U0001F600", 3, UTF_STRICT, UTF_TARGET_FULL, "", 0, "both cursors stay before the pair" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const ToUtf8 r = toUtf8(c.in, c.room, c.flags);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(UtfConvert, EveryScalarValueRoundTrips)
{
    std::u16string all;
    // Starts at 1, so U+0000 is not part of this round trip.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values. Pushed in sequence, 0xDBFF and 0xDC00 would also meet
        // and read as a valid pair.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x10000) {
            all.push_back(char16_t(c));
        } else {
            // The 20 bits left after subtracting 0x10000 are split in two halves of ten. U+1F600
            // leaves 0xF600, whose halves are 0x3D and 0x200, giving D83D DE00.
            all.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    // Three bytes per unit are enough: a single unit needs at most three, and a pair needs four
    // for its two units.
    const ToUtf8 utf8 = toUtf8(all, all.size() * 3);
    // Stops the test here on failure, since decoding a partial result would only report a second,
    // misleading error.
    ASSERT_EQ(utf8.result, UTF_OK);
    // The room is exactly the original length, so output that grew by even one unit would end in
    // UTF_TARGET_FULL.
    const ToUtf16 back = toUtf16(utf8.out, all.size());
    ASSERT_EQ(back.result, UTF_OK);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of more than two
    // million units each.
    EXPECT_TRUE(back.out == all);
}

TEST(UtfConvert, SequenceLegality)
{
    struct Case
    {
        // The size of this string is the sequence length passed to the predicate. A row containing
        // a zero byte must give its length explicitly, because construction from a plain literal
        // would stop at that byte.
        std::string bytes;
        bool legal;
        const char *why;
    } const kCases[] = {
        { "A", true, "ASCII" },
        { "\x80", false, "trail byte as lead" },
        { "\xC1\xBF", false, "overlong two-byte form" },
        { "\xC2\x80", true, "smallest two-byte form" },
        { "\xE0\xA0\x80", true, "smallest three-byte form" },
        { "\xED\x9F\xBF", true, "just below the surrogates" },
        { "\xED\xA0\x80", false, "a surrogate" },
        { "\xF0\x8F\xBF\xBF", false, "overlong four-byte form" },
        { "\xF4\x8F\xBF\xBF", true, "U+10FFFF" },
        { "\xF5\x80\x80\x80", false, "lead above 0xF4" },
        { "\xC3\x28", false, "a trail byte below 0x80" },
        { "\xE4\xB8\xC0", false, "a trail byte above 0xBF" },
        { std::string("\xED\x00\x80", 3), false,
            "after 0xED the trail byte is still at least 0x80 (would hide a NUL)" },
        { "\xF4\x7F\x80\x80", false, "after 0xF4 the trail byte is still at least 0x80" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(
            Utf8SequenceIsLegal(reinterpret_cast<const uint8_t *>(c.bytes.data()), int(c.bytes.size())) != 0,
            c.legal);
    }
    // All five bytes after the lead are proper trail bytes, so a check of trail bytes alone would
    // not reject this.
    const uint8_t six[] = { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 };
    EXPECT_FALSE(Utf8SequenceIsLegal(six, 6)) << "six-byte forms are never legal";
}

TEST(UtfConvert, EveryTwoAndThreeByteSequenceAgreesWithTheLegalityRules)
{
    // Covers the decoder's fast paths against the reference legality rules and arithmetic.
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        // The counter's 24 bits are the three bytes, highest first: 0xE4B8AD becomes E4 B8 AD.
        const uint8_t b[3] = { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
        // The lead byte fixes the length. Leads outside 0xC0 to 0xEF give 0 and are skipped, but
        // 0xC0 and 0xC1 stay in although they can only begin overlong forms.
        const int len = b[0] >= 0xE0 && b[0] <= 0xEF ? 3 : (b[0] >= 0xC0 && b[0] <= 0xDF ? 2 : 0);
        // A two-byte sequence ignores b[2]; keeping only the value 0 tests each pair once instead
        // of 256 times.
        if (len == 0 || (len == 2 && b[2] != 0))
            continue;
        const uint8_t *src = b;
        char16_t out[2] = {};
        char16_t *dst = out;
        // The sequence is complete and two units of room are more than it needs, so the only
        // outcomes accepted below are UTF_OK and UTF_ILLEGAL.
        const int r = Utf8ToUtf16(&src, b + len, &dst, out + 2, UTF_STRICT);
        const bool legal = Utf8SequenceIsLegal(b, len) != 0;
        ASSERT_EQ(r, legal ? UTF_OK : UTF_ILLEGAL) << std::hex << v;
        if (!legal) {
            // A rejected sequence must leave the source cursor where it was.
            ASSERT_EQ(src, b);
            continue;
        }
        // Rebuilds the value from the payload bits alone: C3 A9 gives 3 << 6 | 0x29 = 0xE9, and E4
        // B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
        const uint32_t expected = len == 2 ? ((b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu))
                                           : ((b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu));
        // Three bytes carry at most 16 bits, so one unit is always enough and no pair may appear.
        ASSERT_EQ(dst - out, 1);
        ASSERT_EQ(uint32_t(out[0]), expected) << std::hex << v;
    }
}
