#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "support/QtPrinters.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

TEST(PasteboardTypes, MapsEveryKnownTypeBothWays)
{
    struct Case
    {
        QString type;
        QStringList mimes;
        const char *why;
    } const kCases[] = {
        { PasteboardType::kNoteLink, { "application/x-vellorance-note-link" }, "private note link" },
        { PasteboardType::kUTF8PlainText, { "text/plain;charset=utf-8", "text/plain" }, "plain text" },
        { PasteboardType::kFlatRTFD, { "text/html", "text/rtf" }, "flat rich text as HTML and RTF" },
        { PasteboardType::kPNG, { "image/png" }, "picture" },
        { PasteboardType::kFileURL, { "text/uri-list" }, "file URLs" },
        { "com.example.unknown", {}, "unknown type has no MIME type" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PasteboardTypes::mimeTypesFor(c.type), c.mimes);
        if (!c.mimes.isEmpty()) {
            EXPECT_EQ(PasteboardTypes::pasteboardTypeFor(c.mimes.first()), c.type);
        }
    }
}

TEST(Pasteboard, CopyItemOffersExactlyTheMimeTypesOfItsTypes)
{
    const QVariantMap item {
        { PasteboardType::kNoteLink, QByteArray("revuvivudivud://notecopy/ABC") },
        { PasteboardType::kUTF8PlainText, QString::fromUtf8("T\xC3\xADtulo") },
        { PasteboardType::kFlatRTFD,
            QByteArray("<div><b>bold</b> <img src='http://example.invalid/x.png'></div>") },
    };
    std::unique_ptr<QMimeData> mime(Pasteboard::mimeDataForItems({ item }));
    QStringList formats = mime->formats();
    formats.sort();
    EXPECT_EQ(formats,
        QStringList({ "application/x-vellorance-note-link", "application/x-vellorance-pasteboard-items",
            "text/html", "text/plain", "text/plain;charset=utf-8", "text/rtf" }));
    EXPECT_TRUE(mime->data("text/rtf").startsWith("{\\rtf1"));
    EXPECT_TRUE(mime->data("text/rtf").contains("bold"));

    const QList<QVariantMap> back = Pasteboard::itemsFromMimeData(mime.get());
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].value(PasteboardType::kUTF8PlainText).toByteArray(), QByteArray("T\xC3\xADtulo"));
    EXPECT_EQ(
        back[0].value(PasteboardType::kNoteLink).toByteArray(), QByteArray("revuvivudivud://notecopy/ABC"));
}

TEST(Pasteboard, SeveralItemsSurviveTheClipboard)
{
    QList<QVariantMap> items;
    for (int i = 0; i < 3; ++i)
        items.append({ { PasteboardType::kNoteLink,
            QByteArray("revuvivudivud://notecut/") + QByteArray::number(i) } });
    Pasteboard *board = Pasteboard::generalPasteboard();
    board->setItems(items);
    const QList<QVariantMap> back = board->items();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(
        back[2].value(PasteboardType::kNoteLink).toByteArray(), QByteArray("revuvivudivud://notecut/2"));
    EXPECT_TRUE(board->containsPasteboardTypes({ PasteboardType::kNoteLink }));
    EXPECT_FALSE(board->containsPasteboardTypes({ PasteboardType::kPNG }));

    board->setString(QString::fromUtf8("\xE4\xB8\xAD text"));
    EXPECT_EQ(board->string(), QString::fromUtf8("\xE4\xB8\xAD text"));
    EXPECT_EQ(board->numberOfItems(), 1);

    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    board->setImage(img);
    EXPECT_EQ(board->image().size(), QSize(4, 3));
}

TEST(Pasteboard, ForeignOrDamagedDataReadsAsOneItemFromItsMimeTypes)
{
    struct Case
    {
        QByteArray list;
        const char *why;
    } const kCases[] = {
        { QByteArray(), "no list from another application" },
        { QByteArray("\xff\x00garbage", 9), "not CBOR" },
        { QCborValue(QCborArray { 1, 2 }).toCbor(), "a list of numbers, not maps" },
        { QCborValue(QCborArray { QCborMap { { 1, QByteArray("x") } } }).toCbor(), "a key that is not text" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        QMimeData mime;
        if (!c.list.isEmpty())
            mime.setData(PasteboardTypes::kItemListMime, c.list);
        mime.setData("text/plain", "hello");
        mime.setData("text/html", "<p>hello</p>");
        const QList<QVariantMap> items = Pasteboard::itemsFromMimeData(&mime);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].value(PasteboardType::kUTF8PlainText).toByteArray(), QByteArray("hello"));
        EXPECT_EQ(items[0].value(PasteboardType::kFlatRTFD).toByteArray(), QByteArray("<p>hello</p>"));
    }
    EXPECT_TRUE(Pasteboard::itemsFromMimeData(nullptr).isEmpty());
}
