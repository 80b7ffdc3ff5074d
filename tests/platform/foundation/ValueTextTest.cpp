/*
 * Pins the exact text that each supported kind of value turns into, nested arrays and dictionaries
 * included. Since the text feeds hashes, a table compares it character by character. A flag passed
 * by pointer reports whether every part of the value could be expressed, and the last test checks
 * the text form of raw bytes by itself.
 */
#include "platform/foundation/ValueText.h"
#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/PngImage.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimeZone>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

using fnd::ValueText;

namespace {

// These strings feed record hashes that other devices compare: a change here breaks sync.
TEST(ValueTextTest, GoldenForms)
{
    const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    struct Case
    {
        const char *why;
        QVariant value;
        QString text;
    };
    // Numbers print by value and not by type, so 1.0 and the integer 1 both give "1". The double
    // 9007199254740994 is 2^53 + 2 and exactly representable, so it keeps all its digits, while
    // 1e20 is shorter with an exponent. Six bytes make one group of four and a rest of two:
    // "00010203 04ff". Byte arrays with zero bytes are given a length, since the text would
    // otherwise end at the first zero. Keys sort by code: B is 0x42, a 0x61, z 0x7A and é 0xE9.
    const Case cases[] = {
        { "null", fnd::ArchivedValue::null(), "null" },
        { "invalid variant reads as null", QVariant(), "null" },
        { "bool", true, "true" },
        { "integer", -42, "-42" },
        { "int64 extreme", qint64(std::numeric_limits<qint64>::min()), "-9223372036854775808" },
        { "integral double prints as integer", 1.0, "1" },
        { "fraction in shortest exact form", 0.1, "0.1" },
        { "large exponent", 1e300, "1e+300" },
        { "small exponent", 1.5e-7, "1.5e-07" },
        { "past 2^53 in shortest exact form", 9007199254740994.0, "9007199254740994" },
        { "large integral double takes an exponent", 1e20, "1e+20" },
        { "negative zero", -0.0, "0" },
        { "not a number", std::nan(""), "nan" },
        { "minus infinity", -HUGE_VAL, "-inf" },
        { "string escapes", QStringLiteral("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")" },
        { "non-ASCII passes unchanged", QStringLiteral("Grüße"), QStringLiteral("\"Grüße\"") },
        { "data in groups of four bytes", QByteArray("\x00\x01\x02\x03\x04\xff", 6), "<00010203 04ff>" },
        { "empty data", QByteArray(""), "<>" },
        { "date in UTC with milliseconds", utc, "2024-01-02T03:04:05.678Z" },
        { "date in another zone prints its UTC instant", utc.toTimeZone(QTimeZone(3600 * 5)),
            "2024-01-02T03:04:05.678Z" },
        { "image as its PNG bytes", QVariant::fromValue(fnd::PngImage(QByteArray("\x89PNG\r\n\x1a\n", 8))),
            "image<89504e47 0d0a1a0a>" },
        { "point", QPointF(1.5, -2), "point{1.5, -2}" },
        { "integer point reads as point", QPoint(1, 2), "point{1, 2}" },
        { "size", QSizeF(3, 4), "size{3, 4}" },
        { "rect", QRectF(1, 2, 3, 4.25), "rect{{1, 2}, {3, 4.25}}" },
        { "array", QVariantList { 1, QStringLiteral("x"), QVariantList() }, R"((1, "x", ()))" },
        { "string list as array", QStringList { "a", "b" }, R"(("a", "b"))" },
        { "dictionary with sorted keys", QVariantMap { { "b", 1 }, { "a", QVariantMap { { "c", true } } } },
            R"({"a" = {"c" = true;}; "b" = 1;})" },
        { "keys sort by UTF-16 code units",
            QVariantMap { { "a", 1 }, { "B", 2 }, { QStringLiteral("é"), 3 }, { "z", 4 } },
            QStringLiteral("{\"B\" = 2; \"a\" = 1; \"z\" = 4; \"é\" = 3;}") },
        { "hash sorts like a map", QVariantHash { { "y", 1 }, { "x", 2 } }, R"({"x" = 2; "y" = 1;})" },
        { "empty dictionary", QVariantMap(), "{}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Starts as false, so the check below passes only if text() really sets it; the test for
        // unsupported values starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(ValueText::text(c.value, &ok), c.text);
        EXPECT_TRUE(ok);
    }
}

TEST(ValueTextTest, UnsupportedValuesAreMarkedAndReported)
{
    bool ok = true;
    // The unsupported element sits inside an array: its neighbour is still printed, a marker with
    // the type name takes its place, and the flag turns false for the whole value.
    EXPECT_EQ(ValueText::text(QVariantList { 1, QUrl("x") }, &ok), "(1, <unsupported:QUrl>)");
    EXPECT_FALSE(ok);
}

TEST(ValueTextTest, DigestFormMatchesRecordHashText)
{
    const QByteArray digest = QByteArray::fromHex("d41d8cd98f00b204e9800998ecf8427e");
    // Sixteen bytes give four full groups, with no space after the last, in the same form that
    // text() uses for data.
    EXPECT_EQ(ValueText::dataText(digest), "<d41d8cd9 8f00b204 e9800998 ecf8427e>");
}

} // namespace
