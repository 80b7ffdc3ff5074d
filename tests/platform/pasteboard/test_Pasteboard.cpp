/*
 * Exercises the pasteboard in both directions: typed items become mime data and come back, and
 * mime data from elsewhere is read as items, text, pictures, files and audio. A private item list
 * travels beside the standard forms and carries the item structure; when it is absent or damaged,
 * the standard forms are read instead. Many tests put a Pasteboard straight over a local QMimeData
 * and need no clipboard. Those that use generalPasteboard() share one clipboard, so they write
 * what they need first and compare change counts only with an earlier reading.
 */
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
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
        // The unknown type has an empty list, on which first() must not be called.
        if (!c.mimes.isEmpty()) {
            // Only the preferred, first MIME type is mapped back. It settles ties too: text/html
            // leads to kFlatRTFD although kHTML is a type of its own.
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
    // The caller owns the mime data it gets, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(Pasteboard::mimeDataForItems({ item }));
    QStringList formats = mime->formats();
    // Sorted because the order of the offer is not under test, only its exact content: one form
    // for the link, two for the text and two for the rich text, plus the item list, make six.
    formats.sort();
    EXPECT_EQ(formats,
        QStringList({ "application/x-vellorance-note-link", "application/x-vellorance-pasteboard-items",
            "text/html", "text/plain", "text/plain;charset=utf-8", "text/rtf" }));
    // Only HTML was put in, so the RTF header together with the surviving word shows a conversion
    // and not the HTML bytes under another name.
    EXPECT_TRUE(mime->data("text/rtf").startsWith("{\\rtf1"));
    EXPECT_TRUE(mime->data("text/rtf").contains("bold"));

    const QList<QVariantMap> back = Pasteboard::itemsFromMimeData(mime.get());
    ASSERT_EQ(back.size(), 1);
    // The text went in as a QString and comes back as UTF-8 bytes, in which the accented letter
    // takes two, C3 AD.
    EXPECT_EQ(back[0].value(PasteboardType::kUTF8PlainText).toByteArray(), QByteArray("T\xC3\xADtulo"));
    EXPECT_EQ(
        back[0].value(PasteboardType::kNoteLink).toByteArray(), QByteArray("revuvivudivud://notecopy/ABC"));
}

TEST(Pasteboard, SeveralItemsSurviveTheClipboard)
{
    // All three items have the same type, and mime data holds one value per MIME type, so only the
    // item list can keep them apart. The last must come back as notecut/2.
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
    // A write replaces the whole content: the three links set above are gone and one string is one
    // item.
    EXPECT_EQ(board->numberOfItems(), 1);

    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(Qt::red);
    board->setImage(img);
    EXPECT_EQ(board->image().size(), QSize(4, 3));
}

TEST(Pasteboard, ForeignOrDamagedDataReadsAsOneItemFromItsMimeTypes)
{
    // Each damaged list sits beside good text and HTML, which must still be read. Parsing alone is
    // not enough for a list to count: [1, 2] is valid CBOR but holds no maps, and a map keyed by
    // the number 1 has no text to use as a type name.
    struct Case
    {
        // Empty means that no list is set at all.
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
    // Null mime data reads as no items, unlike the damaged lists above, which still give one.
    EXPECT_TRUE(Pasteboard::itemsFromMimeData(nullptr).isEmpty());
}

namespace {

// Gives empty bytes when Qt has no writer for the format, since save() then fails without writing;
// the caller has to check for that.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage smallPicture()
{
    // Not square, so that swapped sides would show in the size.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

// A 1 x 1 GIF (Qt reads GIF but cannot write it).
const QByteArray kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                          "D\x01\x00;",
    43);

// Writes every UTF-16 code unit low byte first, so U+4E2D becomes 2D 4E; with `mark` the bytes FF
// FE go in front. Characters beyond 16 bits come out as surrogate pairs, because QString already
// stores them that way.
QByteArray utf16le(const QString &text, bool mark)
{
    QByteArray bytes = mark ? QByteArray("\xff\xfe", 2) : QByteArray();
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

TEST(PasteboardTypes, ConcreteTypesConformToTheKindsReadersAskFor)
{
    // The pairs cover more than one level and both directions: kUTF8PlainText counts as kPlainText
    // and as kText, while a general kind such as kImage never passes for the concrete kPNG.
    struct Case
    {
        QString type;
        QString parent;
        bool conforms;
        const char *why;
    } const kCases[] = {
        { PasteboardType::kJPEG, PasteboardType::kImage, true, "a JPEG is a picture" },
        { PasteboardType::kGIF, PasteboardType::kImage, true, "a GIF is a picture" },
        { PasteboardType::kUTF8PlainText, PasteboardType::kText, true, "UTF-8 text is text" },
        { PasteboardType::kUTF8PlainText, PasteboardType::kPlainText, true, "and plain text" },
        { PasteboardType::kHTML, PasteboardType::kText, true, "HTML is text" },
        { PasteboardType::kMP3, PasteboardType::kAudio, true, "an MP3 is audio" },
        { PasteboardType::kFileURL, PasteboardType::kURL, true, "a file URL is a URL" },
        { PasteboardType::kPNG, PasteboardType::kText, false, "a picture is no text" },
        { PasteboardType::kURL, PasteboardType::kFileURL, false, "not every URL names a file" },
        { PasteboardType::kImage, PasteboardType::kPNG, false, "conformance goes one way" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PasteboardTypes::conformsTo(c.type, c.parent), c.conforms);
    }
    EXPECT_EQ(PasteboardTypes::pasteboardTypeFor("audio/mpeg"), PasteboardType::kMP3);
    // audio/mpeg has a concrete type of its own, whereas audio/ogg comes out as the general
    // kAudio.
    EXPECT_EQ(PasteboardTypes::pasteboardTypeFor("audio/ogg"), PasteboardType::kAudio);
}

TEST(Pasteboard, PicturesOfEveryCommonFormatDecode)
{
    const QImage picture = smallPicture();
    struct Case
    {
        const char *mime;
        QByteArray bytes;
        QSize size;
        const char *why;
    } const kCases[] = {
        { "image/png", encoded(picture, "PNG"), QSize(4, 3), "PNG" },
        { "image/jpeg", encoded(picture, "JPEG"), QSize(4, 3), "JPEG from a browser or viewer" },
        { "image/bmp", encoded(picture, "BMP"), QSize(4, 3), "BMP" },
        { "image/tiff", encoded(picture, "TIFF"), QSize(4, 3), "TIFF through the image format plugins" },
        { "image/gif", kTinyGif, QSize(1, 1), "GIF" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // A missing image plugin would leave no bytes here; stopping now keeps that apart from a
        // failure to decode.
        ASSERT_FALSE(c.bytes.isEmpty());
        QMimeData mime;
        mime.setData(c.mime, c.bytes);
        const Pasteboard board(&mime);
        // The question names the general kind, not the concrete type of the case, so the answer
        // has to go through conformance.
        EXPECT_TRUE(board.containsPasteboardTypes({ PasteboardType::kImage }));
        EXPECT_FALSE(board.containsPasteboardTypes({ PasteboardType::kText }));
        EXPECT_EQ(board.image().size(), c.size);
        EXPECT_EQ(board.images().size(), 1);
    }
}

TEST(Pasteboard, PlainTextOfAnyCharacterSetReadsAsUnicode)
{
    // The accented letter is C3 A9 in UTF-8 but the single byte E9 in Latin-1. A lone E9 at the
    // end is not valid UTF-8, which is what lets text without a named charset be told apart.
    const QString word = QString::fromUtf8("caf\xC3\xA9");
    struct Case
    {
        QStringList mimes;
        // Runs parallel to `mimes`: bytes[i] is the data set under mimes[i].
        QList<QByteArray> bytes;
        const char *why;
    } const kCases[] = {
        { { "text/plain;charset=utf-8" }, { word.toUtf8() }, "UTF-8 by name" },
        { { "text/plain" }, { word.toUtf8() }, "charset-less, valid UTF-8" },
        { { "text/plain" }, { word.toLatin1() }, "charset-less Latin-1 (X11 STRING)" },
        { { "text/plain;charset=ISO-8859-1" }, { word.toLatin1() }, "a named character set" },
        { { "UTF8_STRING" }, { word.toUtf8() }, "the X11 UTF-8 target" },
        { { "text/plain", "text/plain;charset=utf-8" }, { "wrong", word.toUtf8() },
            "UTF-8 by name wins over charset-less text" },
    };
    // The last case sets the text without a charset first and the named UTF-8 second, so the order
    // of the offer must not decide which one is read.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        QMimeData mime;
        for (int i = 0; i < c.mimes.size(); ++i)
            mime.setData(c.mimes[i], c.bytes[i]);
        const Pasteboard board(&mime);
        EXPECT_EQ(board.string(), word);
        EXPECT_TRUE(board.containsPasteboardTypes({ PasteboardType::kText }));
    }
}

TEST(Pasteboard, HtmlReadsAlikeWithOrWithoutAUtf16Mark)
{
    const QString html = QString::fromUtf8("<p>\xE4\xB8\xAD r\xC3\xA9sum\xC3\xA9</p>");
    struct Case
    {
        QByteArray bytes;
        const char *why;
    } const kCases[] = {
        { html.toUtf8(), "UTF-8 without a mark" },
        { QByteArray("\xEF\xBB\xBF") + html.toUtf8(), "UTF-8 with a mark" },
        { utf16le(html, true), "UTF-16 with a mark (as browsers offer it)" },
        { utf16le(html, false), "UTF-16 without a mark" },
        { QByteArray("<meta charset=\"iso-8859-1\"><p>r\xE9sum\xE9</p>"), "the charset the page declares" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        QMimeData mime;
        mime.setData("text/html", c.bytes);
        // The bytes that come back are UTF-8 whatever the encoding of the offer, so one decoding
        // serves all five cases.
        const QString read
            = QString::fromUtf8(Pasteboard(&mime).dataForPasteboardType(PasteboardType::kFlatRTFD));
        // Only the ending is compared, because the ISO-8859-1 page lacks the leading U+4E2D, a
        // character that set cannot hold.
        EXPECT_TRUE(read.endsWith(QString::fromUtf8("r\xC3\xA9sum\xC3\xA9</p>"))) << read.toStdString();
        // U+FEFF is what a mark becomes once decoded. It would sit at the front, where the check
        // of the ending cannot see it.
        EXPECT_FALSE(read.startsWith(QChar(0xfeff))) << "the mark is no text";
    }
}

TEST(Pasteboard, APieceOfAWebPageReadsAsAWebArchiveWithItsAddress)
{
    QMimeData mime;
    mime.setData("text/html", utf16le("<b>quoted</b>", true));
    // The address is UTF-16 without a mark, the HTML above has one; both must be decoded for the
    // plain comparisons below to hold.
    mime.setData(PasteboardTypes::kSourceUrlMime, utf16le("https://example.org/page?a=1", false));
    const QList<QVariantMap> items = Pasteboard(&mime).items();
    ASSERT_EQ(items.size(), 1);
    // The archive is a nest of maps: the item holds kWebArchive, that holds the main resource, and
    // the resource holds its data and its URL.
    const QVariantMap main
        = items[0].value(PasteboardType::kWebArchive).toMap().value(Pasteboard::kWebMainResource).toMap();
    EXPECT_EQ(main.value(Pasteboard::kWebResourceData).toByteArray(), QByteArray("<b>quoted</b>"));
    EXPECT_EQ(main.value(Pasteboard::kWebResourceURL).toString(), "https://example.org/page?a=1");

    QMimeData bare;
    bare.setData("text/html", "<b>quoted</b>");
    EXPECT_FALSE(Pasteboard(&bare).items().value(0).contains(PasteboardType::kWebArchive))
        << "HTML without an address is no archive";
}

TEST(Pasteboard, EveryUrlOfAListIsAnItemAndLocalFilesKeepTheirPathsAndSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space, semicolon and $( ) in the first name would show a path that was left
    // percent-encoded, cut short or quoted.
    const QString a = dir.filePath("a b;$(x).pdf"), b = dir.filePath("second.epub");
    for (const auto &[path, bytes] :
        { std::pair { a, QByteArray("abc") }, std::pair { b, QByteArray("12345") } }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QMimeData mime;
    // Five URLs of four kinds: two files that exist, a web address, a file on another host and a
    // local file that was never made.
    mime.setUrls({ QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl("https://example.org/x"),
        QUrl("file://otherhost/etc/passwd"), QUrl::fromLocalFile(dir.filePath("gone.pdf")) });
    const Pasteboard board(&mime);
    const QList<Pasteboard::File> files = board.files();
    EXPECT_EQ(files, (QList<Pasteboard::File> { { a, 3 }, { b, 5 }, { dir.filePath("gone.pdf"), -1 } }))
        << "paths as given; a missing file has no size; another machine's file is no local path";
    const QList<QVariantMap> items = board.items();
    // Here all five URLs count, while files() kept the three local paths, so the two lists do not
    // share indexes: gone.pdf is the third file but the fifth item.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[2].value(PasteboardType::kURL).toByteArray(), QByteArray("https://example.org/x"));
    // A file URL that names another host stays an ordinary URL, so nothing takes it for a path on
    // this machine.
    EXPECT_TRUE(items[3].contains(PasteboardType::kURL) && !items[3].contains(PasteboardType::kFileURL));
    // Item 1 is second.epub, whose five bytes were written above. A type the item lacks and an
    // index past the end both give -1 and not 0, which would be the size of an empty file.
    EXPECT_EQ(board.sizeOfItem(1, PasteboardType::kFileURL), 5);
    EXPECT_EQ(board.sizeOfItem(1, PasteboardType::kPNG), -1);
    EXPECT_EQ(board.sizeOfItem(9, PasteboardType::kFileURL), -1);

    // Written back, the files of several items travel in one uri-list.
    std::unique_ptr<QMimeData> out(Pasteboard::mimeDataForItems(items));
    EXPECT_EQ(out->urls().size(), 5);
}

TEST(Pasteboard, AudioIsAudio)
{
    QMimeData mime;
    mime.setData("audio/mpeg", QByteArray("ID3\x03", 4));
    const Pasteboard board(&mime);
    EXPECT_TRUE(board.containsPasteboardTypes({ PasteboardType::kAudio }));
    // Four bytes are no playable sound: the MIME type alone makes the item audio, and the size is
    // that of the bytes offered.
    EXPECT_EQ(board.sizeOfItem(0, PasteboardType::kMP3), 4);
    EXPECT_FALSE(board.containsPasteboardTypes({ PasteboardType::kImage, PasteboardType::kText }));
}

TEST(Pasteboard, TheChangeCountFollowsWritesAndAPasteboardOverDragDataStaysUnchanged)
{
    Pasteboard *general = Pasteboard::generalPasteboard();
    // Earlier writes in the same process have moved the count already, so only its growth can be
    // checked.
    const int before = general->changeCount();
    general->setString("one");
    EXPECT_GT(general->changeCount(), before);

    QMimeData mime;
    mime.setData("text/plain", "dragged");
    Pasteboard drag(&mime);
    // The write must neither change the dragged data nor spill over to the general pasteboard,
    // which still reads "one" below.
    drag.setString("over");
    EXPECT_EQ(drag.string(), "dragged") << "drag data is read only";
    EXPECT_EQ(general->string(), "one");
    EXPECT_EQ(drag.changeCount(), 0);
}
