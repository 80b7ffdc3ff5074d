/*
 * Checks how QVariant values become CBOR archives and come back, through ArchiveCodec::encode and
 * decode. Tables of cases pin the round trip of the supported kinds, the exact bytes of a few
 * values and the status given for each refusal; later tests limit, cut and damage valid archives.
 * A refusal is checked from two sides: a status other than Ok, and no value or bytes in the
 * answer. The nested sample from everything() feeds the round trip, truncation and damage tests.
 */
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/ValueText.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>
#include <random>

using fnd::ArchiveCodec;
using Status = fnd::ArchiveCodec::Status;

namespace {

// The 8 signature bytes of a PNG and the head of its first chunk, not a whole picture. The length
// 16 is given because the zero bytes would otherwise end the string early.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);

// Wrapped in its own type, so the codec can tell an image from a plain QByteArray, which is
// archived as data.
QVariant png()
{
    return QVariant::fromValue(fnd::PngImage(kPng));
}

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// A value holding every kind, nested.
QVariant everything()
{
    const QDateTime when(QDate(2022, 8, 9), QTime(10, 11, 12, 13), Qt::UTC);
    // The int entry is the smallest int64, written as a subtraction since 9223372036854775808 does
    // not fit a long long literal.
    return QVariantMap {
        { "array", QVariantList { qint64(1), 2.5, QStringLiteral("s"), QVariantList(), QVariantMap() } },
        { "bool", false },
        { "data", QByteArray("\x00\xff", 2) },
        { "date", when },
        { "dict", QVariantMap { { "inner", QVariantMap { { "deeper", QVariantList { png() } } } } } },
        { "double", -0.125 },
        { "image", png() },
        { "int", qint64(-9223372036854775807LL - 1) },
        { "null", fnd::ArchivedValue::null() },
        { "point", QPointF(1, 2) },
        { "rect", QRectF(1, 2, 3, 4) },
        { "size", QSizeF(5.5, 6) },
        { "string", QStringLiteral("Grüße \"q\"") },
    };
}

TEST(ArchiveCodecTest, EveryKindRoundTrips)
{
    // One millisecond before the epoch, that is -1, which tests the sign and the millisecond at
    // once.
    const QDateTime when(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    struct Case
    {
        const char *why;
        QVariant value;
        QVariant decoded; // what decode answers (the normalised form)
    };
    const Case cases[] = {
        { "null", fnd::ArchivedValue::null(), fnd::ArchivedValue::null() },
        { "bool", true, true },
        { "int widens to int64", 7, qint64(7) },
        { "int64 max", qint64(9223372036854775807LL), qint64(9223372036854775807LL) },
        { "int64 min", qint64(-9223372036854775807LL - 1), qint64(-9223372036854775807LL - 1) },
        { "double keeps every bit", 0.1, 0.1 },
        { "integral double stays double", 2.0, 2.0 },
        { "string", QStringLiteral("ü\n"), QStringLiteral("ü\n") },
        { "empty string", QString(""), QString("") },
        { "data", QByteArray("\0a", 2), QByteArray("\0a", 2) },
        { "date before the epoch, with ms", when, when },
        { "date in another zone keeps its instant", when.toTimeZone(QTimeZone(-7200)), when },
        { "image", png(), png() },
        { "point", QPointF(-1.5, 2), QPointF(-1.5, 2) },
        { "integer point widens", QPoint(3, 4), QPointF(3, 4) },
        { "size", QSizeF(0, 1e-3), QSizeF(0, 1e-3) },
        { "rect", QRectF(1, 2, 3, 4), QRectF(1, 2, 3, 4) },
        { "string list becomes a list", QStringList { "a" }, QVariantList { QStringLiteral("a") } },
        { "hash becomes a map", QVariantHash { { "k", true } }, QVariantMap { { "k", true } } },
        { "everything nested", everything(), everything() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Starts as a failure, so Ok proves that encode writes the status.
        Status status = Status::Malformed;
        const QByteArray archive = ArchiveCodec::encode(c.value, &status);
        ASSERT_EQ(status, Status::Ok);
        const QVariant back = ArchiveCodec::decode(archive, &status);
        ASSERT_EQ(status, Status::Ok);
        // Compared apart from the value, because QVariant calls equal numbers of different types
        // equal: an int 7 would pass for a qint64 7.
        EXPECT_EQ(back.metaType(), c.decoded.metaType()) << back.metaType().name();
        EXPECT_EQ(fnd::ValueText::text(back), fnd::ValueText::text(c.decoded));
        EXPECT_EQ(back, c.decoded);
    }
}

// A round trip would not notice a change of format made in encode and decode together; fixed bytes
// do.
TEST(ArchiveCodecTest, EncodingIsFixedBytes)
{
    struct Case
    {
        const char *why;
        QVariant value;
        QByteArray bytes;
    };
    // Each archive begins with d9d9f7, CBOR's self-describe tag. In the date case 1903e8 is the
    // number 1000, as 0x03e8 is 1000.
    const Case cases[] = {
        { "map keys ascending, bool and null as simple values",
            QVariantMap { { "b", QVariantList { true, fnd::ArchivedValue::null() } }, { "a", 1 } },
            hex("d9d9f7a2616101616282f5f6") },
        { "date as tagged milliseconds", QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC),
            hex("d9d9f7da564c00011903e8") },
        { "point as tagged doubles", QPointF(1, 2),
            hex("d9d9f7da564c000382fb3ff0000000000000fb4000000000000000") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Compared as hex text, so a mismatch is readable in the failure message.
        EXPECT_EQ(ArchiveCodec::encode(c.value).toHex(), c.bytes.toHex());
    }
}

TEST(ArchiveCodecTest, EncodeRefusesValuesOutsideTheModel)
{
    QVariant deep = 1;
    // Wraps the number in 65 lists, one inside another, which is deeper than encode accepts.
    for (int i = 0; i < 65; ++i)
        deep = QVariantList { deep };
    struct Case
    {
        const char *why;
        QVariant value;
        Status status;
    };
    // The first two cases put the bad value inside a container: the whole encode is refused, not
    // just that entry. 1 << 63 is 9223372036854775808, one past the largest int64.
    const Case cases[] = {
        { "a URL has no archived kind", QVariantMap { { "u", QUrl("x") } }, Status::UnsupportedValue },
        { "an image without PNG bytes", QVariantList { QVariant::fromValue(fnd::PngImage("GIF89a")) },
            Status::UnsupportedValue },
        { "an invalid date", QDateTime(), Status::UnsupportedValue },
        { "unsigned beyond int64", quint64(1) << 63, Status::UnsupportedValue },
        { "nesting past the depth limit", deep, Status::TooDeep },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Status status = Status::Ok;
        EXPECT_TRUE(ArchiveCodec::encode(c.value, &status).isEmpty());
        EXPECT_EQ(status, c.status);
    }
}

TEST(ArchiveCodecTest, DecodeRefusesBadInputWithAClearStatus)
{
    // 0x81 opens an array of one item, so this is the number 0 inside 100 arrays.
    const QByteArray deep = hex("d9d9f7") + QByteArray(100, '\x81') + hex("00");
    struct Case
    {
        const char *why;
        QByteArray bytes;
        Status status;
    };
    // The huge declared counts and lengths are followed by at most one byte, so the answer is
    // Truncated. 3b8000000000000000 stands for -1 - 2^63, one below the smallest int64.
    const Case cases[] = {
        { "no bytes", QByteArray(), Status::Empty },
        { "plain text", "hello", Status::NotAnArchive },
        { "CBOR without the self-describe tag", hex("a0"), Status::NotAnArchive },
        { "a standard tag we do not use", hex("d9d9f7c100"), Status::UnknownTag },
        { "a second self-describe tag", hex("d9d9f7d9d9f700"), Status::UnknownTag },
        { "undefined", hex("d9d9f7f7"), Status::UnsupportedValue },
        { "an unassigned simple value", hex("d9d9f7f0"), Status::UnsupportedValue },
        { "integer key", hex("d9d9f7a10102"), Status::Malformed },
        { "duplicate key", hex("d9d9f7a2616101616102"), Status::DuplicateKey },
        { "unsigned past int64", hex("d9d9f71bffffffffffffffff"), Status::UnsupportedValue },
        { "negative past int64", hex("d9d9f73b8000000000000000"), Status::UnsupportedValue },
        { "two top-level values", hex("d9d9f70000"), Status::TrailingData },
        { "array declaring 2^32 items in a few bytes", hex("d9d9f79b000000010000000001"), Status::Truncated },
        { "map declaring 2^31 entries", hex("d9d9f7ba80000000"), Status::Truncated },
        { "byte string declaring 4 GiB", hex("d9d9f75b000000010000000041"), Status::Truncated },
        { "indefinite array without its break", hex("d9d9f79f0102"), Status::Truncated },
        { "a lone break", hex("d9d9f7ff"), Status::Malformed },
        { "invalid UTF-8 text", hex("d9d9f762fffe"), Status::Malformed },
        { "date over text", hex("d9d9f7da564c00016161"), Status::Malformed },
        { "image without PNG signature", hex("d9d9f7da564c000243010203"), Status::Malformed },
        { "point with three numbers", hex("d9d9f7da564c0003830102f3"), Status::Malformed },
        { "rect with text inside", hex("d9d9f7da564c00058401020361"), Status::Malformed },
        { "a hundred nested arrays", deep, Status::TooDeep },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Status status = Status::Ok;
        EXPECT_FALSE(ArchiveCodec::decode(c.bytes, &status).isValid());
        EXPECT_EQ(status, c.status) << ArchiveCodec::statusText(status).toStdString();
    }
}

TEST(ArchiveCodecTest, DecodeHonoursSizeAndItemLimits)
{
    const QByteArray archive = ArchiveCodec::encode(QVariantList { 1, 2, 3, 4 });
    ArchiveCodec::Limits small;
    // One byte under the archive's size, the closest limit that still refuses it.
    small.maxBytes = archive.size() - 1;
    Status status = Status::Ok;
    EXPECT_FALSE(ArchiveCodec::decode(archive, small, &status).isValid());
    EXPECT_EQ(status, Status::TooLarge) << "input past the byte limit is not parsed";

    ArchiveCodec::Limits few;
    few.maxItems = 4; // the list and three numbers
    EXPECT_FALSE(ArchiveCodec::decode(archive, few, &status).isValid());
    EXPECT_EQ(status, Status::TooLarge);
    // The list counts as an item itself, so four numbers need 5, and a limit equal to the count
    // passes.
    few.maxItems = 5;
    EXPECT_TRUE(ArchiveCodec::decode(archive, few, &status).isValid());
}

TEST(ArchiveCodecTest, EveryTruncationIsRefused)
{
    const QByteArray archive = ArchiveCodec::encode(everything());
    ASSERT_FALSE(archive.isEmpty());
    // Starts at 1, as an input of no bytes has its own status, Empty.
    for (qsizetype n = 1; n < archive.size(); ++n) {
        Status status = Status::Ok;
        const QVariant v = ArchiveCodec::decode(archive.left(n), &status);
        ASSERT_FALSE(v.isValid()) << "prefix " << n;
        // The tag takes the first 3 bytes. A shorter prefix is refused too, but which status it
        // gets is left open here.
        if (n >= 3) {
            ASSERT_EQ(status, Status::Truncated) << "prefix " << n;
        }
    }
}

TEST(ArchiveCodecTest, GarbageAndMutationsNeverCrash)
{
    std::mt19937 random(20240513); // fixed seed: the same inputs every run
    const QByteArray valid = ArchiveCodec::encode(everything());
    for (int i = 0; i < 20000; ++i) {
        QByteArray input;
        // Half of the inputs start with the valid tag, followed by 0 to 47 random bytes, so they
        // get past the tag check and reach the values.
        if (i % 2 == 0) {
            input = hex("d9d9f7");
            const int length = int(random() % 48);
            for (int k = 0; k < length; ++k)
                input.append(char(random() & 0xff));
        } else {
            input = valid;
            // Overwrites one to four bytes of a good archive. A byte may get its old value again,
            // so some inputs can still decode, which is why both outcomes are accepted below.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips)
                input[qsizetype(random() % quint32(input.size()))] = char(random() & 0xff);
        }
        Status status = Status::Ok;
        const QVariant v = ArchiveCodec::decode(input, &status);
        if (status == Status::Ok) {
            // Whatever decodes is a model value and archives again.
            Status again = Status::Malformed;
            ArchiveCodec::encode(v, &again);
            ASSERT_EQ(again, Status::Ok) << input.toHex().toStdString();
        } else {
            ASSERT_FALSE(v.isValid());
        }
    }
}

} // namespace
