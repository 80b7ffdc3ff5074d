// The wide formatter: a state machine over the format's units (states normal, percent, flag,
// width, dot, precision, size, type). Every unit is classed, the pair (class, state) chooses the
// next state, and entering a state performs its action; a pair with no transition goes back to
// normal, which prints the unit itself.
#include "base/portability/WideFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
enum class Cls { Other, Percent, Dot, Star, Zero, Digit, Flag, Size, Type };
enum class St { Normal, Percent, Flag, Width, Dot, Precision, Size, Type };
enum class Size { Default, Short, Wide, Int64 };

// Classes depend on the unit alone; the state decides what a class means. Zero is kept apart from
// the other digits because it can be a flag or part of a number.
Cls classOf(WChar u)
{
    if (u < 0x20 || u > 0x78)
        return Cls::Other;
    switch (u) {
    case '%':
        return Cls::Percent;
    case '.':
        return Cls::Dot;
    case '*':
        return Cls::Star;
    case '0':
        return Cls::Zero;
    case ' ':
    case '#':
    case '+':
    case '-':
        return Cls::Flag;
    case 'F':
    case 'I':
    case 'L':
    case 'N':
    case 'h':
    case 'l':
    case 'w':
        return Cls::Size;
    case 'B':
    case 'C':
    case 'E':
    case 'G':
    case 'S':
    case 'X':
    case 'Z':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'i':
    case 'n':
    case 'o':
    case 'p':
    case 's':
    case 'u':
    case 'x':
        return Cls::Type;
    default:
        return (u >= '1' && u <= '9') ? Cls::Digit : Cls::Other;
    }
}

bool in(St s, std::initializer_list<St> set)
{
    for (St x : set)
        if (x == s)
            return true;
    return false;
}

// Chooses the next state from the class and the current state. In "%%" the second percent finds
// state Percent, goes to Normal and is printed, so one "%" comes out. An unknown letter also falls
// back to Normal: "%5q" prints just "q", the directive being dropped.
St transition(Cls c, St s)
{
    using enum St;
    switch (c) {
    case Cls::Percent:
        return in(s, { Normal, Type }) ? Percent : Normal;
    case Cls::Flag:
        return in(s, { Percent, Flag }) ? Flag : Normal;
    case Cls::Zero:
        // A zero before any width digit is the zero-fill flag, later it is a digit: "%05d" sets
        // the flag and width 5, "%10d" has width 10 and no flag.
        if (in(s, { Percent, Flag }))
            return Flag;
        if (s == Width)
            return Width;
        return in(s, { Dot, Precision }) ? Precision : Normal;
    case Cls::Digit:
        if (in(s, { Percent, Flag, Width }))
            return Width;
        return in(s, { Dot, Precision }) ? Precision : Normal;
    case Cls::Star:
        if (in(s, { Percent, Flag }))
            return Width;
        return s == Dot ? Precision : Normal;
    case Cls::Dot:
        return in(s, { Percent, Flag, Width }) ? Dot : Normal;
    case Cls::Size:
        // Size may follow itself, so doubled letters such as "ll" stay inside the directive.
        return in(s, { Percent, Flag, Width, Dot, Precision, Size }) ? Size : Normal;
    case Cls::Type:
        return in(s, { Percent, Flag, Width, Dot, Precision, Size }) ? Type : Normal;
    case Cls::Other:
        return Normal;
    }
    return Normal;
}

// What has been gathered since the last "%". WStrFormatCore resets it on entering Percent, so
// nothing carries over from one directive to the next.
struct Directive
{
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int64_t width = 0;
    int64_t precision = -1; // -1: unset
    Size size = Size::Default;
};

// Appends 16-bit units to the caller's sink, low byte first, moving the sink's own position and
// remaining byte count. A false result means that the sink is full and travels up through every
// conversion to end the formatting; units already stored stay there.
class Writer
{
public:
    explicit Writer(FormatSink *sink)
        : m_sink(sink)
    {
    }
    bool put(uint32_t unit)
    {
        if (m_sink->remaining < 2)
            return false;
        m_sink->pos[0] = uint8_t(unit & 0xFF);
        m_sink->pos[1] = uint8_t((unit >> 8) & 0xFF);
        m_sink->pos += 2;
        m_sink->remaining -= 2;
        ++m_written;
        return true;
    }
    // A zero or negative count writes nothing and succeeds, so callers can pass a width minus a
    // length without clamping it.
    bool fill(uint32_t unit, int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            if (!put(unit))
                return false;
        return true;
    }
    int32_t written() const { return m_written; }

private:
    FormatSink *m_sink;
    int32_t m_written = 0;
};

// A converted text: L units produced by `emit`, after a sign or prefix of P units.
struct Prefix
{
    // Holds at most two characters and a terminator; the longest prefix set here is "0x" or "0X".
    char text[3] = {};
    int len = 0;
    void set(const char *s)
    {
        for (len = 0; s[len]; ++len)
            text[len] = s[len];
    }
};

// The common output step: fill, sign or prefix, zero fill, text, trailing fill.
template <typename Emit>
bool output(Writer &w, const Directive &d, const Prefix &prefix, int64_t textLen, Emit emit)
{
    const int64_t fill = d.width - textLen - prefix.len;
    if (!d.minus && !d.zero && !w.fill(' ', fill))
        return false;
    for (int i = 0; i < prefix.len; ++i)
        if (!w.put(uint8_t(prefix.text[i])))
            return false;
    if (d.zero && !d.minus && !w.fill('0', fill))
        return false;
    if (!emit())
        return false;
    return !d.minus || w.fill(' ', fill);
}

bool outputBytes(Writer &w, const Directive &d, const Prefix &prefix, const char *text, int64_t len)
{
    // Bytes are widened as Latin-1 (zero-extended); callers pass ASCII.
    return output(w, d, prefix, len, [&] {
        for (int64_t i = 0; i < len; ++i)
            if (!w.put(uint8_t(text[i])))
                return false;
        return true;
    });
}

bool outputUnits(Writer &w, const Directive &d, const Prefix &prefix, const WChar *text, int64_t len)
{
    return output(w, d, prefix, len, [&] {
        for (int64_t i = 0; i < len; ++i)
            if (!w.put(text[i]))
                return false;
        return true;
    });
}

// Length up to the terminator or the limit, whichever comes first; a negative limit means none.
// The limit is tested before the unit is read, so text with a precision needs no terminator within
// that many units.
template <typename T> int64_t boundedLength(const T *s, int64_t limit)
{
    int64_t n = 0;
    while ((limit < 0 || n < limit) && s[n])
        ++n;
    return n;
}

void setSign(Prefix &prefix, const Directive &d, bool negative)
{
    if (negative)
        prefix.set("-");
    else if (d.plus)
        prefix.set("+");
    else if (d.space)
        prefix.set(" ");
}

// Takes the directive by value because it changes precision and zero for its own use. The argument
// list is a reference, so the caller's position moves past the value read here.
bool convertInteger(Writer &w, Directive d, WChar type, va_list &args)
{
    uint64_t magnitude = 0;
    bool negative = false;
    const bool isSigned = type == 'd' || type == 'i';
    if (type == 'p') {
        magnitude = uint64_t(uintptr_t(va_arg(args, void *)));
        // A fixed precision pads pointers to 16 hex digits, and a null pointer prints as 16 zeros.
        d.precision = 16;
    } else if (isSigned) {
        // Variadic calls promote short to int, so a short is read as int and then narrowed: "%hd"
        // with 65537 prints 1.
        int64_t v;
        if (d.size == Size::Int64)
            v = va_arg(args, long long);
        else if (d.size == Size::Short)
            v = short(va_arg(args, int));
        else
            v = va_arg(args, int);
        negative = v < 0;
        // Negating in unsigned arithmetic also works for the most negative 64-bit value, whose
        // magnitude does not fit int64_t.
        magnitude = negative ? 0 - uint64_t(v) : uint64_t(v);
    } else {
        if (d.size == Size::Int64)
            magnitude = va_arg(args, unsigned long long);
        else if (d.size == Size::Short)
            magnitude = static_cast<unsigned short>(va_arg(args, int));
        else
            magnitude = va_arg(args, unsigned int);
    }
    const unsigned base = (type == 'o') ? 8 : (type == 'x' || type == 'X' || type == 'p') ? 16 : 10;
    const char *digitSet = (type == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";

    // Digits are produced lowest first. The longest case, a 64-bit value in octal, takes 22. Zero
    // produces none and relies on minDigits for its single "0", so with precision 0 it prints no
    // digits.
    char reversed[24];
    int n = 0;
    for (uint64_t v = magnitude; v; v /= base)
        reversed[n++] = digitSet[v % base];
    int64_t minDigits = 1;
    if (d.precision >= 0) {
        minDigits = d.precision;
        // An explicit precision cancels zero fill: "%08.3d" with 5 gives five spaces and "005".
        d.zero = false;
    }
    int64_t zeros = minDigits > n ? minDigits - n : 0;
    // The top digit of a non-zero value is never 0, so without zero padding "#o" adds one.
    if (type == 'o' && d.hash && zeros == 0)
        zeros = 1;

    Prefix prefix;
    if (isSigned)
        setSign(prefix, d, negative);
    else if (d.hash && magnitude != 0 && (type == 'x' || type == 'X' || type == 'p'))
        prefix.set(type == 'x' ? "0x" : "0X");
    return output(w, d, prefix, zeros + n, [&] {
        if (!w.fill('0', zeros))
            return false;
        for (int i = n - 1; i >= 0; --i)
            if (!w.put(uint8_t(reversed[i])))
                return false;
        return true;
    });
}

// The fixed-point form of every floating conversion: the integral part, then `precision`
// digits of the exact decimal expansion, the last one truncated, not rounded. The digits come
// from the exact expansion rather than from repeated division by 0.1, whose binary rounding
// errors would print 0.25 as 0.249999.
constexpr int kExactFractionDigits = 1100; // every finite double's fraction ends within these

bool convertFloat(Writer &w, Directive d, WChar type, va_list &args)
{
    double x = va_arg(args, double);
    // Without a precision, six decimals are printed.
    int64_t precision = d.precision < 0 ? 6 : d.precision;
    if (precision == 0 && (type == 'g' || type == 'G'))
        precision = 1;
    // Negative zero is not below zero: it takes no "-" (but "+" or " " as any other zero), and
    // the digits are always those of the absolute value, or the platform's "-0" would follow
    // the sign and the zero fill.
    Prefix prefix;
    setSign(prefix, d, x < 0);
    if (std::signbit(x))
        x = -x;

    // 309 integral digits at most, a point, the fraction and the terminator.
    char text[320 + kExactFractionDigits];
    int wholeLen;
    const char *fraction = "";
    int fractionLen = 0;
    if (!std::isfinite(x)) {
        wholeLen = std::snprintf(text, sizeof text, "%s", std::isnan(x) ? "nan" : "inf");
        // Precision 0 keeps the point and decimals off "nan" and "inf".
        precision = 0;
    } else {
        // Leave one spare byte in front for a carry of the rounding below.
        char *digits = text + 1;
        std::snprintf(digits, sizeof text - 1, "%.*f", kExactFractionDigits, x);
        char *point = std::strchr(digits, '.');
        fraction = point + 1;
        fractionLen = int(std::strlen(fraction));
        wholeLen = int(point - digits);
        // Only precision 0 rounds, with halves going up: 2.5 prints as "3". For 9.5 the loop turns
        // the 9 into 0 and runs off the front, so the spare byte takes the carry and the result is
        // "10".
        if (precision == 0 && fraction[0] >= '5') {
            // Round the integral part up by its first decimal.
            int k = wholeLen - 1;
            while (k >= 0 && digits[k] == '9')
                digits[k--] = '0';
            if (k >= 0) {
                ++digits[k];
            } else {
                text[0] = '1';
                digits = text;
                ++wholeLen;
            }
        }
        // Without a carry into the spare byte, the integral part moves one place forward to the
        // start of text. The move ends before the point, so fraction still points at intact
        // digits.
        if (digits != text)
            std::memmove(text, digits, size_t(wholeLen));
    }
    const int64_t textLen = wholeLen + (precision > 0 ? 1 + precision : 0);
    return output(w, d, prefix, textLen, [&] {
        for (int k = 0; k < wholeLen; ++k)
            if (!w.put(uint8_t(text[k])))
                return false;
        if (precision <= 0)
            return true;
        if (!w.put('.'))
            return false;
        // A precision beyond the expanded digits is filled up with zeros.
        for (int64_t k = 0; k < precision; ++k)
            if (!w.put(k < fractionLen ? uint8_t(fraction[k]) : uint8_t('0')))
                return false;
        return true;
    });
}

bool convertString(Writer &w, const Directive &d, WChar type, va_list &args)
{
    static const char kNull[] = "(null)";
    const Prefix none;
    bool wide;
    // The two letters have opposite defaults: "s" reads wide text unless "h" is given, "S" reads
    // bytes unless "w" is given.
    if (type == 's')
        wide = d.size != Size::Short;
    else
        wide = d.size == Size::Wide;
    const void *text = va_arg(args, const void *);
    // The null text is printed whole whatever the precision, though the width still applies.
    if (!text)
        return outputBytes(w, d, none, kNull, 6);
    if (wide) {
        const auto *s = static_cast<const WChar *>(text);
        return outputUnits(w, d, none, s, boundedLength(s, d.precision));
    }
    const auto *s = static_cast<const char *>(text);
    return outputBytes(w, d, none, s, boundedLength(s, d.precision));
}

// The text length comes from the record, so no terminator is looked for, and precision is not
// applied. The length counts bytes, hence the halving for wide text: 10 bytes are 5 units.
bool convertCounted(Writer &w, const Directive &d, va_list &args)
{
    const Prefix none;
    const auto *record = va_arg(args, const FormatCountedString *);
    if (!record || !record->text)
        return outputBytes(w, d, none, "(null)", 6);
    if (d.size == Size::Wide)
        return outputUnits(w, d, none, static_cast<const WChar *>(record->text), record->length / 2);
    return outputBytes(w, d, none, static_cast<const char *>(record->text), record->length);
}

bool convert(Writer &w, const Directive &d, WChar type, va_list &args)
{
    const Prefix none;
    switch (type) {
    case 'c': {
        const int v = va_arg(args, int);
        // With "h" just the low byte is kept and zero-extended to a unit.
        const WChar unit = d.size == Size::Short ? WChar(uint8_t(v)) : WChar(v);
        return outputUnits(w, d, none, &unit, 1);
    }
    case 'C': {
        const int v = va_arg(args, int);
        const WChar unit = d.size == Size::Wide ? WChar(v) : WChar(uint8_t(v));
        return outputUnits(w, d, none, &unit, 1);
    }
    case 's':
    case 'S':
        return convertString(w, d, type, args);
    case 'Z':
        return convertCounted(w, d, args);
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'p':
        return convertInteger(w, d, type, args);
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G':
        return convertFloat(w, d, type, args);
    // Prints nothing; it stores the number of units written so far through the pointer argument.
    case 'n':
        if (d.size == Size::Short)
            *va_arg(args, short *) = short(w.written());
        else
            *va_arg(args, int *) = w.written();
        return true;
    case 'B':
        // Takes no argument and has no text, so just the padding for the width appears.
        return outputUnits(w, d, none, nullptr, 0);
    }
    return true; // unreachable: classOf admits only the types above
}
} // namespace

// Returns the number of units written, or -1 once the sink has no room. No terminator is added
// here. A directive cut off by the end of the format prints nothing.
extern "C" int32_t WStrFormatCore(FormatSink *sink, const WChar *format, va_list args)
{
    Writer w(sink);
    Directive d;
    St state = St::Normal;
    va_list ap;
    // Where va_list is an array type, the parameter has decayed to a pointer and could not bind to
    // the va_list references of the converters; a local copy can.
    va_copy(ap, args);
    bool ok = true;
    for (const WChar *p = format; ok && *p; ++p) {
        const WChar u = *p;
        const Cls cls = classOf(u);
        state = transition(cls, state);
        switch (state) {
        case St::Normal:
            ok = w.put(u);
            break;
        case St::Percent:
            d = Directive {};
            break;
        case St::Flag:
            switch (u) {
            case '-':
                d.minus = true;
                break;
            case '+':
                d.plus = true;
                break;
            case ' ':
                d.space = true;
                break;
            case '#':
                d.hash = true;
                break;
            default:
                d.zero = true;
                break;
            }
            break;
        case St::Width:
            if (cls == Cls::Star) {
                // A negative width argument means left alignment with its absolute value. Widening
                // to 64 bits first lets even the lowest int be negated.
                int64_t v = va_arg(ap, int);
                if (v < 0) {
                    d.minus = true;
                    v = -v;
                }
                d.width = v;
            } else if (d.width < INT32_MAX) {
                // Growth stops once the width reaches INT32_MAX, so the largest possible result,
                // about ten times that, still fits int64_t.
                d.width = d.width * 10 + (u - '0');
            }
            break;
        case St::Dot:
            // A dot without digits therefore means precision 0, not unset.
            d.precision = 0;
            break;
        case St::Precision:
            if (cls == Cls::Star) {
                const int v = va_arg(ap, int);
                // A negative precision argument counts as no precision at all.
                d.precision = v < 0 ? -1 : v;
            } else if (d.precision < INT32_MAX) {
                d.precision = (d.precision < 0 ? 0 : d.precision * 10) + (u - '0');
            }
            break;
        case St::Size:
            if (u == 'h') {
                d.size = Size::Short;
            } else if (u == 'w') {
                d.size = Size::Wide;
            } else if (u == 'I') {
                // The tests run in order, so p[2] is read only when p[1] is not the terminator. On
                // a match the loop skips "64".
                if (p[1] == '6' && p[2] == '4') {
                    d.size = Size::Int64;
                    p += 2;
                } else {
                    ok = w.put(u); // not a size after all: an ordinary unit
                    // Back in Normal, what follows is plain text: "%Id" prints "Id" and takes no
                    // argument.
                    state = St::Normal;
                }
            }
            break;
        case St::Type:
            ok = convert(w, d, u, ap);
            break;
        }
    }
    va_end(ap);
    return ok ? w.written() : -1;
}
