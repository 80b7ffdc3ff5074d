// The GBK tables against the platform's converter (glibc iconv, code page 936), cell by cell.
#include "base/portability/GbkCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <map>
#include <set>

namespace {
// Owns one iconv descriptor from construction to destruction. iconv_open reports failure as -1
// cast to iconv_t, so tests check ok() before converting, and the destructor closes only a
// descriptor that was opened.
class Iconv
{
public:
    Iconv(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Iconv()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    bool ok() const { return m_cd != iconv_t(-1); }
    // Converts all of in; false when iconv stops anywhere.
    bool convert(const void *in, size_t inLen, std::string &out)
    {
        // A call without buffers returns the descriptor to its initial state, so a conversion that
        // failed earlier cannot influence this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Enough for the single characters converted here; a longer input could run out of room
        // and would then be reported as false.
        char buf[16];
        char *src = const_cast<char *>(static_cast<const char *>(in));
        char *dst = buf;
        size_t inLeft = inLen, outLeft = sizeof buf;
        // iconv answers -1 for invalid input and also for a character cut off at the end, so a
        // lone lead byte counts as not convertible.
        if (iconv(m_cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            return false;
        // outLeft counts the unused bytes, so the difference is what was written; out stays
        // unchanged on failure.
        out.assign(buf, sizeof buf - outLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

// A single code iconv reads as one UTF-16 unit; -1 when it reads it as anything else.
int iconvDecode(Iconv &cv, const uint8_t *bytes, size_t n)
{
    std::string out;
    // Two bytes are one UTF-16 unit. A surrogate pair would give four and is treated as no match.
    if (!cv.convert(bytes, n, out) || out.size() != 2)
        return -1;
    // Joins the little-endian bytes: 0x2D then 0x4E gives 0x4E2D. The casts prevent sign extension
    // of bytes above 0x7F.
    return uint8_t(out[0]) | (uint8_t(out[1]) << 8);
}
} // namespace

TEST(GbkCodec, DecodingMatchesCodePage936)
{
    Iconv cv("UTF-16LE", "CP936");
    ASSERT_TRUE(cv.ok());
    // Where the layer's GBK is defined differently from the platform's code page 936.
    const std::map<int, const char *> kDifferent = {
        { 0x80, "no single-byte euro sign" },
    };
    int compared = 0;
    for (int c = 0; c < 256; ++c) {
        // These values are tested as single bytes; the others, 0x81 to 0xFE, are lead bytes and
        // are tested with a trail.
        if (c < 0x80 || c == 0x80 || c == 0xFF) {
            const uint8_t b = uint8_t(c);
            char16_t u = 0;
            const int used = GbkCharToWide(&u, &b, 1);
            const int expected = iconvDecode(cv, &b, 1);
            // Cells listed as different must be refused by the layer whatever iconv answers, and
            // they are not counted as compared.
            if (kDifferent.count(c)) {
                EXPECT_EQ(used, -1) << kDifferent.at(c);
                continue;
            }
            if (expected < 0) {
                EXPECT_EQ(used, -1) << std::hex << c;
            } else {
                EXPECT_EQ(used, 1) << std::hex << c;
                EXPECT_EQ(int(u), expected) << std::hex << c;
            }
            ++compared;
            continue;
        }
        // All 256 trail values are tried, so pairs that iconv rejects must be rejected by the
        // layer as well.
        for (int d = 0; d < 256; ++d) {
            const uint8_t bytes[2] = { uint8_t(c), uint8_t(d) };
            char16_t u = 0;
            const int used = GbkCharToWide(&u, bytes, 2);
            const int expected = iconvDecode(cv, bytes, 2);
            if (expected < 0) {
                EXPECT_EQ(used, -1) << std::hex << c << ' ' << d;
            } else {
                EXPECT_EQ(used, 2) << std::hex << c << ' ' << d;
                EXPECT_EQ(int(u), expected) << std::hex << c << ' ' << d;
            }
            ++compared;
        }
    }
    // Guards against cells being skipped by the loop: 128 ASCII bytes, 0xFF, and 126 lead bytes
    // with 256 trails each make 32,385. 0x80 leaves the loop before it is counted.
    EXPECT_EQ(compared, 128 + 1 + 126 * 256);
}

TEST(GbkCodec, EncodingMatchesCodePage936)
{
    Iconv cv("CP936", "UTF-16LE");
    ASSERT_TRUE(cv.ok());
    const std::map<int, const char *> kDifferent = {
        { 0x20AC, "no single-byte euro sign" },
    };
    for (int u = 0; u < 0x10000; ++u) {
        const char16_t unit = char16_t(u);
        uint8_t out[2] = {};
        const int n = WideCharToGbk(out, unit, 2);
        std::string expected;
        // Surrogates are no characters on their own, so they are expected to have no code without
        // asking iconv. The unit's bytes are passed as they lie in memory, which is UTF-16LE on a
        // little-endian host.
        const bool has = !(u >= 0xD800 && u <= 0xDFFF) && cv.convert(&unit, 2, expected);
        if (kDifferent.count(u)) {
            EXPECT_EQ(n, -1) << kDifferent.at(u);
            continue;
        }
        if (!has) {
            // ASSERT ends the test at the first mismatch instead of reporting up to 65,536 of
            // them.
            ASSERT_EQ(n, -1) << std::hex << u;
        } else {
            ASSERT_EQ(n, int(expected.size())) << std::hex << u;
            ASSERT_EQ(std::string(reinterpret_cast<char *>(out), size_t(n)), expected) << std::hex << u;
        }
    }
}

TEST(GbkCodec, EncodingInvertsDecoding)
{
    // Holds each unit decoded so far. Encoding can give back only one code per unit, so the round
    // trip needs every assigned code to decode to a different unit.
    std::set<char16_t> seen;
    for (int c = 0x81; c <= 0xFE; ++c) {
        for (int d = 0x40; d <= 0xFE; ++d) {
            const uint8_t bytes[2] = { uint8_t(c), uint8_t(d) };
            char16_t u;
            // Unassigned cells have nothing to encode back.
            if (GbkCharToWide(&u, bytes, 2) != 2)
                continue;
            EXPECT_TRUE(seen.insert(u).second) << "two codes decode to " << std::hex << int(u);
            uint8_t back[2];
            ASSERT_EQ(WideCharToGbk(back, u, 2), 2);
            EXPECT_EQ(back[0], c);
            EXPECT_EQ(back[1], d);
        }
    }
    EXPECT_GT(seen.size(), 21000u) << "GB2312 and both extension areas are present";
}

TEST(GbkCodec, CharactersTheRulesSingleOut)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        // A positive value is the number of bytes consumed, -1 means no such code, and -2 means
        // the input ends before the code is complete.
        int used;
        char16_t unit;
        const char *why;
    } const kCases[] = {
        { { 0xA1, 0xA4 }, 2, 0x00B7, "middle dot instead of GB2312's katakana middle dot" },
        { { 0xA1, 0xAA }, 2, 0x2014, "em dash instead of GB2312's horizontal bar" },
        { { 0xA2, 0xA5 }, 2, 0x2174, "small roman numeral five" },
        { { 0xA6, 0xE0 }, 2, 0xFE35, "code page 936 addition in row 0xA6" },
        { { 0xA8, 0xBB }, 2, 0x0251, "code page 936 addition in row 0xA8" },
        { { 0xA8, 0x44 }, 2, 0x2015, "horizontal bar lives in the extension area" },
        { { 0xB0, 0xA1 }, 2, 0x554A, "first GB2312 hanzi" },
        { { 0x81, 0x40 }, 2, 0x4E02, "first cell of the first extension area" },
        { { 0xAA, 0xA1 }, -1, 0, "user-defined area" },
        { { 0xA1, 0x40 }, -1, 0, "user-defined area below row 0xA8" },
        { { 0x81, 0x7F }, -1, 0, "0x7F is never a trail byte" },
        { { 0x81, 0x20 }, -1, 0, "trail byte below 0x40" },
        { { 0x80 }, -1, 0, "no single-byte euro sign" },
        { { 0xFF }, -1, 0, "0xFF starts nothing" },
        { { 0xB0 }, -2, 0, "a lead byte without its trail" },
        { { 0x41 }, 1, u'A', "ASCII" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        char16_t u = 0;
        EXPECT_EQ(GbkCharToWide(&u, c.bytes.data(), int32_t(c.bytes.size())), c.used);
        // The unit is compared only when a character was decoded.
        if (c.used > 0) {
            EXPECT_EQ(u, c.unit);
        }
    }
    uint8_t out[2];
    EXPECT_EQ(WideCharToGbk(out, 0x30FB, 2), -1) << "katakana middle dot has no code";
    EXPECT_EQ(WideCharToGbk(out, 0x00B7, 2), 2);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[1], 0xA4);
    // -2 reports lack of room, which is distinct from the -1 for a character without a code.
    EXPECT_EQ(WideCharToGbk(out, 0x4E2D, 1), -2) << "a two-byte code needs two bytes of room";
    EXPECT_EQ(WideCharToGbk(out, u'A', 0), -2) << "no room at all";
}

TEST(GbkCodec, StringConversions)
{
    // Unlike the single-character calls, the string conversions step over what they cannot
    // convert. For 0xD6 0x20 only the lead byte is dropped, so 0x20 is read again as a space and
    // one unit is written.
    struct Case
    {
        std::vector<uint8_t> in;
        int32_t capacity;
        std::u16string out;
        int32_t written;
        const char *why;
    } const kCases[] = {
        { { 'a', 'b', 0 }, 8, std::u16string(u"ab\0", 3), 3, "the terminator is written and counted" },
        { { 'a', 0, 'b' }, 8, std::u16string(u"a\0", 2), 2, "a 0 byte ends the conversion" },
        { { 'a', 0x80, 'b' }, 8, u"ab", 2, "0x80 is skipped" },
        { { 0xD6, 0xD0, 'x' }, 8, u"\u4E2Dx", 2, "a two-byte character" },
        { { 'x', 0xD6 }, 8, u"x", 1, "a lead byte whose trail lies beyond the input is skipped" },
        { { 0xD6, 0x20 }, 8, u" ", 1, "a bad trail byte: the lead is skipped and the next byte read" },
        { { 'a', 'b', 'c' }, 2, u"ab", 2, "the output capacity ends the conversion" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Larger than any capacity in the table; the returned count decides how much of it is
        // compared.
        std::u16string out(16, u'#');
        const int32_t n = GbkToWStr(out.data(), c.capacity, c.in.data(), int32_t(c.in.size()));
        EXPECT_EQ(n, c.written);
        EXPECT_EQ(out.substr(0, size_t(n)), c.out);
    }

    // In the first case the units 'a', U+4E2D and 0 become 1 + 2 + 1 = 4 bytes. With capacity 2,
    // one byte is left after 'a', so the two-byte code is not split and the conversion stops
    // before 'b'.
    struct ECase
    {
        std::u16string in;
        int32_t capacity;
        std::string out;
        const char *why;
    } const kECases[] = {
        { std::u16string(u"a\u4E2D\0", 3), 8, std::string("a\xD6\xD0\0", 4),
            "terminator written and counted" },
        { u"a\u20ACb", 8, "ab", "the euro sign has no code and is skipped" },
        { u"a\u4E2Db", 2, "a", "a two-byte code that does not fit ends the conversion" },
        { u"abc", 2, "ab", "the output capacity ends the conversion" },
    };
    for (const auto &c : kECases) {
        SCOPED_TRACE(c.why);
        uint8_t out[16];
        const int32_t n = WStrToGbk(out, c.capacity, c.in.data(), int32_t(c.in.size()));
        // Building the string from the returned count checks the count and the bytes together,
        // including a 0 byte inside.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), size_t(n)), c.out);
    }
}
