// The Word export read back the way a user's programs read it: the archive passes unzip, every
// part is well-formed XML, LibreOffice and python-docx find the notes as numbered headings in
// outline order, with bookmarks, links back into the application, cross-references between notes,
// bold emphasis and one media file per picture; ids, titles and media keys from outside cannot
// break the file.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/ExportTemplate.h"
#include "exchange/WordExportOperation.h"
#include "model/CvBookNote.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/Uuid.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

namespace {

using namespace exporttest;

// exportAndUnpack() has to run before docxHeadings(), because the second reads the file whose path
// the first leaves in `docx`. Its checks are EXPECTs, so a broken archive or part is reported and
// the test still goes on to its own checks.
class WordExport : public ExportTest
{
protected:
    // Runs the export, saves it into Downloads and unpacks it; answers the unpacked folder.
    QString exportAndUnpack()
    {
        auto operation = std::make_shared<WordExportOperation>(kTopic, QVariantMap());
        run(operation);
        EXPECT_TRUE(panel.isOpen()) << "the export offers its file";
        // The EXPECT above does not leave the function, and requests().last() must not be called
        // on a list that may be empty. Callers get an empty string and stop at their ASSERT_FALSE.
        if (!panel.isOpen())
            return {};
        EXPECT_EQ(panel.requests().last().fileType, QStringLiteral("docx"));
        const QString name = panel.requests().last().fileName;
        // File systems commonly limit a name to 255 bytes, not characters, hence the UTF-8 size;
        // the 5 is the length of ".docx". A title of 300 characters at three bytes each would take
        // 900 bytes, so such a name must arrive shortened.
        EXPECT_LE(name.toUtf8().size() + 5, 255) << "the file name fits";
        QDir().mkpath(downloads());
        docx = downloads() + QLatin1Char('/') + name + QStringLiteral(".docx");
        // unzip reads `docx` right after this call, so the saved file has to be in place when
        // complete() returns.
        panel.complete(docx);
        const vltest::ToolRun test = outside(QStringLiteral("unzip"), { QStringLiteral("-t"), docx });
        EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
        const QString out = QString::fromStdString(vltest::makeTempDir("docx"));
        const vltest::ToolRun unpack
            = outside(QStringLiteral("unzip"), { QStringLiteral("-q"), docx, QStringLiteral("-d"), out });
        EXPECT_TRUE(unpack.ok()) << unpack.err.toStdString();
        // Every part is well-formed XML.
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // QDir::Hidden matters here: the package keeps its top relationships in "_rels/.rels", and
        // a name that begins with a dot would be passed over without it.
        while (it.hasNext()) {
            const QString part = it.next();
            // Pictures are binary and xmllint would reject them; whatever else lies in the package
            // has to parse, whatever its extension.
            if (part.endsWith(QLatin1String(".png")))
                continue;
            const vltest::ToolRun lint
                = outside(QStringLiteral("xmllint"), { QStringLiteral("--noout"), part });
            EXPECT_TRUE(lint.ok()) << part.toStdString() << ": " << lint.err.toStdString();
        }
        return out;
    }
    // "style-id<TAB>text" of every paragraph python-docx reads with a heading style.
    QStringList docxHeadings()
    {
        // python-docx gives a line break inside a paragraph as '\n'. Printing it as '/' keeps one
        // heading on one output line, which the split below depends on, and still lets a test see
        // where the break was.
        const QString script
            = QStringLiteral("import sys, docx\n"
                             "for p in docx.Document(sys.argv[1]).paragraphs:\n"
                             "    if p.style.style_id.startswith('Heading'):\n"
                             "        print(p.style.style_id + '\\t' + p.text.replace('\\n', '/'))\n");
        // The full path takes the system's interpreter and not whichever python3 comes first on
        // the PATH.
        const vltest::ToolRun run
            = outside(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, docx });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Where exportAndUnpack() saved the document; empty until then.
    QString docx;
};

int count(const QString &text, const QString &what)
{
    return int(text.count(what));
}

} // namespace

// The outline has two top notes, Alpha with Beta under it and Gamma with the chain under it. In
// document order that makes heading 0 Alpha, 1 Beta, 2 Gamma and 3 to 42 the notes Deep 1 to Deep
// 40; the indexes below rest on this.
TEST_F(WordExport, NotesBecomeNumberedHeadingsWithBookmarksFieldsEmphasisAndPicturesOnce)
{
    const QByteArray wide = vltest::solidPng(QSize(400, 200), Qt::red);
    const QByteArray tall = vltest::solidPng(QSize(100, 300), Qt::blue);
    // p is shown twice, by Alpha's paint comment and by Beta, and q once by Deep 40. So the
    // document has three pictures but only two media files.
    const QString p = addMedia(wide);
    const QString q = addMedia(tall);
    addTopic(QStringLiteral("Word Book"), uuid(1) + QLatin1Char('|') + uuid(3));
    // The second comment links forward: Gamma stands after Alpha in the document, so the reference
    // comes ahead of the bookmark it names.
    const QVariantList comments { QVariantMap { { "type", "TextNote" }, { "text", "first comment" } },
        QVariantMap { { "type", "TextNote" }, { "text", "see " + CvBookNote::noteUrl(uuid(3)) } },
        QVariantMap { { "type", "PaintNote" }, { "paint", p } } };
    addNote(uuid(1),
        { { attr::kNotetitle, "Alpha" }, { attr::kHighlightText, "plain **bold part** rest" },
            { attr::kMindlinks, uuid(2) }, { attr::kNotes, comments } });
    addNote(
        uuid(2), { { attr::kNotetitle, "Beta" }, { attr::kHighlightPic, QVariantMap { { "paint", p } } } });
    // A chain forty notes deep under Gamma; the deepest shows a picture.
    QString chain = uuid(100);
    // XML 1.0 does not allow the character U+0001, even escaped, so it has to be dropped for the
    // part to parse. The escape ends before the 'w', which is no hex digit.
    addNote(uuid(3),
        { { attr::kNotetitle, "Gamma" }, { attr::kHighlightText, QStringLiteral("text\x01with control") },
            { attr::kMindlinks, chain } });
    // Level n has the id uuid(100 + n - 1) and links to uuid(100 + n): Deep 1 is uuid(100) and
    // links to uuid(101). Deep 40 is uuid(139) and gets the picture instead of a link, which ends
    // the chain.
    for (int level = 1; level <= 40; ++level) {
        QVariantMap values { { attr::kNotetitle, QStringLiteral("Deep %1").arg(level) } };
        if (level < 40)
            values.insert(attr::kMindlinks, uuid(100 + level));
        else
            values.insert(attr::kHighlightPic, QVariantMap { { "paint", q } });
        addNote(uuid(100 + level - 1), values);
    }
    save();

    const QString out = exportAndUnpack();
    // With an empty folder the paths below would start at the file system's root.
    ASSERT_FALSE(out.isEmpty());
    const QString document = QString::fromUtf8(readFile(out + "/word/document.xml"));
    const QString numbering = QString::fromUtf8(readFile(out + "/word/numbering.xml"));
    const QString rels = QString::fromUtf8(readFile(out + "/word/_rels/document.xml.rels"));
    const int notes = 3 + 40;

    // The space at the end of the pattern keeps "<w:numbering" and "<w:numFmt" out of the count.
    EXPECT_EQ(count(numbering, QStringLiteral("<w:num ")), notes) << "one numbering instance per heading";
    EXPECT_EQ(count(document, QStringLiteral("<w:bookmarkStart ")), notes);
    // A quote in XML text may stand as it is or as an entity, so both spellings are added up.
    // Alpha's link to Gamma must be a REF field: written as a HYPERLINK it would make the sum 44
    // instead of 43.
    EXPECT_EQ(count(document, QStringLiteral(" HYPERLINK &quot;revuvivudivud://note/"))
            + count(document, QStringLiteral(" HYPERLINK \"revuvivudivud://note/")),
        notes);
    // A bookmark is named by the last eight characters of the note's id, as long as no other note
    // claims the same name.
    const QString gammaMark = QStringLiteral("_Ref") + uuid(3).right(8);
    EXPECT_TRUE(document.contains(QStringLiteral("w:name=\"") + gammaMark + QLatin1Char('"')));
    // In a REF field \n shows the paragraph number of the bookmarked heading and \h makes that
    // number a link.
    EXPECT_TRUE(document.contains(QStringLiteral(" REF ") + gammaMark + QStringLiteral(" \\n \\h ")))
        << "the link comment points at Gamma's bookmark";
    EXPECT_FALSE(document.contains(QChar(1)));
    EXPECT_TRUE(document.contains(QStringLiteral("textwith control")));
    // The words fill the whole run between its tags, so the asterisks are gone from the text.
    const QRegularExpression boldRun(
        QStringLiteral("<w:b w:val=\"1\"/>.*?<w:t xml:space=\"preserve\">bold part</w:t>"));
    EXPECT_TRUE(boldRun.match(document).hasMatch()) << "the emphasis is bold";
    // entryList() sorts by name, so p's key has to sort ahead of q's; if the keys change, the
    // expected order has to follow.
    EXPECT_EQ(QDir(out + "/word/media").entryList(QDir::Files),
        QStringList({ p + QStringLiteral(".png"), q + QStringLiteral(".png") }))
        << "one file per picture, used three times";
    // Relationships are counted by the end of their type: one for each file, not one for each use.
    EXPECT_EQ(count(rels, QStringLiteral("/image\"")), 2);
    // The deepest picture keeps a width of one inch.
    const QRegularExpression extent(QStringLiteral("<wp:extent cx=\"(\\d+)\" cy=\"(\\d+)\"/>"));
    QList<long long> widths;
    for (auto m = extent.globalMatch(document); m.hasNext();)
        widths.append(m.next().captured(1).toLongLong());
    // An ASSERT, since last() needs a list that is not empty. The three are Alpha's comment, Beta
    // and Deep 40.
    ASSERT_EQ(widths.size(), 3);
    // Extents are in EMU, 914400 to the inch. Deep 40 ends the document, so the last width is its
    // own.
    EXPECT_EQ(widths.last(), 914400);
    for (long long w : widths)
        EXPECT_GT(w, 0);

    const QStringList headings = docxHeadings();
    ASSERT_EQ(headings.size(), notes) << headings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(headings[0], QStringLiteral("Heading1\tAlpha >>/plain bold part rest"));
    EXPECT_EQ(headings[1], QStringLiteral("Heading2\tBeta >>/")) << "a break before the picture";
    EXPECT_EQ(headings[2], QStringLiteral("Heading1\tGamma >>/textwith control"));
    // Deep n is heading 2 + n and sits on outline level n + 1, so Deep 13 is heading 15 with the
    // style Heading14. Deep 14 would need a fifteenth style; from there on Heading14 stays, down
    // to Deep 40 at index 42.
    EXPECT_EQ(headings[3], QStringLiteral("Heading2\tDeep 1 >>"));
    EXPECT_EQ(headings[15], QStringLiteral("Heading14\tDeep 13 >>"));
    EXPECT_EQ(headings[42], QStringLiteral("Heading14\tDeep 40 >>/"))
        << "deeper levels keep the last style; a break before the picture";

    const QString txtDir = QString::fromStdString(vltest::makeTempDir("txt"));
    // LibreOffice lets one running instance hold a user profile, so a profile in the temporary
    // folder keeps the conversion apart from an instance already open.
    const vltest::ToolRun convert = outside(QStringLiteral("soffice"),
        { QStringLiteral("-env:UserInstallation=file://") + txtDir + QStringLiteral("/profile"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text"),
            QStringLiteral("--outdir"), txtDir, docx });
    ASSERT_TRUE(convert.ok()) << convert.err.toStdString();
    const QString text = QString::fromUtf8(
        readFile(txtDir + QLatin1Char('/') + QFileInfo(docx).completeBaseName() + ".txt"));
    qsizetype at = 0;
    // Each search starts where the last title was found, so a title that only stands earlier
    // counts as missing. indexOf() then gives -1, and qMax keeps `at` where it was for the titles
    // that follow.
    for (const QString title : { "Alpha", "Beta", "Gamma", "Deep 1", "Deep 40" }) {
        const qsizetype found = text.indexOf(title, at);
        EXPECT_GE(found, at) << qPrintable(title) << " in outline order:\n" << text.toStdString();
        at = qMax(at, found);
    }
}

TEST_F(WordExport, IdsTitlesAndMediaKeysFromOutsideCannotBreakTheFile)
{
    const QByteArray png = vltest::solidPng(QSize(20, 10), Qt::green);
    // Neither key is 32 lower-case hex digits: the first is a path that climbs out of the media
    // folder, the second has the right length but capitals.
    addMedia(png, QStringLiteral("../../etc/passwd"));
    addMedia(png, QString(32, QLatin1Char('A')));
    const QString longTitle = QString(300, QChar(0x7B14));
    addTopic(longTitle);
    // The id carries markup, quotes and control characters, and it goes into bookmark names and
    // links.
    const QString odd = QStringLiteral("<a&b\x02\"x\" y>\x01");
    addNote(odd,
        { { attr::kNotetitle, longTitle },
            { attr::kHighlightPic, QVariantMap { { "paint", "../../etc/passwd" } } } });
    // Two ids ending alike; the first links to the second.
    addNote(QStringLiteral("X-abcdefgh"),
        { { attr::kNotetitle, "First" },
            { attr::kNotes,
                QVariantList { QVariantMap {
                    { "type", "TextNote" }, { "text", CvBookNote::noteUrl("Y-abcdefgh") } } } } });
    addNote(QStringLiteral("Y-abcdefgh"),
        { { attr::kNotetitle, "Second" },
            { attr::kNotes,
                QVariantList { QVariantMap {
                    { "type", "PaintNote" }, { "paint", QString(32, QLatin1Char('A')) } } } } });
    save();

    const QString out = exportAndUnpack();
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(QDir(out + "/word/media").entryList(QDir::Files).isEmpty())
        << "no key that is not lower-case hex names a file";
    const QString document = QString::fromUtf8(readFile(out + "/word/document.xml"));
    const QRegularExpression mark(QStringLiteral("w:name=\"([^\"]*)\""));
    QStringList marks;
    for (auto m = mark.globalMatch(document); m.hasNext();)
        marks.append(m.next().captured(1));
    // Guards marks[2] below. The marks stand in document order: the odd id, First, Second.
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(QSet<QString>(marks.begin(), marks.end()).size(), 3)
        << "ids ending alike get their own bookmarks";
    // Word takes letters, digits and underscores in a bookmark name, so the other characters of
    // the odd id must not reach it.
    for (const QString &m : marks)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^_Ref[A-Za-z0-9_]+$")).match(m).hasMatch())
            << m.toStdString();
    // Both ids end in "abcdefgh" and would both give "_Refabcdefgh". A reference worked out from
    // the id alone could therefore land on First itself.
    EXPECT_TRUE(document.contains(QStringLiteral(" REF ") + marks[2] + QStringLiteral(" \\n \\h ")))
        << "the reference points at the name its target got";
    const QStringList headings = docxHeadings();
    ASSERT_EQ(headings.size(), 3);
    EXPECT_TRUE(headings[0].startsWith(QStringLiteral("Heading1\t") + longTitle));
}

TEST_F(WordExport, AMissingTemplateClosesTheWaitDisplayAndOffersNothing)
{
    addTopic(QStringLiteral("No templates"));
    addNote(uuid(1), { { attr::kNotetitle, "Alpha" } });
    save();
    const QString empty = QString::fromStdString(vltest::makeTempDir("templates"));
    auto operation = std::make_shared<WordExportOperation>(kTopic, QVariantMap());
    operation->setResourceFolder(empty);
    // The count is compared with its value before the run, so the display has to stop exactly
    // once, neither left standing nor stopped twice.
    const int before = stops;
    run(operation);
    EXPECT_EQ(stops, before + 1);
    EXPECT_TRUE(panel.requests().isEmpty());
    EXPECT_TRUE(operation->exportFilePath().isEmpty());
}

TEST(ExportTemplate, ValuesFillTheMarksInOrderAndAreNeverReadForMarks)
{
    // The first value is itself a mark and must stay as text. Replacing the first mark found, once
    // for each value, would put the 2 into x and leave y unfilled.
    EXPECT_EQ(ExportTemplate::fill(
                  QStringLiteral("<a x=\"%@\" y=\"%@\"/>"), { QStringLiteral("%@"), QStringLiteral("2") }),
        QStringLiteral("<a x=\"%@\" y=\"2\"/>"));
    // Marks without a value become empty.
    EXPECT_EQ(
        ExportTemplate::fill(QStringLiteral("%@-%@-%@"), { QStringLiteral("1") }), QStringLiteral("1--"));
    for (const char *key : { "0123456789abcdef0123456789abcdef" })
        EXPECT_TRUE(ExportTemplate::isMediaKey(QLatin1String(key)));
    // In turn: capitals among the digits, a path, an empty key and 31 digits instead of 32.
    for (const char *key :
        { "0123456789ABCDEF0123456789abcdef", "../../etc/passwd", "", "0123456789abcdef0123456789abcde" })
        EXPECT_FALSE(ExportTemplate::isMediaKey(QLatin1String(key))) << key;
}

TEST_F(WordExport, AZipThatFailsOffersNothingAndLeavesNoFiles)
{
    addTopic(QStringLiteral("Blocked"));
    addNote(uuid(1), { { attr::kNotetitle, "Alpha" } });
    save();
    // The working folder and the export name are known beforehand: a folder already standing
    // where the document is zipped makes the zip fail after every part was written.
    fnd::Clock::setManual(QDateTime(QDate(2026, 12, 17), QTime(21, 0, 0)));
    const QString work = fnd::StandardFolders::temporaryFolder() + QStringLiteral("/WORK-FOLDER");
    fnd::Uuid::setGeneratorForTesting([] { return QStringLiteral("WORK-FOLDER"); });
    // This has to match the export's own naming to the letter, or the folder made below blocks
    // nothing. It is built while the clock is held, so both get the same second.
    const QString name = QStringLiteral("Blocked")
        + fnd::Clock::now().toLocalTime().toString(QStringLiteral("(yyyy-MM-dd-HH-mm-ss)"));
    // The folder inside makes the blocking ".docx" a directory that is not empty, so it can be
    // neither overwritten as a file nor removed by a plain rmdir.
    ASSERT_TRUE(QDir().mkpath(work + QLatin1Char('/') + name + QStringLiteral(".docx/in the way")));
    auto operation = std::make_shared<WordExportOperation>(kTopic, QVariantMap());
    const int before = stops;
    run(operation);
    // Both settings are static and would outlast this test, so they are undone before the checks.
    fnd::Uuid::setGeneratorForTesting({});
    fnd::Clock::setSystem();
    EXPECT_EQ(stops, before + 1) << "the wait display stops";
    EXPECT_TRUE(panel.requests().isEmpty()) << "nothing is offered";
    EXPECT_FALSE(QFileInfo::exists(work)) << "the parts written so far are removed";
}
