// Growing buffers around the two formatters: a 256-entry local attempt first, then zero-filled
// heap buffers of 512, 1,024, 2,048, 4,096, 5,120, 6,144, ... entries until the text fits.
#include "base/portability/Format.h"

#include "base/portability/Memory.h"
#include "base/portability/WideFormatter.h"

#include <cstdio>

namespace {
constexpr int32_t kLocalSize = 256;
constexpr int32_t kDoublingLimit = 4096;
constexpr int32_t kLinearStep = 1024;

int32_t nextSize(int32_t size)
{
    return size < kDoublingLimit ? size * 2 : size + kLinearStep;
}

// Answers kFormatError when the standard formatter rejects the format: more room cannot help.
constexpr int32_t kFormatError = -2;

int32_t formatNarrow(char *out, int32_t capacity, const char *format, va_list args)
{
    const int n = vsnprintf(out, size_t(capacity), format, args);
    return n < 0 ? kFormatError : int32_t(n);
}

// Runs `format(buffer, capacity, fmt, args)` (answering the length, negative on failure) into
// growing buffers of Unit. The exact-size copy of a local result, or the heap buffer itself.
template <typename Unit, typename Formatter>
Unit *formatGrowing(Formatter format, const Unit *fmt, va_list args)
{
    Unit local[kLocalSize];
    va_list copy;
    va_copy(copy, args);
    const int32_t n = format(local, kLocalSize, fmt, copy);
    va_end(copy);
    if (n == kFormatError)
        return nullptr;
    if (n >= 0 && n < kLocalSize) {
        auto *out = static_cast<Unit *>(MemAlloc((n + 1) * int32_t(sizeof(Unit))));
        if (!out)
            return nullptr;
        MemCopy(out, local, n * int32_t(sizeof(Unit)));
        out[n] = 0;
        return out;
    }
    Unit *buffer = nullptr;
    for (int32_t size = nextSize(kLocalSize);; size = nextSize(size)) {
        MemFree(buffer);
        if (int64_t(size) * int64_t(sizeof(Unit)) > INT32_MAX)
            return nullptr;
        buffer = static_cast<Unit *>(MemAlloc(size * int32_t(sizeof(Unit))));
        if (!buffer)
            return nullptr;
        MemSet(buffer, 0, size * int32_t(sizeof(Unit)));
        va_copy(copy, args);
        const int32_t m = format(buffer, size, fmt, copy);
        va_end(copy);
        if (m >= 0 && m < size)
            return buffer;
        if (m == kFormatError)
            break;
    }
    MemFree(buffer);
    return nullptr;
}
} // namespace

extern "C" {

char *StrFormatV(const char *format, va_list args)
{
    return formatGrowing<char>(formatNarrow, format, args);
}

char *StrFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *out = StrFormatV(format, args);
    va_end(args);
    return out;
}

WChar *WStrFormatV(const WChar *format, va_list args)
{
    return formatGrowing<WChar>(WStrVsnprintf, format, args);
}

WChar *WStrFormat(const WChar *format, ...)
{
    va_list args;
    va_start(args, format);
    WChar *out = WStrFormatV(format, args);
    va_end(args);
    return out;
}

int32_t WStrVsnprintf(WChar *out, int32_t capacity, const WChar *format, va_list args)
{
    if (!out || !format || capacity < 0 || capacity > INT32_MAX / 2)
        return -1;
    FormatSink sink { reinterpret_cast<uint8_t *>(out), 2 * capacity };
    const int32_t n = WStrFormatCore(&sink, format, args);
    if (n >= 0 && sink.remaining >= 2) {
        sink.pos[0] = 0;
        sink.pos[1] = 0;
    }
    return n;
}

} // extern "C"
