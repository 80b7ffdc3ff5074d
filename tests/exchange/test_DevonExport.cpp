// The DEVONthink export read back as DEVONthink's own import and a user's tools read it: one file
// per note named by page, title and id; our RTF reader, unrtf and LibreOffice find the note's
// text; no background colour and no colour but black; a note with pictures is an RTFD package
// with "TXT.rtf" naming its pictures beside it; hashtags become the file's tags; pictures named
// by a path or URL from outside never enter the file.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/DevonExportOperation.h"
#include "model/CvBookNote.h"
#include "platform/rtf/RtfReader.h"
#include "platform/services/FileTags.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

namespace {

using namespace exporttest;

// Fixed ids let the expected file names be written out in full. Both share the first eight
// characters, the only part that enters a name, so the two exports differ by title and extension
// alone.
const QString kChapterId = QStringLiteral("1A2B3C4D-0000-4000-8000-000000000001");
const QString kPictureId = QStringLiteral("1A2B3C4D-0000-4000-8000-000000000002");

class DevonExport : public ExportTest
{
protected:
    // Exports the notes and saves the folder into Downloads; answers the saved folder.
    QString exportAndSave(const QStringList &ids, const QString &title)
    {
        QList<std::shared_ptr<CvBookNote>> notes;
        for (const QString &id : ids)
            notes << tool()->getNoteFromId(id);
        run(std::make_shared<DevonExportOperation>(notes, title));
        // ASSERT can't be used in a function that returns a value, so a closed panel is recorded
        // as a failure and answered with an empty path, on which the caller stops.
        EXPECT_TRUE(panel.isOpen()) << "the export offers its folder";
        if (!panel.isOpen())
            return {};
        EXPECT_EQ(panel.requests().last().fileType, QString()) << "a folder, no file type";
        EXPECT_EQ(panel.requests().last().fileName, title);
        QDir().mkpath(downloads());
        const QString saved = downloads() + QLatin1Char('/') + panel.requests().last().fileName;
        panel.complete(saved);
        return saved;
    }
};

TEST_F(DevonExport, EachNoteIsAnRtfFileNamedByPageTitleAndIdWithItsTagsAndOnlyBlackText)
{
    addTopic(QStringLiteral("Devon Book"));
    const QString picture = addMedia(vltest::solidPng(QSize(30, 20), Qt::green));
    addNote(kChapterId,
        { { attr::kNotetitle, "Chapter" }, { attr::kStartpage, 12 },
            { attr::kHighlightText, "a **marked** passage" },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "#exam #week2" } },
                    QVariantMap { { "type", "TextNote" }, { "text", "plain comment" } } } } });
    // No title and one real picture, so the name has no text part and the export becomes a
    // package. The four img sources cover an absolute path, a relative path, a file URL and a web
    // URL; the word "rich" beside them shows later that the text survives when they are left out.
    addNote(kPictureId,
        { { attr::kStartpage, 12 }, { attr::kHighlightPic, QVariantMap { { "paint", picture } } },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "HtmlNote" },
                    { "html",
                        "<html><body><p>rich<img src='/etc/hostname'/><img src='../x.jpg'/>"
                        "<img src='file:///etc/hostname'/><img "
                        "src='http://127.0.0.1:1/a.png'/></p></body></html>" } } } } });
    tool()->getNoteFromId(kChapterId)->updateMediaList();
    save();
    const QString saved = exportAndSave({ kChapterId, kPictureId }, QStringLiteral("Devon Book"));
    ASSERT_FALSE(saved.isEmpty());
    // The start page 12 is padded to four digits. The package is a folder, hence AllEntries, and
    // sorts first because "1" comes before "C".
    EXPECT_EQ(QDir(saved).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({ "P0012_1A2B3C4D.rtfd", "P0012_Chapter_1A2B3C4D.rtf" }));

    // The RTF file: its text through three readers; no background, only black.
    const QString rtfPath = saved + QStringLiteral("/P0012_Chapter_1A2B3C4D.rtf");
    const QByteArray rtf = readFile(rtfPath);
    QTextDocument read;
    ASSERT_TRUE(rtf::RtfReader::read(rtf, &read));
    EXPECT_TRUE(read.toPlainText().contains("Chapter")) << read.toPlainText().toStdString();
    EXPECT_TRUE(read.toPlainText().contains("plain comment"));
    // The passage was entered as "a **marked** passage"; finding it without asterisks shows that
    // the emphasis marks did not end up as text.
    const vltest::ToolRun unrtf = outside(QStringLiteral("unrtf"), { QStringLiteral("--text"), rtfPath });
    EXPECT_TRUE(unrtf.out.contains("a marked passage")) << unrtf.out.toStdString();
    // Two searches are needed, since "\chcbpat" does not contain "\cb".
    EXPECT_FALSE(rtf.contains("\\cb") || rtf.contains("\\chcbpat")) << "no background colours";
    const QRegularExpression colour(QStringLiteral("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+)"));
    // Each captured part has at least one digit, so the joined text is "000" only when all three
    // are 0; a red of 255 would give "25500".
    for (auto it = colour.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1) + m.captured(2) + m.captured(3), QStringLiteral("000")) << "only black";
    }
    // The profile lives in the temporary folder too, which keeps the conversion apart from the
    // user's own LibreOffice profile. The result takes the source's base name with .txt.
    const QString text = QString::fromStdString(vltest::makeTempDir("soffice"));
    const vltest::ToolRun office = outside(QStringLiteral("soffice"),
        { QStringLiteral("-env:UserInstallation=file://") + text + QStringLiteral("/profile"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text"),
            QStringLiteral("--outdir"), text, rtfPath });
    EXPECT_TRUE(office.ok()) << office.err.toStdString();
    EXPECT_TRUE(readFile(text + QStringLiteral("/P0012_Chapter_1A2B3C4D.txt")).contains("plain comment"));

    // Its tags, as the file manager reads them.
    const vltest::ToolRun tags = outside(QStringLiteral("getfattr"),
        { QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("--only-values"), rtfPath });
    // The comment "#exam #week2" becomes two tags without their hash signs, joined by a comma in
    // the extended attribute. The second note has no hashtag, so its package must carry none.
    EXPECT_EQ(tags.out.trimmed(), QStringLiteral("exam,week2")) << tags.err.toStdString();
    EXPECT_TRUE(services::FileTags::tags(saved + QStringLiteral("/P0012_1A2B3C4D.rtfd")).isEmpty());

    // The package: "TXT.rtf" naming the one picture the export wrote, and nothing from outside.
    const QString package = saved + QStringLiteral("/P0012_1A2B3C4D.rtfd");
    const QStringList inPackage = QDir(package).entryList(QDir::Files);
    // Compared as sets because the order of the files doesn't matter, while an extra or missing
    // file still fails.
    EXPECT_EQ(
        QSet<QString>(inPackage.cbegin(), inPackage.cend()), QSet<QString>({ "TXT.rtf", picture + ".jpg" }));
    const QByteArray txt = readFile(package + QStringLiteral("/TXT.rtf"));
    EXPECT_EQ(txt.count("\\NeXTGraphic"), 1) << txt.toStdString();
    EXPECT_TRUE(txt.contains("\\NeXTGraphic " + picture.toLatin1() + ".jpg"));
    QTextDocument packageText;
    ASSERT_TRUE(rtf::RtfReader::read(txt, &packageText));
    EXPECT_TRUE(packageText.toPlainText().contains("rich"));
}

TEST_F(DevonExport, FileNamesKeepOnlySafeCharactersWithinAFileSystemsLimit)
{
    struct Case
    {
        QString title;
        QString expected;
        const char *why;
    };
    // Each of these characters takes two bytes in UTF-8, so the title alone is 600 bytes, well
    // over the limit of 255.
    const QString longTitle(300, QChar(0x00e9));
    const Case cases[] = {
        { "Chapter", "P0012_Chapter_1A2B3C4D.rtf", "page, title and the id's first eight characters" },
        { "a/b\\c?d%e*f|g\"h<i>j", "P0012_abcdefghij_1A2B3C4D.rtf", "separators and wildcards removed" },
        { "", "P0012_1A2B3C4D.rtf", "no text part" },
    };
    addTopic(QStringLiteral("Names"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        addNote(kChapterId, { { attr::kNotetitle, c.title }, { attr::kStartpage, 12 } });
        EXPECT_EQ(DevonExportOperation::fileName(*tool()->getNoteFromId(kChapterId), false), c.expected);
        // The next round adds a note under the same id, so this one has to go first; the last
        // round likewise leaves the id free for the long title.
        tool()->managedObjectContext()->deleteObject(tool()->getNoteFromId(kChapterId));
    }
    addNote(kChapterId, { { attr::kNotetitle, longTitle } });
    const QString name = DevonExportOperation::fileName(*tool()->getNoteFromId(kChapterId), true);
    EXPECT_TRUE(name.startsWith("P0000_")) << "no page: 0";
    // The limit counts bytes, not characters. "P0000_" takes 6 and "_1A2B3C4D.rtfd" 14, which
    // leaves 235 bytes, or 117 of these characters. The cut must fall on the title, as the prefix
    // and the id with its extension are checked to be whole.
    EXPECT_LE(name.toUtf8().size(), 255) << "a two-byte title cut to fit";
    EXPECT_TRUE(name.endsWith("_1A2B3C4D.rtfd"));
}

} // namespace
