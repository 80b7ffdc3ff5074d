/*
 * Checks the three decisions made before a download is written: what a suggested name is reduced
 * to, which free name it gets in a folder, and whether that folder may be written to at all. The
 * name rules are pure text. The other two depend on the file system, so those tests create real
 * files, folders and links first, and the links are there to tell a check of the path's text from
 * a check of what is on disk.
 */
#include "platform/web/DownloadFileName.h"

#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ui::DownloadFileName;

TEST(DownloadFileName, SuggestedNamesBecomeOnePlainName)
{
    struct Case
    {
        QString suggested;
        QString expected;
        const char *why;
    };
    // Replacement is one underscore for each refused character, so the neighbours '>' and ':' in
    // "a<b>:c|d?.pdf" give two: a_b__c_d_.pdf. Separators are handled differently: everything up
    // to the last one is dropped, which leaves "dir/" with nothing and brings in the fallback
    // name.
    const Case cases[] = {
        { QStringLiteral("book.pdf"), QStringLiteral("book.pdf"), "a plain name stays" },
        { QStringLiteral("../../x.pdf"), QStringLiteral("x.pdf"), "parent folders are dropped" },
        { QStringLiteral("/etc/passwd"), QStringLiteral("passwd"),
            "an absolute path keeps its last part only" },
        { QStringLiteral("C:\\Users\\a\\x.epub"), QStringLiteral("x.epub"), "backslashes separate too" },
        { QStringLiteral(".bashrc"), QStringLiteral("bashrc"), "no hidden file" },
        { QStringLiteral("..."), DownloadFileName::fallbackName(), "only dots leave nothing" },
        { QStringLiteral(".."), DownloadFileName::fallbackName(), "the parent folder is no name" },
        { QString(), DownloadFileName::fallbackName(), "an empty suggestion" },
        { QStringLiteral("dir/"), DownloadFileName::fallbackName(), "a folder path ends in nothing" },
        { QStringLiteral("a\nb\tc.pdf"), QStringLiteral("a_b_c.pdf"), "controls are replaced" },
        { QStringLiteral("a<b>:c|d?.pdf"), QStringLiteral("a_b__c_d_.pdf"), "what FAT refuses is replaced" },
        { QStringLiteral("name . ."), QStringLiteral("name"), "trailing dots and spaces vanish on FAT" },
        { QStringLiteral("CON.pdf"), QStringLiteral("_CON.pdf"), "a device stem whatever the extension" },
        { QStringLiteral("lpt1"), QStringLiteral("_lpt1"), "devices in any case" },
        { QStringLiteral("COM10.pdf"), QStringLiteral("COM10.pdf"), "only single-digit ports are devices" },
        { QStringLiteral("fdp\u202Eevil.exe"), QStringLiteral("fdp_evil.exe"), "no direction override" },
        { QStringLiteral("\u00e9t\u00e9.epub"), QStringLiteral("\u00e9t\u00e9.epub"),
            "letters of any script stay" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DownloadFileName::safeName(c.suggested), c.expected);
    }
}

TEST(DownloadFileName, LongNamesAreCutToWholeCharactersKeepingTheExtension)
{
    // One character of four UTF-8 bytes and two UTF-16 units, so a cut at a wrong place in either
    // form would split it.
    const QString emoji = QStringLiteral("\U0001F4D6");
    // 404 bytes in all: 100 characters of four bytes and four bytes of extension.
    const QString name = DownloadFileName::safeName(emoji.repeated(100) + QStringLiteral(".pdf"));
    EXPECT_LE(name.toUtf8().size(), DownloadFileName::kMaxNameBytes);
    EXPECT_TRUE(name.endsWith(QLatin1String(".pdf")));
    // A cut through the UTF-8 bytes, decoded again, would leave a replacement character.
    EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter)));
    // The extension takes 4 bytes and the rest is rounded down to whole characters. Were the limit
    // 255, 251 / 4 gives 62 characters, so 248 + 4 = 252 bytes.
    EXPECT_EQ(name.toUtf8().size(), (DownloadFileName::kMaxNameBytes - 4) / 4 * 4 + 4)
        << "a four-byte character is kept whole or not at all";
}

TEST(DownloadFileName, UniqueNamesSkipEveryTakenEntry)
{
    QTemporaryDir dir;
    for (const char *taken : { "x.pdf", "x (2).pdf", "README" }) {
        QFile f(dir.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The target is never created. QFile::exists follows links and would call this name free, so
    // uniqueName has to notice the link itself.
    QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("y.epub")));
    struct Case
    {
        QString name;
        QString expected;
        const char *why;
    };
    // x.pdf and x (2).pdf are both taken, so counting goes on to 3. The number goes before the
    // extension, or at the end when there is none.
    const Case cases[] = {
        { QStringLiteral("new.pdf"), QStringLiteral("new.pdf"), "a free name stays" },
        { QStringLiteral("x.pdf"), QStringLiteral("x (3).pdf"), "the lowest free number" },
        { QStringLiteral("README"), QStringLiteral("README (2)"), "no extension" },
        { QStringLiteral("y.epub"), QStringLiteral("y (2).epub"), "a dangling link holds its name" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DownloadFileName::uniqueName(dir.path(), c.name), c.expected);
    }
}

TEST(DownloadFileName, OnlyOurFoldersTakeDownloads)
{
    const QString documents = fnd::StandardFolders::documentsFolder();
    const QString temporary = fnd::StandardFolders::temporaryFolder();
    // The folder has to exist to be allowed, as the "/missing" case shows.
    ASSERT_TRUE(QDir().mkpath(documents + QStringLiteral("/inner")));
    // QTemporaryDir works under the system's temporary path, so refusing this folder also shows
    // that only our own part of that path is open.
    QTemporaryDir outside;
    QFile::link(outside.path(), documents + QStringLiteral("/away"));
    struct Case
    {
        QString folder;
        bool allowed;
        const char *why;
    };
    // "/away" and "/.." both begin with the documents path as text, yet lead out of it; comparing
    // prefixes without resolving them would let both through.
    const Case cases[] = {
        { documents, true, "the documents folder" },
        { documents + QStringLiteral("/inner"), true, "a folder inside it" },
        { temporary, true, "our temporary folder" },
        { documents + QStringLiteral("/away"), false, "a link out of it" },
        { documents + QStringLiteral("/.."), false, "its parent by dots" },
        { outside.path(), false, "a folder of someone else" },
        { documents + QStringLiteral("/missing"), false, "a folder that is not there" },
        { QDir::homePath(), false, "the home folder" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DownloadFileName::isAllowedFolder(c.folder), c.allowed);
    }
}
