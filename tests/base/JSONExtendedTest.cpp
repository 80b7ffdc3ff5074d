/*
 * Checks the conversion of variant trees to JSON and back when they hold values JSON has no type
 * for, such as rectangles, points, sizes and raw bytes. Such a value becomes a small dictionary
 * with the type tag _jsonvalueType, and decoding turns a recognised tag back into the value. The
 * tests look at the encoded form first, then at a full round trip through bytes, and last at input
 * that cannot be restored or parsed.
 */
#include "base/JSONExtended.h"

#include "support/QtPrinters.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QRectF>

#include <gtest/gtest.h>

TEST(JSONExtended, EncodesEachKindWithItsExactKeys)
{
    struct Case
    {
        QVariant value;
        // The whole map is compared, so an extra key fails as well as a missing one.
        QVariantMap encoded;
        const char *why;
    };
    // The byte array has an explicit length because its first byte is zero and would otherwise end
    // the literal. The bytes 00 ff 10 regroup into the 6-bit values 0, 15, 60 and 16, which Base64
    // writes as AP8Q.
    const Case cases[] = {
        { QRectF(1, 2, 3, 4),
            { { "_jsonvalueType", "CGRect" }, { "x", 1.0 }, { "y", 2.0 }, { "w", 3.0 }, { "h", 4.0 } },
            "rectangle tested before its point and size parts" },
        { QRect(1, 2, 3, 4),
            { { "_jsonvalueType", "CGRect" }, { "x", 1.0 }, { "y", 2.0 }, { "w", 3.0 }, { "h", 4.0 } },
            "integer rectangle is a rectangle too" },
        { QSizeF(5.5, 6), { { "_jsonvalueType", "CGSize" }, { "w", 5.5 }, { "h", 6.0 } }, "size" },
        { QPointF(-7, 8.25), { { "_jsonvalueType", "CGPoint" }, { "x", -7.0 }, { "y", 8.25 } }, "point" },
        { QByteArray(""), { { "_jsonvalueType", "NSData" }, { "base64", "" } },
            "empty data keeps two entries" },
        { QByteArray("\x00\xff\x10", 3), { { "_jsonvalueType", "NSData" }, { "base64", "AP8Q" } },
            "binary bytes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The value is wrapped under the key v because the function takes a dictionary; the
        // encoded form is then read from the same key.
        const QVariantMap out = JSONExtended::transDictionaryToJSONCompatible({ { "v", c.value } });
        EXPECT_EQ(out.value("v").toMap(), c.encoded);
    }
}

TEST(JSONExtended, DropsOtherGeometryStructures)
{
    // QLineF stands for a structure without a tag of its own. It is left out without an error, and
    // its neighbours survive.
    const QVariantMap d
        = JSONExtended::transDictionaryToJSONCompatible({ { "range", QLineF(0, 0, 1, 1) }, { "keep", 1 } });
    EXPECT_EQ(d.keys(), QStringList { "keep" }) << "the key of an unknown structure is dropped";
    // Later elements move up: x goes from index 2 to 1, so positions in the source array do not
    // hold after encoding.
    const QVariantList a = JSONExtended::transArrayToJSONCompatible({ 1, QLineF(0, 0, 1, 1), "x" });
    EXPECT_EQ(a, (QVariantList { 1, "x" })) << "the array becomes shorter";
}

TEST(JSONExtended, RoundTripsNestedTreesThroughJSON)
{
    // Tagged values sit at several depths, down to a point in a list in a map in a list, so
    // encoding and decoding both have to recurse.
    const QVariantMap tree {
        { "n", 42 },
        { "flag", true },
        { "real", 0.1 },
        { "s", "text" },
        { "null", QVariant::fromValue(nullptr) },
        { "list",
            QVariantList {
                QVariantMap { { "r", QRectF(1.5, 2, 3, 4) }, { "inner", QVariantList { QPointF(1, 2) } } },
                QByteArray("abc"), QSizeF(9, 10) } },
    };
    // The hash goes into a copy and is checked at the encoding step alone; the tree sent through
    // JSON stays without it.
    QVariantMap withHash = tree;
    withHash.insert("hash", QVariantHash { { "p", QPointF(5, 6) } });
    const QVariantMap encodedHash
        = JSONExtended::transDictionaryToJSONCompatible(withHash).value("hash").toMap();
    EXPECT_EQ(encodedHash.value("p").toMap().value("_jsonvalueType").toString(), "CGPoint")
        << "a hash map is encoded like a map";
    const QByteArray json = JSONExtended::jsonData(tree);
    EXPECT_FALSE(json.contains('\n')) << "compact";
    const auto back = JSONExtended::dictionaryFromJSONData(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("n").toInt(), 42);
    // The type is checked, not just the value, because a number or a string could also convert to
    // true.
    EXPECT_EQ(back->value("flag").metaType().id(), QMetaType::Bool);
    EXPECT_EQ(back->value("real").toDouble(), 0.1);
    EXPECT_EQ(back->value("s").toString(), "text");
    // A null entry must keep its key; value() alone could not tell it from a missing one.
    EXPECT_TRUE(back->contains("null"));
    const QVariantList list = back->value("list").toList();
    // Guards the indexing below, which would run past the end if an element had been dropped.
    ASSERT_EQ(list.size(), 3);
    const QVariantMap inner = list[0].toMap();
    // value<QRectF>() returns an empty rectangle when the variant holds something else, so an
    // undecoded map would fail here.
    EXPECT_EQ(inner.value("r").value<QRectF>(), QRectF(1.5, 2, 3, 4));
    EXPECT_EQ(inner.value("inner").toList().value(0).value<QPointF>(), QPointF(1, 2));
    EXPECT_EQ(list[1].toByteArray(), QByteArray("abc"));
    EXPECT_EQ(list[2].value<QSizeF>(), QSizeF(9, 10));

    const auto arr
        = JSONExtended::arrayFromJSONData(JSONExtended::jsonData(QVariantList { QByteArray(""), 3 }));
    ASSERT_TRUE(arr);
    ASSERT_EQ(arr->size(), 2);
    // The type check is needed because toByteArray() is also empty for a variant that holds no
    // bytes, which would satisfy the next check.
    EXPECT_EQ(arr->at(0).metaType().id(), QMetaType::QByteArray);
    EXPECT_TRUE(arr->at(0).toByteArray().isEmpty());
}

TEST(JSONExtended, RestoreLeavesForeignDictionariesAlone)
{
    struct Case
    {
        QVariantMap in;
        // A QVariant, since the outcome is either the restored value or the unchanged dictionary.
        QVariant out;
        const char *why;
    };
    // The tag must match exactly. A known tag with a missing coordinate is still restored, but
    // bytes that cannot be decoded leave the dictionary as it was, so the stored text is not lost.
    const Case cases[] = {
        { { { "_jsonvalueType", "cgrect" }, { "x", 1 } },
            QVariantMap { { "_jsonvalueType", "cgrect" }, { "x", 1 } },
            "other letter case is an ordinary dictionary" },
        { { { "_jsonvalueType", "CGLine" } }, QVariantMap { { "_jsonvalueType", "CGLine" } },
            "unknown tag kept" },
        { { { "_jsonvalueType", "CGPoint" }, { "x", 3 } }, QPointF(3, 0), "missing coordinate reads as 0" },
        { { { "_jsonvalueType", "NSData" }, { "base64", "@@not base64" } },
            QVariantMap { { "_jsonvalueType", "NSData" }, { "base64", "@@not base64" } },
            "bad Base64 keeps the entry instead of losing it" },
        { { { "_jsonvalueType", "NSData" } }, QVariantMap { { "_jsonvalueType", "NSData" } },
            "missing Base64 kept" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(JSONExtended::untransDictionaryFromJSONCompatible({ { "v", c.in } }).value("v"), c.out);
    }
}

TEST(JSONExtended, NullAndInvalidData)
{
    // A null byte array gives no result at all, while present but unusable data gives an empty
    // container, as the cases below show. Callers can tell the two apart.
    EXPECT_FALSE(JSONExtended::dictionaryFromJSONData(QByteArray()));
    EXPECT_FALSE(JSONExtended::arrayFromJSONData(QByteArray()));
    struct Case
    {
        QByteArray data;
        const char *why;
    };
    // An empty literal makes a QByteArray that is empty but not null, so it belongs here and not
    // with the null checks above.
    const Case cases[] = {
        { "{not json", "invalid JSON" },
        { "", "empty data" },
        { "[1,2]", "array where a dictionary is wanted" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto d = JSONExtended::dictionaryFromJSONData(c.data);
        // Dereferencing an empty optional is undefined, so its presence is asserted before its
        // content is read.
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isEmpty());
    }
    // Valid JSON with the wrong top-level type is treated like broken JSON: an empty list, not a
    // missing one.
    const auto a = JSONExtended::arrayFromJSONData("{\"a\":1}");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEmpty()) << "object where an array is wanted";
    const auto bad = JSONExtended::arrayFromJSONData("nonsense");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->isEmpty());
}
