/*
 * Keeps the length of a wide string in a header before its first unit, so allocation and freeing
 * both shift the pointer by kHeader.
 */
#include "base/portability/CountedWStr.h"

#include "base/portability/Memory.h"

#include <cstring>

namespace {
constexpr int64_t kHeader = 8; // the unit count
}

extern "C" {

WChar *CountedWStrNew(uint32_t n)
{
    // Summed in 64 bits so a large n cannot wrap; 3 units need 6 + 8 + 2 = 16 bytes.
    const int64_t size = 2 * int64_t(n) + kHeader + 2;
    if (size > INT32_MAX)
        return nullptr;
    auto *block = static_cast<uint8_t *>(MemAlloc(int32_t(size)));
    if (!block)
        return nullptr;
    const uint64_t count = n;
    std::memcpy(block, &count, sizeof count);
    std::memset(block + kHeader, 0, size_t(size - kHeader));
    return reinterpret_cast<WChar *>(block + kHeader);
}

uint64_t CountedWStrCount(const WChar *text)
{
    uint64_t count;
    // Reads before text, which therefore must not be null.
    std::memcpy(&count, reinterpret_cast<const uint8_t *>(text) - kHeader, sizeof count);
    return count;
}

void CountedWStrFree(WChar *text)
{
    if (text)
        MemFree(reinterpret_cast<uint8_t *>(text) - kHeader);
}

} // extern "C"
