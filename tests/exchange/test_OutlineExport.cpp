// The OmniOutliner export read back: a document folder whose "contents.xml" is gzip of well-formed
// XML, items with two column values or four when the note has a place in a book, page texts for
// PDF and EPUB places, hashtags, attachments stored once with a cell per use, and children lists
// that stay empty when every child is hidden.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/ExportIds.h"
#include "exchange/OutlineExportOperation.h"
#include "model/CvBookNote.h"

#include <QRegularExpression>

namespace {

using namespace exporttest;

class OutlineExport : public ExportTest
{
protected:
    // Runs the export and saves the document into Downloads; answers "contents.xml" unpacked.
    QString exportAndRead()
    {
        auto operation = std::make_shared<OutlineExportOperation>(kTopic, QVariantMap());
        run(operation);
        // ASSERT cannot be used in a function that returns a value, so the check is made twice:
        // once to report, once to leave before `requests().last()` is read.
        EXPECT_TRUE(panel.isOpen());
        if (!panel.isOpen())
            return {};
        EXPECT_EQ(panel.requests().last().fileType, QStringLiteral("oo3"));
        QDir().mkpath(downloads());
        document = downloads() + QLatin1Char('/') + panel.requests().last().fileName + QStringLiteral(".oo3");
        // 255 bytes is the usual limit for a file name, and it counts bytes, not characters: the
        // 300 characters of the second test's title take three bytes each in UTF-8, 900 in all, so
        // the suggested name has to be cut.
        EXPECT_LE(QFileInfo(document).fileName().toUtf8().size(), 255);
        // Plays the user's choice in the save panel; the document is written in answer to it, so
        // it can be read only from here on.
        panel.complete(document);
        const QString contents = document + QStringLiteral("/contents.xml");
        const vltest::ToolRun test = outside(QStringLiteral("gzip"), { QStringLiteral("-t"), contents });
        EXPECT_TRUE(test.ok()) << test.err.toStdString();
        // The path travels as "$1" and is never part of the script, so characters from a title
        // cannot change the command. The text is printed only if xmllint accepted it; malformed
        // XML therefore gives an empty result.
        const vltest::ToolRun unzipped = outside(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("zcat \"$1\" | xmllint --noout - && zcat \"$1\""),
                QStringLiteral("sh"), contents });
        EXPECT_TRUE(unzipped.ok()) << unzipped.err.toStdString();
        return unzipped.out;
    }
    // The `values` element of the item with the short id of `id`.
    static QString item(const QString &xml, const QString &shortId)
    {
        // The text runs from the item's tag to the first "</values>", so counting "<text>" in it
        // covers the item's own columns and not those of items further on. An unknown id gives an
        // empty string.
        const qsizetype at = xml.indexOf(QStringLiteral("<item id=\"") + shortId);
        if (at < 0)
            return {};
        const qsizetype end = xml.indexOf(QStringLiteral("</values>"), at);
        return xml.mid(at, end - at);
    }
    // Set by exportAndRead; the tests look into this folder for the files beside "contents.xml".
    QString document;
};

} // namespace

TEST_F(OutlineExport, ItemsCarryTheirColumnsPagesTagsAttachmentsAndChildren)
{
    const QByteArray png = vltest::solidPng(QSize(30, 20), Qt::red);
    // The first note uses this one picture twice, as its highlight and as a paint note, hence one
    // attachment but two cells below.
    const QString p = addMedia(png);
    insert(entity::kBookConfig, { { attr::kMd5, kBook }, { attr::kTitle, "The Book" } });
    addTopic(
        QStringLiteral("Outline Book"), uuid(1) + QLatin1Char('|') + uuid(2) + QLatin1Char('|') + uuid(3));
    // Page 12 with the position "10.5,20" gives the plain page text "12". The next note has the
    // same page but the position "/4/2/[3]|5|0.05", and its page text becomes "12:05".
    addNote(uuid(1),
        { { attr::kNotetitle, "On page twelve" }, { attr::kStartpage, 12 }, { attr::kStartpos, "10.5,20" },
            { attr::kHighlightPic, QVariantMap { { "paint", p } } }, { attr::kMindlinks, uuid(9) },
            { attr::kNotes, QVariantList { QVariantMap { { "type", "PaintNote" }, { "paint", p } } } } });
    addNote(uuid(2),
        { { attr::kNotetitle, "EPUB place" }, { attr::kStartpage, 12 },
            { attr::kStartpos, "/4/2/[3]|5|0.05" }, { attr::kNotesText, "#a #b" },
            { attr::kNotes, QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "#a #b" } } } } });
    addNote(uuid(3), { { attr::kNotetitle, "No place" }, { attr::kHighlightText, "an **important** line" } });
    // As a signed 32-bit number this is -2147483648, the top bit alone.
    addNote(uuid(9), { { attr::kZindex, qint32(0x80000000u) } }); // hidden: uuid(1) lists only it
    save();

    const QString xml = exportAndRead();
    ASSERT_FALSE(xml.isEmpty());
    const QString onPage = item(xml, ExportIds::shortId(uuid(1)));
    const QString epub = item(xml, ExportIds::shortId(uuid(2)));
    const QString none = item(xml, ExportIds::shortId(uuid(3)));
    ASSERT_FALSE(onPage.isEmpty());
    ASSERT_FALSE(epub.isEmpty());
    ASSERT_FALSE(none.isEmpty());
    // The two extra values are the page text and the title of the book.
    EXPECT_EQ(onPage.count(QStringLiteral("<text>")), 4) << "a note with a place has four values";
    EXPECT_EQ(none.count(QStringLiteral("<text>")), 2) << "without a place two";
    EXPECT_TRUE(onPage.contains(QStringLiteral("<lit>12</lit>")));
    EXPECT_TRUE(onPage.contains(QStringLiteral("<lit>The Book</lit>")));
    EXPECT_TRUE(onPage.contains(QStringLiteral("href=\"revuvivudivud://note/") + uuid(1)));
    EXPECT_TRUE(epub.contains(QStringLiteral("<lit>12:05</lit>"))) << epub.toStdString();
    EXPECT_TRUE(epub.contains(QStringLiteral("<lit> #a #b</lit>")));
    // The bold marks around "important" must arrive as a font weight, not as asterisks.
    EXPECT_TRUE(none.contains(QStringLiteral("<value key=\"font-weight\">9</value>")));
    EXPECT_EQ(xml.count(QStringLiteral("<attachment ")), 1) << "one attachment per picture";
    EXPECT_EQ(xml.count(QStringLiteral("<cell refid=\"") + p), 2) << "a cell per use";
    EXPECT_TRUE(QFileInfo::exists(document + QLatin1Char('/') + p + QStringLiteral(".png")));
    const qsizetype first = xml.indexOf(QStringLiteral("<item id=\"") + ExportIds::shortId(uuid(1)));
    const qsizetype children = xml.indexOf(QStringLiteral("<children"), first);
    // "<children/>" is 11 characters long, so the comparison covers exactly the empty element; an
    // opening "<children>" with items in it would differ at the tenth character.
    EXPECT_EQ(xml.mid(children, 11), QStringLiteral("<children/>")) << "hidden children write nothing";
    // Equal counts mean that no item says anything but "yes".
    EXPECT_EQ(xml.count(QStringLiteral("expanded=\"yes\"")), xml.count(QStringLiteral("expanded=")));
}

TEST_F(OutlineExport, IdsTitlesAndMediaKeysFromOutsideCannotBreakTheDocument)
{
    // The key climbs out of a folder if it is used as a file name; the last check wants no picture
    // file in the document beside "contents.xml".
    addMedia(vltest::solidPng(QSize(5, 5), Qt::blue), QStringLiteral("../../evil"));
    const QString longTitle = QString(300, QChar(0x7B14));
    addTopic(longTitle);
    // XML 1.0 does not allow control characters such as \x01 even as references, so it has to be
    // dropped, while <, > and & are escaped: "x\x01<y>&" becomes "x&lt;y&gt;&amp;".
    addNote(QStringLiteral("<a&\x02>"),
        { { attr::kNotetitle, QStringLiteral("x\x01<y>&") },
            { attr::kHighlightPic, QVariantMap { { "paint", "../../evil" } } } });
    save();
    const QString xml = exportAndRead();
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains(QStringLiteral("<lit>x&lt;y&gt;&amp;</lit>")));
    EXPECT_EQ(QDir(document).entryList(QDir::Files), QStringList({ QStringLiteral("contents.xml") }));
}
