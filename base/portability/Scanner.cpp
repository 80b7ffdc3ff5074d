// The scanner walks the format once; every directive reads from the source through get/unget,
// so the source always stands just after the last byte the scan used.
#include "base/portability/Scanner.h"

#include "base/portability/CharClass.h"
#include "base/portability/Encoding.h"
#include "base/portability/Memory.h"
#include "base/portability/WideStrings.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// Lies outside 0..255, so it cannot be mistaken for an input byte.
constexpr int kEnd = -1;
constexpr int32_t kMaxFloatChars = 349;

// Reads the caller's ScanSource in place, so the position the caller sees moves with every get and
// unget. The scan functions read one byte ahead and give it back when it does not belong to the
// field.
class Input
{
public:
    explicit Input(ScanSource *s)
        : m_src(s)
        , m_start(s->remaining)
    {
    }
    int get()
    {
        // Set only by an attempt to read past the last byte, not by taking that byte. StrScanCore
        // relies on this difference from atEnd to choose its -1 result.
        if (m_src->remaining <= 0) {
            m_hitEnd = true;
            return kEnd;
        }
        --m_src->remaining;
        return *m_src->pos++;
    }
    void unget(int c)
    {
        // A get at the end moved nothing, so there is nothing to step back over. Otherwise only
        // the position moves; c itself is not written.
        if (c == kEnd)
            return;
        --m_src->pos;
        ++m_src->remaining;
    }
    void skipSpace()
    {
        int c;
        do
            c = get();
        while (c != kEnd && (CharClassFlags(c) & CHAR_SPACE));
        unget(c);
    }
    bool atEnd() const { return m_src->remaining <= 0; }
    int32_t consumed() const { return m_start - m_src->remaining; }
    bool hitEnd() const { return m_hitEnd; }

private:
    ScanSource *m_src;
    int32_t m_start;
    bool m_hitEnd = false;
};

struct Spec
{
    // An explicit 0 stays distinct from no width, because StrScanCore stops the scan on it.
    int64_t width = -1; // -1: none given
    bool suppress = false;
    int sizeLevel = 0; // < -1 8-bit, -1 16-bit, 0 32-bit (float), >0 64-bit (double)
    bool int64 = false;
    bool wide = false;
    int conversion = 0; // lower case
    int original = 0;
};

// Reads the directive after "%"; f is left on the conversion character (or the terminator).
Spec parseDirective(const char *&f)
{
    Spec s;
    for (;; ++f) {
        const char c = *f;
        if (c >= '0' && c <= '9') {
            s.width = (s.width < 0 ? 0 : s.width) * 10 + (c - '0');
            // Clamping after each digit keeps the next multiplication by 10 well inside 64 bits.
            if (s.width > INT32_MAX)
                s.width = INT32_MAX;
        } else if (c == '*') {
            s.suppress = true;
        } else if (c == 'F' || c == 'N') {
        } else if (c == 'h') {
            --s.sizeLevel;
        } else if (c == 'l') {
            ++s.sizeLevel;
        } else if (c == 'L') {
            s.sizeLevel += 2;
        } else if (c == 'w') {
            s.wide = true;
        } else if (c == 'I' && f[1] == '6' && f[2] == '4') {
            s.int64 = true;
            f += 2;
        } else if ((c == 't' || c == 'T') && f[1]) {
        } else {
            break;
        }
    }
    s.original = static_cast<unsigned char>(*f);
    s.conversion = CharToLower(s.original);
    return s;
}

// True when the format at f starts a "%n" directive.
bool nextIsCount(const char *f)
{
    if (*f != '%')
        return false;
    ++f;
    // Advances this function's own copy of f, so the caller's place in the format does not move.
    parseDirective(f);
    return *f == 'n';
}

// The tests run from the most specific size down: 'p' ignores the size, and "hh" must come before
// "h" because both are negative. For the input "-1", "%ld" stores -1 but "%lu" stores 4294967295,
// since the digits were gathered in 32 bits.
void storeInteger(void *target, const Spec &s, uint64_t value, bool isSigned)
{
    if (s.conversion == 'p') {
        *static_cast<void **>(target) = reinterpret_cast<void *>(uintptr_t(value));
    } else if (s.sizeLevel < -1) {
        // "hh": the target is one byte, whatever the digits held.
        *static_cast<int8_t *>(target) = int8_t(uint8_t(value));
    } else if (s.sizeLevel < 0) {
        *static_cast<int16_t *>(target) = int16_t(uint16_t(value));
    } else if (s.int64 || s.sizeLevel > 0) {
        // A 32-bit accumulation widens with its sign for d and i only.
        if (!s.int64)
            value = isSigned ? uint64_t(int64_t(int32_t(uint32_t(value)))) : uint64_t(uint32_t(value));
        *static_cast<int64_t *>(target) = int64_t(value);
    } else {
        *static_cast<int32_t *>(target) = int32_t(uint32_t(value));
    }
}

int digitValue(int c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return -1;
    // A digit too large for the base ends the number, as 8 does in octal.
    return v < base ? v : -1;
}

// Integers: false when no digit was read. Digits wrap in 32 bits (64 with I64).
bool scanInteger(Input &in, const Spec &s, void *target)
{
    // The width covers the sign and the "0x" prefix as well as the digits; used counts all of
    // them.
    const int64_t max = s.width > 0 ? s.width : INT64_MAX;
    int64_t used = 0;
    int c = in.get();
    bool negative = false;
    const int conv = s.conversion;
    if (conv != 'o' && (c == '+' || c == '-') && used < max) {
        negative = c == '-';
        ++used;
        c = in.get();
    }
    int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'p') ? 16 : 10;
    bool anyDigit = false;
    // For "i", "0x1F" gives 31 and "017" gives 15. The 0 already counts as a digit, so "0x" with
    // no hexadecimal digit after it still succeeds with 0 and leaves both characters consumed.
    if ((conv == 'x' || conv == 'p' || conv == 'i') && c == '0' && used < max) {
        // A leading 0 is a digit of its own; "0x" selects hexadecimal for "i".
        anyDigit = true;
        ++used;
        c = in.get();
        if ((c == 'x' || c == 'X') && used < max) {
            base = 16;
            ++used;
            c = in.get();
        } else if (conv == 'i') {
            base = 8;
        }
    }
    uint64_t value = 0;
    const uint64_t mask = s.int64 ? ~uint64_t(0) : uint64_t(0xFFFFFFFFu);
    int d;
    while (used < max && c != kEnd && (d = digitValue(c, base)) >= 0) {
        // Masking at each step makes the value wrap: "4294967297" becomes 1 in 32 bits.
        value = (value * uint64_t(base) + uint64_t(d)) & mask;
        anyDigit = true;
        ++used;
        c = in.get();
    }
    // Only the look-ahead byte goes back. A sign already taken stays consumed even when no digit
    // follows.
    in.unget(c);
    if (!anyDigit)
        return false;
    // Two's complement within the mask: 5 becomes 0xFFFFFFFB, which storeInteger writes as -5.
    if (negative)
        value = (0 - value) & mask;
    if (target)
        storeInteger(target, s, value, conv == 'd' || conv == 'i');
    return true;
}

bool scanFloat(Input &in, const Spec &s, void *target)
{
    // A larger width is cut to the buffer's limit; text has one more byte for the terminator.
    const int32_t max = (s.width > 0 && s.width < kMaxFloatChars) ? int32_t(s.width) : kMaxFloatChars;
    char text[kMaxFloatChars + 1];
    int32_t n = 0;
    bool digits = false;
    int c = in.get();
    // Does no bounds check itself, so each use must first test n < max.
    auto take = [&] {
        text[n++] = char(c);
        c = in.get();
    };
    auto isDigit = [&] { return c >= '0' && c <= '9'; };
    if (n < max && (c == '+' || c == '-'))
        take();
    while (n < max && isDigit()) {
        digits = true;
        take();
    }
    if (n < max && c == '.') {
        take();
        while (n < max && isDigit()) {
            digits = true;
            take();
        }
    }
    // An exponent counts only after a mantissa digit. "1e" without exponent digits consumes the e,
    // and strtod then yields 1.
    if (digits && n < max && (c == 'e' || c == 'E')) {
        take();
        if (n < max && (c == '+' || c == '-'))
            take();
        while (n < max && isDigit())
            take();
    }
    in.unget(c);
    if (!digits)
        return false;
    text[n] = '\0';
    const double value = std::strtod(text, nullptr);
    if (target) {
        if (s.sizeLevel > 0)
            *static_cast<double *>(target) = value;
        else
            *static_cast<float *>(target) = float(value);
    }
    return true;
}

// Characters of "c", "s" and "[" go into 8-bit or (wide) 16-bit slots.
void put(void *target, bool wide, int32_t index, int c)
{
    // A suppressed field has no target, yet its characters are still consumed and counted.
    if (!target)
        return;
    if (wide)
        static_cast<uint16_t *>(target)[index] = uint16_t(c);
    else
        static_cast<char *>(target)[index] = char(c);
}

// Reads while `accept(c)` holds, up to the width; false when nothing was read.
template <typename Accept> bool scanRun(Input &in, const Spec &s, void *target, Accept accept)
{
    const int64_t max = s.width > 0 ? s.width : INT64_MAX;
    int32_t n = 0;
    int c = in.get();
    // The end test comes before accept, because the set lambda uses c as an index into 256
    // entries.
    while (n < max && c != kEnd && accept(c)) {
        put(target, s.wide || s.sizeLevel > 0, n++, c);
        c = in.get();
    }
    in.unget(c);
    if (n == 0)
        return false;
    // The terminator is written beyond the width, so the target needs room for width + 1
    // characters.
    put(target, s.wide || s.sizeLevel > 0, n, 0);
    return true;
}

// The scan set of "[...]"; f is on "[" and is left on the closing "]" (or the terminator).
void parseSet(const char *&f, bool member[256])
{
    ++f;
    bool invert = false;
    if (*f == '^') {
        invert = true;
        ++f;
    }
    bool set[256] = {};
    const char *first = f;
    // A "]" directly after "[" or "[^" is a member, not the end: "[]a]" holds "]" and "a".
    for (; *f && (*f != ']' || f == first); ++f) {
        const auto c = static_cast<unsigned char>(*f);
        // A "-" forms a range only between two characters; at the start or end of the set it
        // stands for itself. Reversed bounds are swapped, so "z-a" equals "a-z".
        if (c == '-' && f != first && f[1] && f[1] != ']') {
            int lo = static_cast<unsigned char>(f[-1]);
            int hi = static_cast<unsigned char>(f[1]);
            if (lo > hi)
                std::swap(lo, hi);
            // k is an int so that a range ending at 255 terminates.
            for (int k = lo; k <= hi; ++k)
                set[k] = true;
            ++f;
        } else {
            set[c] = true;
        }
    }
    for (int k = 0; k < 256; ++k)
        member[k] = set[k] != invert;
}
} // namespace

extern "C" {

int StrScanCore(ScanSource *source, const char *format, va_list args)
{
    Input in(source);
    va_list ap;
    // Arguments are taken from a copy, leaving the caller's va_list where it was.
    va_copy(ap, args);
    int stored = 0;
    bool matched = false;
    const char *f = format;
    while (*f) {
        // White space in the format matches any amount of input white space, including none.
        if (CharClassFlags(static_cast<unsigned char>(*f)) & CHAR_SPACE) {
            while (CharClassFlags(static_cast<unsigned char>(*f)) & CHAR_SPACE)
                ++f;
            in.skipSpace();
            continue;
        }
        if (*f != '%') {
            const int c = in.get();
            if (c == kEnd)
                break;
            if (c != static_cast<unsigned char>(*f)) {
                in.unget(c);
                break;
            }
            ++f;
            continue;
        }
        ++f;
        const Spec s = parseDirective(f);
        if (!*f)
            break;
        bool setMember[256];
        if (s.conversion == '[')
            parseSet(f, setMember);
        // Steps over the conversion character or the closing "]". An unterminated set leaves f on
        // the terminator, which must not be passed.
        if (*f)
            ++f;
        if (s.width == 0)
            break;
        static const char kTakesPointer[] = "cs[duoxipefgn";
        void *target = nullptr;
        // Suppressed directives and conversions outside this list, such as "%%", take no argument;
        // taking one would shift the targets of all later fields.
        if (!s.suppress && std::strchr(kTakesPointer, s.conversion))
            target = va_arg(ap, void *);
        // For c, [ and n white space is data or part of the count, so it must stay in the input.
        if (s.conversion != 'c' && s.conversion != '[' && s.conversion != 'n')
            in.skipSpace();

        bool ok;
        switch (s.conversion) {
        case 'c': {
            // Unlike s and [, this writes no terminator, and the field fails if the input ends
            // before count characters.
            const int64_t count = s.width > 0 ? s.width : 1;
            int64_t n = 0;
            int c;
            while (n < count && (c = in.get()) != kEnd)
                put(target, s.wide || s.sizeLevel > 0, int32_t(n++), c);
            ok = n == count;
            break;
        }
        case 's':
            // Only space, tab and line feed end a word; other white space stays in it.
            ok = scanRun(in, s, target, [](int c) { return c != ' ' && c != '\t' && c != '\n'; });
            break;
        case '[':
            ok = scanRun(in, s, target, [&](int c) { return setMember[c]; });
            break;
        case 'd':
        case 'u':
        case 'o':
        case 'x':
        case 'i':
        case 'p':
            ok = scanInteger(in, s, target);
            break;
        case 'e':
        case 'f':
        case 'g':
            ok = scanFloat(in, s, target);
            break;
        case 'n':
            if (target) {
                Spec count = s;
                count.conversion = 'n';
                // The count runs from the start of this call and includes skipped white space.
                storeInteger(target, count, uint64_t(int64_t(in.consumed())), true);
            }
            continue; // not a field; the input is untouched
        // Handles "%%" and unknown conversions as a literal byte, compared in its original case. A
        // match is not a field, so it sets neither matched nor stored.
        default: {
            const int c = in.get();
            ok = c == s.original;
            if (!ok)
                in.unget(c);
            if (ok)
                continue;
            break;
        }
        }
        if (!ok)
            break;
        matched = true;
        if (target)
            ++stored;
        // Exhausted input ends the scan, except for a "%n" standing directly next, which needs no
        // input.
        if (in.atEnd() && !nextIsCount(f))
            break;
    }
    va_end(ap);
    // "%d" gives -1 on an empty input but 0 on "abc", where a byte was there to mismatch. "%*d" on
    // "12" gives 0, because a field matched without being stored.
    return (stored == 0 && !matched && in.hitEnd()) ? -1 : stored;
}

int StrVsscanf(const char *input, const char *format, va_list args)
{
    if (!input || !format)
        return 0;
    ScanSource source { reinterpret_cast<const uint8_t *>(input), int32_t(std::strlen(input)) };
    return StrScanCore(&source, format, args);
}

WChar *WStrParse(const WChar *input, const WChar *format, ...)
{
    // The scan sees UTF-8 bytes, so a width in the format counts bytes, not wide units.
    char *in8 = WStrToMultiByte(input, CODEPAGE_UTF8);
    char *format8 = WStrToMultiByte(format, CODEPAGE_UTF8);
    WChar *rest = nullptr;
    if (in8 && format8) {
        ScanSource source { reinterpret_cast<const uint8_t *>(in8), int32_t(std::strlen(in8)) };
        va_list args;
        va_start(args, format);
        const int stored = StrScanCore(&source, format8, args);
        va_end(args);
        if (stored > 0) {
            // Map the UTF-8 bytes consumed back to units of the input.
            int64_t bytes = reinterpret_cast<const char *>(source.pos) - in8;
            const WChar *p = input;
            // Subtracts the UTF-8 length of each character until the consumed bytes are used up: 3
            // bytes cover a two-byte letter and a digit, hence 2 units. If the scan stopped inside
            // a character, the result lies after it.
            while (bytes > 0 && *p) {
                const WChar u = *p;
                if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                    // A surrogate pair is two units here but one 4-byte sequence in UTF-8.
                    bytes -= 4;
                    p += 2;
                } else {
                    bytes -= u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
                    ++p;
                }
            }
            rest = const_cast<WChar *>(p);
        }
    }
    // Reached on success and failure alike; MemFree ignores the null of a failed conversion. rest
    // points into input, so it outlives both buffers.
    MemFree(in8);
    MemFree(format8);
    return rest;
}

} // extern "C"
