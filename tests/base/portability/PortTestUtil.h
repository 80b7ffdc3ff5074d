#pragma once
// Helpers shared by the portability tests.
#include "base/portability/Memory.h"

#include <memory>
#include <string>

namespace porttest {

// Frees a layer allocation at scope end.
struct MemFreeDeleter
{
    void operator()(void *p) const { MemFree(p); }
};
template <typename T> using Owned = std::unique_ptr<T, MemFreeDeleter>;

// Makes the calling thread's allocations fail after `succeeding` more; undone at scope end.
class AllocFailure
{
public:
    explicit AllocFailure(int succeeding) { MemInjectFailure(succeeding); }
    ~AllocFailure() { MemInjectFailure(-1); }
};

inline std::u16string wide(const char16_t *s)
{
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

// Writes bytes to a new file and answers its path.
std::string writeFile(const std::string &dir, const std::string &name, const std::string &bytes);

} // namespace porttest
