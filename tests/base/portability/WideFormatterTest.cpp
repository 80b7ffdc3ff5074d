/*
 * Checks the printf-like formatter for UTF-16 text, whose rules differ from standard printf in
 * several places, such as truncated decimals and the meaning of the size prefixes. Most tests go
 * through fmt, which formats into an allocated string and returns a copy for comparison. Their
 * tables hold finished results: the formatter runs while a table is being initialised, and the
 * loop after it only compares. The last test calls the core function directly with a small byte
 * sink to check what happens when room runs out.
 */
#include "base/portability/WideFormatter.h"
#include "PortTestUtil.h"
#include "base/portability/Format.h"

#include <gtest/gtest.h>

using porttest::Owned;

namespace {
// Turns the variable arguments into a va_list for WStrFormatV. Owned keeps the allocated result
// until the returned string has been built, then releases it. Nothing checks arguments against the
// format, so callers must pass the types the directives read, which is why the 64-bit rows cast
// theirs.
std::u16string fmt(const char16_t *format, ...)
{
    va_list args;
    va_start(args, format);
    Owned<char16_t> s(WStrFormatV(format, args));
    va_end(args);
    return porttest::wide(s.get());
}
} // namespace

TEST(WideFormatter, Integers)
{
    // Some rows worked through: %hd keeps the low 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    // %05d of -42 spends one place on the sign and two on digits, leaving two zeros. %08.3d first
    // makes "007" from the precision, then fills the other five places with spaces.
    struct Case
    {
        std::u16string got, expected;
        const char *why;
    } const kCases[] = {
        { fmt(u"%5d", 42), u"   42", "width pads with spaces before" },
        { fmt(u"%-5d|", 42), u"42   |", "'-' pads after" },
        { fmt(u"%05d", -42), u"-0042", "'0' pads between sign and digits" },
        { fmt(u"%.3d", 7), u"007", "precision is the minimum digit count" },
        { fmt(u"%08.3d", 7), u"     007", "a precision cancels the '0' flag" },
        { fmt(u"%.0d|", 0), u"|", "0 with precision 0 prints no digits" },
        { fmt(u"%+d %+d", 5, -5), u"+5 -5", "'+' always signs" },
        { fmt(u"% d", 5), u" 5", "space takes the sign position" },
        { fmt(u"%#x %#x", 255, 0), u"0xff 0", "'#' prefixes non-zero hexadecimal" },
        { fmt(u"%#X", 255), u"0XFF", "upper-case prefix and digits" },
        { fmt(u"%#o %o", 8, 8), u"010 10", "'#' forces a leading 0 in octal" },
        { fmt(u"%#.0o", 0), u"0", "even when there are no digits" },
        { fmt(u"%u", -1), u"4294967295", "unsigned 32-bit" },
        { fmt(u"%hd %hu", 70000, -1), u"4464 65535", "'h' takes 16 bits" },
        { fmt(u"%I64d", static_cast<long long>(-5000000000LL)), u"-5000000000", "I64 takes 64 bits" },
        { fmt(u"%I64x", static_cast<unsigned long long>(0x123456789ULL)), u"123456789", "64-bit hex" },
        { fmt(u"%d", INT32_MIN), u"-2147483648", "the most negative value" },
        { fmt(u"%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |", "width from the arguments" },
        { fmt(u"%*d|", -4, 1), u"1   |", "a negative star width left-justifies" },
        { fmt(u"%.*d|%.*d", 3, 1, -1, 2), u"001|2", "precision from the arguments, negative means unset" },
        { fmt(u"%ld %Ld %Fd %Nd", 1, 2, 3, 4), u"1 2 3 4", "l, L, F and N change nothing" },
        { fmt(u"%p", reinterpret_cast<void *>(0xABC)), u"0000000000000ABC",
            "pointers: 16 upper-case digits" },
        { fmt(u"%#p", reinterpret_cast<void *>(0xABC)), u"0X0000000000000ABC", "'#' adds 0X" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(WideFormatter, Floats)
{
    // Decimals are cut off, except at precision 0 with f, where the first decimal decides: 1.45
    // has a 4 and gives 1, while 2.5 has a 5 and gives 3. The minus sign depends on the value
    // being below zero, not on the digits shown, so -1e-300 prints "-0.0" but -0.0 prints without
    // a sign.
    struct Case
    {
        std::u16string got, expected;
        const char *why;
    } const kCases[] = {
        { fmt(u"%.0f", 2.5), u"3", "precision 0 rounds half up" },
        { fmt(u"%.0f", 1.45), u"1", "precision 0 looks at the first decimal only" },
        { fmt(u"%.2f", 1.999), u"1.99", "digits are truncated, not rounded" },
        { fmt(u"%e", 1.5), u"1.500000", "e prints the fixed-point form" },
        { fmt(u"%G", 0.25), u"0.250000", "so does G; exact values print exactly" },
        { fmt(u"%.1f", 0.3), u"0.2", "0.3 is stored as 0.29999...: truncated" },
        { fmt(u"%.0f", 9.5), u"10", "rounding up carries into a new digit" },
        { fmt(u"%.0f", 0.49999999999999994), u"0", "just below one half" },
        { fmt(u"%.0g", 1.25), u"1.2", "g with precision 0 shows one digit" },
        { fmt(u"%f", -0.5), u"-0.500000", "negative value" },
        { fmt(u"%08.2f", -1.5), u"-0001.50", "zero padding after the sign" },
        { fmt(u"%+.1f", 2.0), u"+2.0", "'+' flag" },
        { fmt(u"%#.0f", 1.0), u"1", "'#' has no effect" },
        { fmt(u"%.3f", 1e12), u"1000000000000.000", "large integral parts print exactly" },
        { fmt(u"%f", 1.0 / 0.0), u"inf", "infinity" },
        { fmt(u"%f", -1.0 / 0.0), u"-inf", "negative infinity" },
        { fmt(u"%f", -0.0), u"0.000000", "negative zero is not below zero" },
        { fmt(u"%+f", -0.0), u"+0.000000", "'+' signs negative zero as any zero" },
        { fmt(u"% .1f", -0.0), u" 0.0", "so does the space flag" },
        { fmt(u"%08.2f", -0.0), u"00000.00", "zero fill of negative zero" },
        { fmt(u"%-8.2f|", -0.0), u"0.00    |", "left-justified negative zero" },
        { fmt(u"%.0f", -0.0), u"0", "negative zero at precision 0" },
        { fmt(u"%.1f", -1e-300), u"-0.0", "a tiny negative value keeps its sign" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.expected);
    }
    // 402 is "0." plus 400 decimals. Only the length is checked, not the digits.
    EXPECT_EQ(fmt(u"%.400f", 0.1).size(), 402u) << "a precision past the double's digits stays defined";
}

TEST(WideFormatter, CharactersAndStrings)
{
    const char16_t wideText[] = u"w\u4E2D";
    // The records are declared before the table because its rows pass their addresses to fmt.
    FormatCountedString narrowRec { 3, 3, const_cast<char *>("abc") };
    // The counts are in bytes: 4 stands for the two 16-bit units of wideText.
    FormatCountedString wideRec { 4, 4, const_cast<char16_t *>(wideText) };
    // The count is non-zero on purpose: a null text pointer must give "(null)" whatever length
    // stands beside it.
    FormatCountedString nullText { 3, 3, nullptr };
    // Integer arguments are cut to the character size: 0x14E2D keeps 0x4E2D as a wide character,
    // and 0x141 keeps 0x41, 'A', as a narrow one.
    struct Case
    {
        std::u16string got, expected;
        const char *why;
    } const kCases[] = {
        { fmt(u"%c", 0x14E2D), u"\u4E2D", "c takes the low 16 bits" },
        { fmt(u"%hc", 0x141), u"A", "hc takes the low byte" },
        { fmt(u"%C%wC", 0x141, 0x4E2D), u"A\u4E2D", "C is a byte unless wide" },
        { fmt(u"%s|%.1s", wideText, wideText), u"w\u4E2D|w", "s: wide string, precision limits" },
        { fmt(u"%hs", "narrow"), u"narrow", "hs: narrow string" },
        { fmt(u"%S|%.2S|%wS", "abc", "abc", wideText), u"abc|ab|w\u4E2D", "S: narrow unless w" },
        { fmt(u"%s %S", nullptr, nullptr), u"(null) (null)", "null strings" },
        { fmt(u"%5s|%-3s|", u"ab", u"x"), u"   ab|x  |", "string width" },
        { fmt(u"%Z|%wZ", &narrowRec, &wideRec), u"abc|w\u4E2D", "counted strings, wide length halved" },
        { fmt(u"%Z|%Z", nullptr, &nullText), u"(null)|(null)", "null record or text" },
        { fmt(u"%S", "\xE9"), u"\u00E9", "narrow bytes widen as Latin-1" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(WideFormatter, StateMachineEdges)
{
    // Both start at -1, a value no count can have, so the checks after the loop also show that a
    // store took place.
    int n = -1;
    short hn = -1;
    // After a broken directive, the remaining units print as ordinary text: in "%.5*d" the star
    // ends the directive, so "*d" comes out and neither argument is printed.
    struct Case
    {
        std::u16string got, expected;
        const char *why;
    } const kCases[] = {
        { fmt(u"100%%"), u"100%", "%% prints one percent sign" },
        { fmt(u"%y"), u"y", "an unknown conversion prints the unit" },
        { fmt(u"%Id", 5), u"Id", "I without 64 is an ordinary unit, and so is the d after it" },
        { fmt(u"%-%"), u"%", "a percent inside a directive is printed" },
        { fmt(u"%5B|"), u"     |", "B prints only the fill of its width" },
        { fmt(u"ab%ncd", &n), u"abcd", "n prints nothing" },
        { fmt(u"abc%hn", &hn), u"abc", "hn stores a short" },
        { fmt(u"%d%d", 1, 2), u"12", "a directive right after a conversion" },
        { fmt(u"%\x4E2D"), u"\u4E2D", "units above 0x78 are other" },
        { fmt(u"%5.d|", 0), u"     |", "a bare dot is precision 0" },
        { fmt(u"%.5*d", 2, 3), u"*d", "a star after precision digits breaks the directive" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.expected);
    }
    // The stored count covers the units produced before the directive: 2 for "ab", although the
    // whole result has four. The stores happened while the table was being built.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(hn, 3);
}

TEST(WideFormatter, SinkCountsWholeUnits)
{
    // An odd size leaves one spare byte after two units, and the 0xEE fill makes a stray write to
    // it visible.
    uint8_t bytes[5] = { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE };
    FormatSink sink { bytes, 5 };
    // Each call formats into the same captured sink, so the room used by one run is missing in the
    // next. The order of the calls below therefore matters.
    auto run = [&](const char16_t *format, ...) {
        va_list args;
        va_start(args, format);
        const int32_t r = WStrFormatCore(&sink, format, args);
        va_end(args);
        return r;
    };
    // The return value counts units, not bytes: two units take four of the five bytes and leave
    // remaining at 1.
    EXPECT_EQ(run(u"\u4E2Db"), 2);
    EXPECT_EQ(bytes[0], 0x2D) << "low byte first";
    EXPECT_EQ(bytes[1], 0x4E);
    EXPECT_EQ(sink.remaining, 1);
    // The unit 'c' needs two bytes and only one is left, so the call must report failure without
    // touching bytes[4].
    EXPECT_EQ(run(u"c"), -1) << "one byte of room holds no unit";
    EXPECT_EQ(bytes[4], 0xEE) << "half a unit is never written";
}
