// The bounded cache: both limits evict the least recently used, an oversized entry is refused, and
// threads that insert, read and clear at once leave it within its limits.
#include "platform/foundation/BoundedCache.h"

#include <QString>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Cache = fnd::BoundedCache<QString, int>;

// The limits are given as count, then cost. The cost limit of 1000 is far above the total of 3
// that these entries reach, so only the count limit can evict here.
TEST(BoundedCache, TheCountLimitEvictsTheLeastRecentlyUsed)
{
    Cache cache(2, 1000);
    cache.insert("a", 1, 1);
    cache.insert("b", 2, 1);
    EXPECT_EQ(cache.object("a"), 1) << "reading a makes b the oldest";
    cache.insert("c", 3, 1);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_EQ(cache.count(), 2);
}

TEST(BoundedCache, TheCostLimitEvictsUntilTheSumFits)
{
    Cache cache(100, 10);
    cache.insert("a", 1, 4);
    cache.insert("b", 2, 4);
    cache.insert("c", 3, 4); // 12 > 10: a goes
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_EQ(cache.totalCost(), 8);
    cache.insert("b", 5, 1); // replacing an entry replaces its cost
    // The cost of b falls from 4 to 1 and c still counts 4, which gives 5; adding without first
    // taking off the old cost would give 9.
    EXPECT_EQ(cache.totalCost(), 5);
    EXPECT_EQ(cache.object("b"), 5);
    // The new limit of 2 is below the sum of 5. c is now the least recently used, since b was
    // inserted again and read after it, so c goes and b's cost of 1 fits.
    cache.setLimits(100, 2);
    EXPECT_EQ(cache.count(), 1) << "lowering the limit evicts at once";
    EXPECT_TRUE(cache.contains("b"));
}

TEST(BoundedCache, AnEntryCostingMoreThanTheLimitIsRefusedAndDropsTheOldValue)
{
    Cache cache(10, 10);
    cache.insert("a", 1, 2);
    EXPECT_FALSE(cache.insert("a", 2, 11));
    EXPECT_FALSE(cache.object("a")) << "no stale value under a key just replaced";
    // The refused insert also took out the old entry together with its cost of 2.
    EXPECT_EQ(cache.totalCost(), 0);
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
}

TEST(BoundedCache, ThreadsInsertReadAndClearAtOnce)
{
    Cache cache(50, 400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                // The keys run over 120 values against a limit of 50 entries, so evictions go on
                // throughout, and the threads meet on the same keys.
                const QString key = QString::number((i * 7 + t) % 120);
                cache.insert(key, i, i % 13);
                (void)cache.object(QString::number(i % 120));
                if (t == 0 && i % 500 == 0)
                    cache.clear();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // The limits are checked after every join, when no insert can still be under way.
    EXPECT_LE(cache.count(), 50);
    EXPECT_LE(cache.totalCost(), 400);
}
