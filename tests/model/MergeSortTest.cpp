// The merge sort the note orders use: stable for a consistent comparison, and in bounds and
// finished for one that is not (book order over positions under a point apart with crossing dates).
#include "model/MergeSort.h"
#include "model/NoteListOrder.h"

#include <QSet>
#include <gtest/gtest.h>

#include <random>

TEST(MergeSort, AConsistentComparisonGivesTheStableOrder)
{
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < 257; ++i)
        items.push_back({ (i * 37) % 11, i });
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first < b.first; });
    mergeSort(items, [](auto a, auto b) { return a.first < b.first; });
    EXPECT_EQ(items, expected);
}

TEST(MergeSort, AnyComparisonEndsInBoundsWithEveryElementKept)
{
    std::mt19937 random(7);
    std::vector<int> items(1000);
    for (int i = 0; i < 1000; ++i)
        items[i] = i;
    mergeSort(items, [&](int, int) { return random() % 2 == 0; });
    std::sort(items.begin(), items.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(items[i], i);
}

TEST(MergeSort, TenThousandExcerptsUnderAPointApartWithCrossingDates)
{
    // y steps of 0.3 points tie in pairs but not across three; dates run against the positions.
    std::vector<NoteListOrder::BookKey> keys(10000);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 10000; ++i) {
        NoteListOrder::BookKey &key = keys[i];
        key.bookmd5 = QStringLiteral("book");
        key.page = 4;
        key.noteId = QString::number(i);
        key.hasPos = true;
        key.parts = { QByteArray("x") };
        key.x = 10;
        key.y = 500 - 0.3f * float(i % 997);
        key.date = start.addSecs(qint64((i * 7919) % 10000));
    }
    mergeSort(keys, [](const auto &a, const auto &b) { return NoteListOrder::bookOrder(a, b) < 0; });
    EXPECT_EQ(keys.size(), 10000u);
    QSet<QString> seen;
    for (const auto &key : keys)
        seen.insert(key.noteId);
    EXPECT_EQ(seen.size(), 10000);
}
