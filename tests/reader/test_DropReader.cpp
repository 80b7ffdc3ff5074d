/*
 * Feeds dropped content to DropReader::read and checks the items that come back: web pages with
 * pictures, files, note links, rich text and input that cannot be used. A drop made by hand has
 * its pasteboard items in the first list and its fallback strings in the third; web pages come
 * through webDrop() and dropOfMime(). For a page, the tests follow its pictures from the dropped
 * tag to the en-media tag in the stored HTML, then by hash to the bytes that tool() gives back.
 * Two tests skip read() and call the tag matcher and the plain-text conversion directly.
 */
#include "model/ModelTestSupport.h"
#include "reader/DropFixture.h"

#include "base/MD5Additions.h"
#include "model/CvModelTool.h"
#include "reader/DropHtmlPictures.h"
#include "reader/DropReader.h"

#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <sys/resource.h>

using vltest::dataUrlOf;
using vltest::pngOf;
using Kind = DropReader::Item::Kind;

namespace {

// Rests on the store fixture because read() saves a page's pictures as media, which the tests
// fetch again by hash.
class DropReaderTest : public modeltest::StoreTest
{
protected:
    // The local QFile closes on return, so the bytes are written out before the path is used. A
    // failed open is an EXPECT because gtest's ASSERT macros cannot stand in a function that
    // returns a value.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QString::fromStdString(vltest::makeTempDir("drop")) + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A pasteboard item is a map from type to value; the file's URL goes in percent-encoded as
    // bytes.
    static QVariantMap fileItem(const QString &path)
    {
        return { { ui::PasteboardType::kFileURL, QUrl::fromLocalFile(path).toEncoded() } };
    }
    static int count(const QString &text, const QString &what) { return int(text.count(what)); }
};

TEST_F(DropReaderTest, APageWithTwoDataPicturesBecomesOneRichItemWithBothStoredAndTheRemoteOneGone)
{
    const QByteArray red = pngOf(qRgb(255, 0, 0)), blue = pngOf(qRgb(0, 0, 255));
    // The two data pictures are written differently, one as a lower-case tag with double quotes,
    // the other as IMG with single quotes and an unquoted width, and both have to be found. The
    // remote address is a loopback one, so even an attempted fetch would stay on this machine.
    const QString html = QStringLiteral("<p>Before <img alt=\"r\" src=\"%1\"> middle <IMG src='%2' width=6>"
                                        " <img src=\"http://127.0.0.1:9/remote.png\"> after</p>")
                             .arg(dataUrlOf(red), dataUrlOf(blue));
    const DropReader::Result result = DropReader::read(vltest::webDrop(html));

    ASSERT_EQ(result.items.size(), 1);
    EXPECT_TRUE(result.archiveDropped);
    const DropReader::Item &item = result.items.first();
    ASSERT_EQ(item.kind, Kind::Rich);
    const QString stored = item.rich.value("html").toString();
    EXPECT_EQ(count(stored, "<en-media"), 2) << stored.toStdString();
    EXPECT_FALSE(stored.contains("<img")) << "no picture is left to load";
    EXPECT_FALSE(stored.contains("127.0.0.1"));
    EXPECT_FALSE(stored.contains("data:"));
    EXPECT_TRUE(stored.contains("alt=\"r\"")) << "the tag's other attributes stay";
    EXPECT_TRUE(item.rich.value("text").toString().contains("Before")) << item.text().toStdString();

    const QVariantList medialst = item.rich.value("medialst").toList();
    ASSERT_EQ(medialst.size(), 2);
    QStringList hashes;
    for (const QVariant &entry : medialst) {
        const QString hash = entry.toMap().value("hash").toString();
        EXPECT_EQ(entry.toMap().value("type"), "image/png");
        const QByteArray media = tool()->getMediaFromHash(hash);
        ASSERT_FALSE(media.isEmpty()) << "stored as media";
        EXPECT_EQ(DataMD5Hex(media), hash) << "named by the MD5 of the stored PNG";
        EXPECT_TRUE(media.startsWith("\x89PNG"));
        hashes << hash;
    }
    // Each picture's tag names its own picture: red first, blue second.
    EXPECT_LT(stored.indexOf(hashes[0]), stored.indexOf(hashes[1]));
    EXPECT_EQ(QImage::fromData(tool()->getMediaFromHash(hashes[1])).pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(DropReaderTest, PicturesDroppedBesideAPageBecomeTheMediaOfTheTagsThatNameThem)
{
    // The space makes the match depend on decoding: the tag says pic%201.png, the file is called
    // pic 1.png.
    const QString named = writeFile("pic 1.png", pngOf(qRgb(255, 0, 0)));
    // Made empty, then stretched to one byte over the limit in a block of its own, so the file is
    // closed again before the drop is read.
    const QString oversized = writeFile("huge.png", {});
    {
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(DropReader::kMaxPictureFileBytes + 1)) << "a sparse file";
    }
    const QString remote = QStringLiteral("<img src=\"http://127.0.0.1:9/other.png\">");
    struct Case
    {
        const char *why;
        QString html;
        QList<QUrl> urls;
        QImage data;
        QRgb stored; // the colour of the one picture kept; 0: none kept
    };
    // The last path component of a dropped address ties a picture to its tag. In the second row
    // drawn.png does so for image data that has no local file; the other rows have a file and a
    // null image.
    const Case cases[] = {
        { "a picture file named by the tag's src",
            "<p>See <img alt=\"f\" src=\"images/pic%201.png\"> " + remote + "</p>",
            { QUrl::fromLocalFile(named) }, {}, qRgb(255, 0, 0) },
        { "picture data named by the address dragged with it",
            "<p>See <img src=\"https://x.org/a/drawn.png\"></p>", { QUrl("https://x.org/a/drawn.png") },
            QImage::fromData(pngOf(qRgb(0, 0, 255))), qRgb(0, 0, 255) },
        { "a file too big to be a picture is never read", "<p>See <img src=\"huge.png\"></p>",
            { QUrl::fromLocalFile(oversized) }, {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QMimeData mime;
        mime.setHtml(c.html);
        mime.setText(QStringLiteral("page text"));
        mime.setData(ui::PasteboardTypes::kSourceUrlMime, QByteArrayLiteral("https://x.org/page.html"));
        mime.setUrls(c.urls);
        if (!c.data.isNull())
            mime.setImageData(c.data);
        const DropReader::Result result = DropReader::read(vltest::dropOfMime(mime));
        ASSERT_EQ(result.items.size(), 1) << "the pictures belong to the page, not beside it";
        const DropReader::Item &item = result.items.first();
        // qRgb() sets alpha to 255, so even black would be 0xff000000 and 0 is free to mean that
        // no picture is kept.
        if (!c.stored) {
            EXPECT_EQ(item.kind, Kind::String);
            EXPECT_EQ(item.string, "page text") << "no picture: the drop's text stands in";
            continue;
        }
        ASSERT_EQ(item.kind, Kind::Rich);
        EXPECT_TRUE(result.archiveDropped);
        const QString stored = item.rich.value("html").toString();
        EXPECT_EQ(count(stored, "<en-media"), 1) << stored.toStdString();
        EXPECT_FALSE(stored.contains("<img")) << "the remote tag is gone, nothing is fetched";
        const QVariantList medialst = item.rich.value("medialst").toList();
        ASSERT_EQ(medialst.size(), 1);
        const QString hash = medialst.first().toMap().value("hash").toString();
        EXPECT_TRUE(stored.contains(hash));
        const QByteArray media = tool()->getMediaFromHash(hash);
        EXPECT_EQ(DataMD5Hex(media), hash) << "named by the MD5 of the stored PNG";
        EXPECT_TRUE(media.startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(media).pixel(0, 0), c.stored);
    }
}

TEST_F(DropReaderTest, TagsMatchTheirOwnDataPictureOrTheLastPathComponentOfOtherAddresses)
{
    struct Case
    {
        const char *why;
        QString src, srcset, url;
        bool matches;
    };
    const QString red = dataUrlOf(pngOf(qRgb(255, 0, 0))), blue = dataUrlOf(pngOf(qRgb(0, 0, 255)));
    const Case cases[] = {
        { "a data: picture names its own tag", red, "", red, true },
        { "a data: picture is no other tag's, though both begin with data:image", blue, "", red, false },
        { "a resource by the file name in src", "images/a%20b.png", "", "https://x.org/p/a b.png", true },
        { "src wins over srcset", "other.png", "a.png 2x", "https://x.org/a.png", false },
        { "srcset when there is no src", "", "a.png 2x", "https://x.org/a.png", true },
        { "an address without a path names nothing", "x.png", "", "https://x.org/", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DropHtmlPictures::tagMatches(c.src, c.srcset, c.url), c.matches);
    }
}

TEST_F(DropReaderTest, DroppedHtmlIsStoredCleanedOfWhatRunsAndStillParses)
{
    // The data picture is needed: a page with no picture to keep falls back to the drop's text,
    // and there would be no stored HTML to look at.
    const QString html
        = QStringLiteral("<div onclick=\"steal()\"><script>steal()</script>"
                         "<a href=\"javascript:steal()\">go</a><iframe src=\"https://x.org\"></iframe>"
                         "<img src=\"%1\"><p>kept</p></div>")
              .arg(dataUrlOf(pngOf(qRgb(0, 255, 0))));
    const DropReader::Result result = DropReader::read(vltest::webDrop(html));
    ASSERT_EQ(result.items.size(), 1);
    const QString stored = result.items.first().rich.value("html").toString();
    // The word steal sits in the handler, the script body and the link, so its absence shows that
    // the code went along with its tag or attribute. Case is ignored because HTML names may be
    // written either way.
    for (const char *gone : { "<script", "steal", "onclick", "javascript:", "<iframe" })
        EXPECT_FALSE(stored.contains(QLatin1String(gone), Qt::CaseInsensitive))
            << gone << " in " << stored.toStdString();
    EXPECT_TRUE(stored.contains("kept"));
    EXPECT_EQ(count(stored, "<en-media"), 1);

    const QString path = writeFile("stored.html", stored.toUtf8());
    QProcess lint;
    lint.start("xmllint", { "--html", "--noout", path });
    // waitForFinished() returns false both when the program could not start and when the ten
    // seconds run out.
    if (!lint.waitForFinished(10000))
        FAIL() << "xmllint is not available (Debian package libxml2-utils)";
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(DropReaderTest, FilesAreSizedBeforeTheyAreReadAndReadOnlyWhenTheyCanBeKept)
{
    const QString picture = writeFile("p.png", pngOf(qRgb(1, 2, 3)));
    const QString text = writeFile("t.txt", QByteArray("hello from a file"));
    const QString big = writeFile("big.txt", QByteArray(DropReader::kMaxStringFileBytes + 1, 'a'));
    // The length is given because the data holds a zero byte, where a constructor that measures
    // the string would stop.
    const QString binary = writeFile("b.bin", QByteArray("\xff\xfe\x00\x01", 4));
    const QString missing = writeFile("gone.txt", "x");
    QFile::remove(missing);

    DropReader::Result r = DropReader::read({ { fileItem(picture), fileItem(text) }, {}, {} });
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0].kind, Kind::Picture);
    EXPECT_EQ(r.items[0].picture.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(r.items[1].string, "hello from a file");

    // Nothing a rule keeps: the drop's strings stand in.
    r = DropReader::read({ { fileItem(big), fileItem(binary), fileItem(missing) }, {}, { "fallback" } });
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].string, "fallback");

    // A sparse file of 8 GiB: its size alone turns it away, nothing of it is read.
    const QString sparse = writeFile("sparse.png", {});
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (!file.resize(qint64(8) << 30))
            FAIL() << "the temporary folder takes no sparse file";
    }
    // ru_maxrss is the peak of the whole process and does not go down, so the difference shows how
    // far the read raised it. The bound is 16 * 1024 KiB, or 16 MiB, against a file of 8 GiB.
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    r = DropReader::read({ { fileItem(sparse) }, {}, {} });
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "resident memory stays flat (KiB)";
}

TEST_F(DropReaderTest, NoteLinksRichTextAndBadInputFollowTheirRules)
{
    // A note link sets two marks, linkDropped on the result and noteLink on its item, while the
    // link itself stays the item's string.
    DropReader::Result r = DropReader::read(
        { { QVariantMap { { ui::PasteboardType::kNoteLink, QByteArray("revuvivudivud://notecut/N1") } } }, {},
            {} });
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_TRUE(r.linkDropped);
    EXPECT_TRUE(r.items[0].noteLink);
    EXPECT_EQ(r.items[0].string, "revuvivudivud://notecut/N1");

    // Its own words differ from the fallback string "plain", so the result tells which of the two
    // was taken.
    const QByteArray uniform = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 all one style\\par}";
    const QByteArray mixed
        = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 plain {\\b bold} plain\\par}";
    struct Case
    {
        const char *why;
        QVariantMap item;
        Kind kind;
        QString text;
    };
    const Case cases[] = {
        { "uniform rich text gives the plain string", { { ui::PasteboardType::kRTF, uniform } }, Kind::String,
            "plain" },
        { "rich text of two runs is a rich item", { { ui::PasteboardType::kRTF, mixed } }, Kind::Rich,
            "plain bold plain" },
        { "unparsable rich text gives the plain string",
            { { ui::PasteboardType::kRTF, QByteArray("{\\rtf1{{{") } }, Kind::String, "plain" },
        { "not rich text at all", { { ui::PasteboardType::kRTF, QByteArray("\x01\x02") } }, Kind::String,
            "plain" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The string "plain" goes along with the rich text: a case that gives no rich item shows
        // it, while the mixed one shows its own three words. Texts are trimmed below because \par
        // can leave a line break at the end.
        r = DropReader::read({ { c.item }, {}, { "plain" } });
        ASSERT_EQ(r.items.size(), 1);
        EXPECT_EQ(r.items[0].kind, c.kind);
        EXPECT_EQ(r.items[0].text().trimmed(), c.text);
        if (c.kind == Kind::Rich) {
            EXPECT_TRUE(r.items[0].rich.value("rtf").toByteArray().startsWith("{\\rtf"));
            EXPECT_TRUE(r.items[0].rich.value("html").toString().contains("bold"));
        }
    }

    // Broken HTML, undecodable pictures and a picture type without a picture fall back too.
    const QString broken
        = QStringLiteral("<p><b>open <img src=\"data:image/png;base64,!!!!\"><img src=\"%1\"")
              .arg(QStringLiteral("data:image/png;base64,")
                  + QString::fromLatin1(QByteArray("nope").toBase64()));
    // The two pictures fail at different steps: !!!! is not base64, while the second decodes to
    // the four bytes "nope", which are no image. archiveDropped stays false although the drop
    // carried HTML, since no page item came of it.
    r = DropReader::read(vltest::webDrop(broken, "the text"));
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].string, "the text");
    EXPECT_FALSE(r.archiveDropped);
    r = DropReader::read(
        { { QVariantMap { { ui::PasteboardType::kPNG, QByteArray("not a png") } } }, {}, { "s" } });
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].string, "s");
}

// Needs no store, so it is a plain TEST. The result is trimmed, so breaks at either end are not
// judged, just those inside: the list case gives x, an empty line, then the entry.
TEST(DropReaderText, PlainTextOfHtmlKeepsBreaksOfParagraphsAndLists)
{
    struct Case
    {
        const char *why;
        QString html, text;
    };
    const Case cases[] = {
        { "a self-closed break", "a<br/>b", "a\nb" },
        { "self-closed paragraphs", "a<p/>b", "a\nb" },
        { "a list starts after a line of its own", "x<ul><li>one</li></ul>", "x\n\none" },
        { "entities decode", "a &amp; b", "a & b" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DropReader::processPlainText(c.html).trimmed(), c.text);
    }
}

} // namespace
