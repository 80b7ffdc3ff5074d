/*
 * Pins the text hash and the per-attribute checksums of a record to fixed values, so that a change
 * in how a value is written as text shows up as a failure. One sample map with a value of each
 * supported kind feeds the tests; they compare it with golden numbers, with a copy and with a
 * changed copy. A value that has no text form must give empty results.
 */
#include "base/RecordHash.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The golden values below were computed with Python's hashlib and zlib over the text form
//   {"data" = <00112233 44>; "flag" = true; "list" = ("a", 1); "nested" = {"b" = null;};
//    "score" = 0.1; "title" = "Héllo \"q\""; "usn" = 42; "when" = 2024-01-02T03:04:05.678Z;}
QVariantMap sample()
{
    // The byte array is given its length of 5 because its first byte is zero, where a plain C
    // string would end. The time is fixed to UTC so the text does not depend on the machine's
    // zone.
    return {
        { "title", QStringLiteral("Héllo \"q\"") },
        { "usn", 42 },
        { "score", 0.1 },
        { "flag", true },
        { "list", QVariantList { "a", 1 } },
        { "nested", QVariantMap { { "b", QVariant() } } },
        { "data", QByteArray("\x00\x11\x22\x33\x44", 5) },
        { "when", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc()) },
    };
}

} // namespace

TEST(RecordHash, HashTextIsStableAcrossDevices)
{
    EXPECT_EQ(recordHashText(sample()), "<4f28de9b fb8328a2 5352c0be 183e0bfc>");
}

TEST(RecordHash, HashTextChangesWithContentOnly)
{
    QVariantMap reordered;
    const QVariantMap s = sample();
    for (auto it = s.constKeyValueBegin(); it != s.constKeyValueEnd(); ++it)
        reordered.insert(it->first, it->second);
    EXPECT_EQ(recordHashText(reordered), recordHashText(s)) << "key order never matters";
    QVariantMap changed = s;
    // The text form writes strings in quotes and numbers bare, so 42 and "42" must hash
    // differently.
    changed["usn"] = QStringLiteral("42");
    EXPECT_NE(recordHashText(changed), recordHashText(s)) << "a number and its text differ";
}

TEST(RecordHash, CrcMapPerAttribute)
{
    struct Case
    {
        const char *key;
        // Checksums are unsigned 32-bit numbers: 4261170317 is above 2147483647 and would turn
        // negative in a signed 32-bit field.
        qint64 crc;
        const char *why;
    };
    const Case cases[] = {
        { "title", 74823581, "quoted, escaped UTF-8 string" },
        { "usn", 841265288, "integer" },
        { "score", 2180199828LL, "shortest double" },
        { "flag", 4261170317LL, "boolean" },
        { "list", 964486940, "array" },
        { "nested", 2535479446LL, "nested dictionary with null" },
        { "data", 1978599897, "data in grouped hex" },
        { "nil", 0, "nil counts as 0" },
    };
    QVariantMap attributes = sample();
    attributes.insert("nil", QVariant());
    const QVariantMap crc = recordCrcMap(attributes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(crc.value(c.key).toLongLong(), c.crc);
    }
}

TEST(RecordHash, ValuesWithoutStableTextGiveNoHash)
{
    const QVariantMap bad { { "x", QVariant::fromValue(QTimeZone::utc()) } };
    EXPECT_TRUE(recordHashText(bad).isEmpty());
    EXPECT_TRUE(recordCrcMap(bad).isEmpty());
}
