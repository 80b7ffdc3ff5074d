/*
 * Drives StrVsscanf and WStrParse with tables of input, format and expected result. Targets are
 * filled with marker values beforehand, so a test can tell a stored field from an untouched one
 * and notice writes past the target. The narrow scanner answers the number of stored fields, or -1
 * when the input ends too early; the wide one answers where parsing stopped, or null when nothing
 * was stored.
 */
#include "base/portability/Scanner.h"
#include "PortTestUtil.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
// Supplies the va_list that StrVsscanf expects. Each target must match its conversion's size,
// since the compiler does not check these arguments.
int scan(const char *input, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = StrVsscanf(input, format, args);
    va_end(args);
    return r;
}
} // namespace

TEST(Scanner, EmbeddedDocumentSuffixes)
{
    // For ":" the literal matches, but the input ends before the first number, hence -1. For ": 7
    // : 8" the scan stops at the blank after 7, because the format's ':' does not skip it.
    struct Case
    {
        const char *input;
        int result, first, second;
        const char *why;
    } const kCases[] = {
        { ":12:0", 2, 12, 0, "both numbers" },
        { ":12:x", 1, 12, -1, "a mismatch keeps what was stored" },
        { "", -1, -1, -1, "empty input: -1" },
        { "x", 0, -1, -1, "a literal mismatch before any field is 0, not -1" },
        { ":", -1, -1, -1, "the input ends before any directive matched" },
        { ": 7 : 8", 1, 7, -1, "white space before a number is skipped, not before a literal" },
        { ":-3:+4", 2, -3, 4, "signs" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // -1 marks a target that was not stored.
        int a = -1, b = -1;
        EXPECT_EQ(scan(c.input, ":%d:%d", &a, &b), c.result);
        EXPECT_EQ(a, c.first);
        if (c.second != -1 || c.result == 2) {
            EXPECT_EQ(b, c.second);
        }
    }
    int a;
    EXPECT_EQ(scan(nullptr, "%d", &a), 0);
    EXPECT_EQ(scan("1", nullptr), 0);
}

TEST(Scanner, Integers)
{
    // 4294967297 is 2^32 + 1, so 32-bit accumulation leaves 1. With "%3d", "-12345" spends one of
    // its three characters on the sign and gives -12.
    struct Case
    {
        const char *input, *format;
        int result;
        int64_t value;
        const char *why;
    } const kCases[] = {
        { "0x1F", "%x", 1, 0x1F, "hex with prefix" },
        { "-ff", "%x", 1, -0xFF, "hex with sign" },
        { "0x1F", "%i", 1, 0x1F, "i: 0x selects hexadecimal" },
        { "017", "%i", 1, 017, "i: a leading 0 selects octal" },
        { "19", "%i", 1, 19, "i: decimal" },
        { "777", "%o", 1, 0777, "octal" },
        { "12345", "%3d", 1, 123, "the width limits the digits" },
        { "-12345", "%3d", 1, -12, "the width counts the sign" },
        { "4294967297", "%d", 1, 1, "32-bit accumulation wraps" },
        { "abc", "%d", 0, -7, "no digit ends the scan" },
        { "  42", "%d", 1, 42, "leading white space is skipped" },
        { "5", "%0d", 0, -7, "an explicit width of 0 ends the scan" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // -7 is no expected result of a successful case, so finding it afterwards shows that
        // nothing was stored.
        int v = -7;
        EXPECT_EQ(scan(c.input, c.format, &v), c.result);
        EXPECT_EQ(v, int32_t(c.value));
    }
    int64_t big = 0;
    EXPECT_EQ(scan("-5000000000", "%I64d", &big), 1);
    EXPECT_EQ(big, -5000000000LL) << "I64 accumulates in 64 bits";
    int64_t widened = 0;
    EXPECT_EQ(scan("-5", "%ld", &widened), 1);
    EXPECT_EQ(widened, -5) << "l stores 64 bits, sign-extended";
    int16_t half = 0;
    // 70000 is 65536 + 4464, so 4464 is what remains in 16 bits.
    EXPECT_EQ(scan("70000", "%hd", &half), 1);
    EXPECT_EQ(half, int16_t(70000 & 0xFFFF)) << "h stores 16 bits";
    void *p = nullptr;
    EXPECT_EQ(scan("ABC", "%p", &p), 1);
    EXPECT_EQ(p, reinterpret_cast<void *>(0xABC));
}

TEST(Scanner, IntegerSizesWriteExactlyTheirTarget)
{
    struct Case
    {
        const char *input, *format;
        // How many bytes the conversion may write; the bytes after them must keep their fill
        // pattern.
        int bytes;
        uint64_t value;
        const char *why;
    } const kCases[] = {
        { "300", "%hhd", 1, 300 & 0xFF, "hh stores one byte of a signed value" },
        { "-1", "%hhd", 1, 0xFF, "hh of a negative value" },
        { "511", "%hhu", 1, 0xFF, "hh unsigned" },
        { "1ff", "%hhx", 1, 0xFF, "hh hexadecimal" },
        { "0777", "%hhi", 1, 0xFF, "hh with the base from the prefix" },
        { "70000", "%hd", 2, 70000 & 0xFFFF, "h stores 16 bits" },
        { "-2", "%hhhd", 1, 0xFE, "more h than two is still one byte" },
        { "4294967295", "%u", 4, 0xFFFFFFFF, "no size stores 32 bits" },
        { "-1", "%ld", 8, ~uint64_t(0), "l stores 64 bits" },
        { "abc", "%hhn", 1, 0, "hh applies to %n as well" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        uint8_t target[16];
        std::memset(target, 0xA5, sizeof target);
        // The letter n occurs only in the "%hhn" format, which stores the characters consumed so
        // far, here 0, and does not count as a field.
        EXPECT_EQ(scan(c.input, c.format, target), std::strstr(c.format, "n") ? 0 : 1);
        uint64_t value = 0;
        // Copies the low bytes into a zeroed 64-bit value, which relies on a little-endian host.
        // 300 is 0x12C, so one byte keeps 0x2C.
        std::memcpy(&value, target, size_t(c.bytes));
        EXPECT_EQ(value, c.value);
        for (size_t i = size_t(c.bytes); i < sizeof target; ++i)
            ASSERT_EQ(target[i], 0xA5) << "byte " << i << " past the target was written";
    }
}

TEST(Scanner, Floats)
{
    float f = 0;
    double d = 0;
    EXPECT_EQ(scan("1.5e2 -0.25", "%f %lf", &f, &d), 2);
    EXPECT_FLOAT_EQ(f, 150.0f);
    EXPECT_DOUBLE_EQ(d, -0.25);
    EXPECT_EQ(scan("12345", "%3f", &f), 1);
    EXPECT_FLOAT_EQ(f, 123.0f) << "width limits the characters";
    // An exponent does not make a number without a digit before it, so f is not stored.
    EXPECT_EQ(scan(".e5", "%f", &f), 0) << "no digit at all";
    // L stores a double here, not the long double of standard C.
    EXPECT_EQ(scan("3.5x", "%Lf", &d), 1);
    EXPECT_DOUBLE_EQ(d, 3.5);
}

TEST(Scanner, CharactersStringsAndSets)
{
    char word[16] = {}, set[16] = {};
    char chars[4] = { '#', '#', '#', '#' };
    struct Case
    {
        const char *input, *format;
        int result;
        const char *expected;
        // Several cases share a buffer, which has to hold 16 chars because the loop clears that
        // many.
        char *out;
        const char *why;
    } const kCases[] = {
        { "ab\rc d", "%s", 1, "ab\rc", word, "a carriage return stays inside the word" },
        { "abcdef", "%3s", 1, "abc", word, "width" },
        { "  x\ty", "%s", 1, "x", word, "leading white space skipped, tab ends the word" },
        { "hello1", "%[a-z]", 1, "hello", set, "a range" },
        { "hello1", "%[z-a]", 1, "hello", set, "a backwards range" },
        { "a-b]c", "%[]a-]", 1, "a-", set, "']' first and '-' last are members; 'b' is not in a-]" },
        { "xyz;rest", "%[^;]", 1, "xyz", set, "an inverted set" },
        { " x", "%[x]", 0, "", set, "no white space skipped before a set" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The last case stores nothing and expects an empty string, so text left by an earlier
        // case has to be removed.
        std::fill(c.out, c.out + 16, 0);
        EXPECT_EQ(scan(c.input, c.format, c.out), c.result);
        EXPECT_STREQ(c.out, c.expected);
    }
    EXPECT_EQ(scan(" ab", "%c", chars), 1);
    EXPECT_EQ(chars[0], ' ') << "c skips no white space";
    EXPECT_EQ(chars[1], '#') << "and stores no terminator";
    EXPECT_EQ(scan("xyz", "%2c", chars), 1);
    // The third character is still '#', so a width of 2 writes two characters and no terminator.
    EXPECT_EQ(std::string(chars, 3), "xy#");
    EXPECT_EQ(scan("x", "%2c", chars), -1) << "the input ends inside the field";

    char16_t wideWord[8] = {};
    // The w size stores char16_t units from narrow input, so the target must be a char16_t buffer.
    EXPECT_EQ(scan("ab c", "%ws", wideWord), 1);
    EXPECT_EQ(std::u16string(wideWord), u"ab");
    char16_t wideChar[2] = { u'#', u'#' };
    EXPECT_EQ(scan("q", "%wc", wideChar), 1);
    EXPECT_EQ(wideChar[0], u'q');
    EXPECT_EQ(wideChar[1], u'#');
}

TEST(Scanner, SuppressionCountsAndLiterals)
{
    int a = 0, b = 0, consumed = -1;
    EXPECT_EQ(scan("1 2", "%*d %d", &a), 1) << "a suppressed field is not counted";
    EXPECT_EQ(a, 2);
    EXPECT_EQ(scan("12ab", "%d%n", &a, &consumed), 1) << "%n is not a field";
    EXPECT_EQ(consumed, 2);
    // Reset so that the 2 from the previous scan cannot satisfy the next check.
    consumed = -1;
    EXPECT_EQ(scan("12", "%d%n", &a, &consumed), 1) << "%n still runs at the end of the input";
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(scan("5%6", "%d%%%d", &a, &b), 2) << "%% matches a percent sign";
    EXPECT_EQ(b, 6);
    EXPECT_EQ(scan("5x6", "%d%%%d", &a, &b), 1);
    // No blank is needed in the format, because %d itself skips white space before the number.
    EXPECT_EQ(scan("7 8", "%d%d", &a, &b), 2);
    EXPECT_EQ(scan("7", "%d %d", &a, &b), 1) << "the end of the input after a conversion ends the scan";
    // 'A' is a digit only in base 16, which conversion i selects only after a 0x prefix, so no
    // field is stored.
    EXPECT_EQ(scan("AbC", "%Id", &a), 0) << "I without 64 means conversion i";
}

TEST(Scanner, WideParse)
{
    struct Case
    {
        const char16_t *input;
        // Index in the input where the answered pointer must point. In ":12:x" the 'x' is unit 4,
        // so a caller can go on from there.
        size_t restAt; // SIZE_MAX: null
        int first, second;
        const char *why;
    } const kCases[] = {
        { u":12:0", 5, 12, 0, "the position of the terminator" },
        { u":12:0:3:1", 5, 12, 0, "the next group stays for the next call" },
        { u":12:x", 4, 12, -1, "one field stored: the rest starts at the mismatch" },
        { u"x:1:2", SIZE_MAX, -1, -1, "nothing stored: null" },
        { u"\u4E2D", SIZE_MAX, -1, -1, "non-ASCII input, nothing stored" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        int a = -1, b = -1;
        const char16_t *rest = WStrParse(c.input, u":%d:%d", &a, &b);
        if (c.restAt == SIZE_MAX) {
            EXPECT_EQ(rest, nullptr);
        } else {
            EXPECT_EQ(rest, c.input + c.restAt);
            EXPECT_EQ(a, c.first);
            EXPECT_EQ(b, c.second);
        }
    }
    char16_t word[8] = {};
    // The input is 6 units long, since the emoji takes two, but 9 bytes in UTF-8. The answer must
    // therefore be in + 6, not a byte offset.
    const char16_t *in = u"\u00E9\U0001F600 :1";
    int n = 0;
    EXPECT_EQ(WStrParse(in, u"%*s :%d", &n), in + 6) << "UTF-8 bytes map back to units, pairs included";
    EXPECT_EQ(n, 1);
    (void)word;
    // Declared last, so that the conversions above still get their memory.
    porttest::AllocFailure fail(0);
    EXPECT_EQ(WStrParse(u":1:2", u":%d:%d", &n, &n), nullptr) << "no memory for the conversion";
}
