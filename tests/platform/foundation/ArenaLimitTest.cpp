// The process keeps the C library to a few allocation arenas: eight threads that allocate at the
// same time share them instead of getting one each. The library's own report (malloc_info) lists
// the arenas. A program of its own: the limit holds for the whole process and must come before
// its threads.
#include "platform/foundation/IdleMemoryTrim.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The arenas malloc_info lists (one <heap> element each).
int arenas()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    if (!report)
        return -1;
    malloc_info(0, report);
    std::fclose(report);
    const std::string xml(text, size);
    std::free(text);
    int n = 0;
    for (size_t at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ArenaLimit, ThreadsAllocatingTogetherShareAFewArenas)
{
    fnd::IdleMemoryTrim::keepFewArenas();
    constexpr int kThreads = 8;
    std::barrier allocated(kThreads + 1), release(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Allocating while the others do: the library gives a thread that meets a busy arena
            // another one, up to its limit.
            void *block = nullptr;
            for (int k = 0; k < 20000; ++k) {
                std::free(block);
                block = std::malloc(size_t(100 + k % 500));
            }
            allocated.arrive_and_wait();
            release.arrive_and_wait(); // every thread holds its block while the arenas are counted
            std::free(block);
        });
    allocated.arrive_and_wait();
    const int counted = arenas();
    release.arrive_and_wait();
    for (std::thread &t : threads)
        t.join();
    ASSERT_GT(counted, 0) << "the library lists its arenas";
    EXPECT_LE(counted, fnd::IdleMemoryTrim::kArenas);
}
