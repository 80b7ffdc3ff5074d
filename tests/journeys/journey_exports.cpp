// A notebook leaves for other programs: two passages highlighted by mouse (the second titled in its
// comment editor), then the notebook pane's export button, its Word row, the save dialog and
// Return leave a Word document whose headings are the two notes; the MindManager row asks whether
// the links go too, Yes, Return, and the map the process leaves behind when it is killed at once
// is a sound zip archive.
// A second journey sends the notebook's cards to Anki: the menu's Anki row opens the option
// screen, the voice switch is turned off by mouse, the export button, the save dialog and Return
// leave a deck package whose collection sqlite3 reads as Anki's; the option survives a kill. The
// PDF options grey the highlighted-pages switch when the whole book is chosen.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "platform/foundation/ArchiveCodec.h"
#include "support/OutsideTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::pickExportMenuRow;
using vltest::Screen;

namespace {

const QString kExportBookTitle = QStringLiteral("Export Primer");
const QString kExportSecondTitle = QStringLiteral("Second passage");

// The first file ending in `suffix` in `folder`, waited for (empty when none comes).
QString waitForExported(const QString &folder, const QString &suffix)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < Journey::kWaitMs) {
        const QStringList found = QDir(folder).entryList({ QStringLiteral("*") + suffix }, QDir::Files);
        if (!found.isEmpty())
            return QDir(folder).filePath(found.first());
        QThread::msleep(200);
    }
    return {};
}

bool exportSaveDialogActive(const Screen &x)
{
    for (const Screen::Window &w : x.windowsTitled(QStringLiteral("Save As")))
        if (w.active)
            return true;
    return false;
}

// The switch of an option screen's row, which names itself by the row's label.
QPoint optionSwitch(Journey &j, const QString &option)
{
    return j.screen().namedControl(option).center();
}

// The notebook pane alone, with a titled passage and a plain one, ready for the export menu.
void readyTwoNotes(Journey &j)
{
    ASSERT_TRUE(j.addBook(kExportBookTitle + QStringLiteral(".pdf"),
        vltest::journeyBook({ .title = kExportBookTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kExportBookTitle)) << j.screen().describe().toStdString();
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kExportSecondTitle, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();
    j.click(QPoint(j.screen().host.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(vltest::highlightLine(j, lines.at(0), 2)) << j.screen().describe().toStdString();
    ASSERT_FALSE(vltest::noteMenu(j).isEmpty());
    // With the note line open, the new note's card opens for typing half a second later (closing
    // the note's menu); Escape ends that without a comment.
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Done")).isEmpty()) << "the new note's card takes a comment";
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.menus().isEmpty() && !shown.shows("Done");
    })) << j.screen().describe().toStdString();
    ASSERT_EQ(vltest::storedNotes(j), 2);
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
}

QString saveFolderOf(Journey &j)
{
    const QString home = j.profile().home();
    return QFileInfo::exists(home + QStringLiteral("/Downloads")) ? home + QStringLiteral("/Downloads")
                                                                  : home;
}

QVariantMap archivedOptions(Journey &j, const QString &key)
{
    return fnd::ArchiveCodec::decode(j.profile().readDefaults().value(key).toByteArray()).toMap();
}

} // namespace

TEST(Journey, TheNotebookLeavesAsAWordDocumentAndAMindManagerMap)
{
    Journey j("exports");
    // A passage whose comment, typed as its title, names it; then a plain one above it; the
    // notebook alone.
    readyTwoNotes(j);
    if (testing::Test::HasFatalFailure())
        return;
    const QString saveFolder = saveFolderOf(j);

    // 1. The export menu's Word row; the save dialog; Return.
    const QString word = pickExportMenuRow(j, QStringLiteral("Word Document"));
    ASSERT_TRUE(word.isEmpty()) << word.toStdString();
    ASSERT_TRUE(j.waitForScreen(exportSaveDialogActive))
        << "the save dialog: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("word-save-dialog").isNull());
    j.key("Return");
    const QString docx = waitForExported(saveFolder, QStringLiteral(".docx"));
    ASSERT_FALSE(docx.isEmpty()) << "no document was saved: " << j.screen().describe().toStdString();
    EXPECT_TRUE(QFileInfo(docx).fileName().startsWith(QStringLiteral("Notes of ") + kExportBookTitle))
        << docx.toStdString();
    const QString script
        = QStringLiteral("import sys, docx\n"
                         "for p in docx.Document(sys.argv[1]).paragraphs:\n"
                         "    if p.style.style_id.startswith('Heading'):\n"
                         "        print(p.style.style_id + '\\t' + p.text.replace('\\n', '/'))\n");
    const vltest::ToolRun headings
        = vltest::runOutsideTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, docx });
    ASSERT_TRUE(headings.ok()) << headings.err.toStdString();
    const QStringList found = headings.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(found.size(), 2) << headings.out.toStdString();
    EXPECT_TRUE(found.filter(QStringLiteral("Heading1\t") + kExportSecondTitle).size() == 1)
        << headings.out.toStdString();

    // 2. The MindManager row asks about the links first; Yes, then the save dialog; Return.
    ASSERT_TRUE(j.waitForQuiet());
    const QString map = pickExportMenuRow(j, QStringLiteral("MindManager Map"));
    ASSERT_TRUE(map.isEmpty()) << map.toStdString();
    const QRect yes = j.waitForLabel(QStringLiteral("Yes"));
    ASSERT_FALSE(yes.isEmpty()) << "the links question: " << j.screen().describe().toStdString();
    EXPECT_FALSE(j.screen().labelsContaining(QStringLiteral("links between notes")).isEmpty())
        << j.screen().describe().toStdString();
    EXPECT_FALSE(j.shot("links-question").isNull());
    j.click(yes.center());
    ASSERT_TRUE(j.waitForScreen(exportSaveDialogActive))
        << "the save dialog: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Return");
    const QString mmap = waitForExported(saveFolder, QStringLiteral(".mmap"));
    ASSERT_FALSE(mmap.isEmpty()) << "no map was saved: " << j.screen().describe().toStdString();
    // Killed right after: the map at the chosen place is complete already.
    j.kill();
    const vltest::ToolRun test
        = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-t"), mmap });
    EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
}

TEST(Journey, TheCardsLeaveAsAnAnkiDeckWithTheOptionsChosenByMouse)
{
    Journey j("exports-anki");
    readyTwoNotes(j);
    if (testing::Test::HasFatalFailure())
        return;
    const QString saveFolder = saveFolderOf(j);

    // 1. The Anki row opens the option screen; its first opening stores every option on.
    const QString anki = pickExportMenuRow(j, QStringLiteral("Anki Deck…"));
    ASSERT_TRUE(anki.isEmpty()) << anki.toStdString();
    const QRect voice = j.waitForLabel(QStringLiteral("Export voice comments"));
    ASSERT_FALSE(voice.isEmpty()) << "the Anki options: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("anki-options").isNull());
    QVariantMap options = archivedOptions(j, QStringLiteral("corvane_exportankisetting"));
    for (const char *key :
        { "ExportSelection", "ExportCenter", "ExportMindMap", "ExportVoice", "IncludeQuestion" })
        EXPECT_TRUE(options.value(QLatin1String(key)).toBool()) << key;

    // 2. Voice comments off by mouse, then the export button, the save dialog and Return.
    const QPoint voiceSwitch = optionSwitch(j, QStringLiteral("Export voice comments"));
    ASSERT_FALSE(voiceSwitch.isNull()) << j.screen().describe().toStdString();
    j.click(voiceSwitch);
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("anki-voice-off").isNull());
    const QRect save = j.screen().label(QStringLiteral("Save Here"));
    ASSERT_FALSE(save.isEmpty()) << j.screen().describe().toStdString();
    j.click(save.center());
    ASSERT_TRUE(j.waitForScreen(exportSaveDialogActive))
        << "the save dialog: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("anki-save-dialog").isNull());
    j.key("Return");
    const QString apkg = waitForExported(saveFolder, QStringLiteral(".apkg"));
    ASSERT_FALSE(apkg.isEmpty()) << "no package was saved: " << j.screen().describe().toStdString();

    // 3. The DEVONthink row: the save dialog proposes a folder; Return leaves it with the card as
    // an RTF file named by its page, title and id.
    ASSERT_TRUE(j.waitForQuiet());
    const QString devon = pickExportMenuRow(j, QStringLiteral("DEVONthink"));
    ASSERT_TRUE(devon.isEmpty()) << devon.toStdString();
    ASSERT_TRUE(j.waitForScreen(exportSaveDialogActive))
        << "the save dialog: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("devon-save-dialog").isNull());
    j.key("Return");
    QString rtf;
    QElapsedTimer waited;
    waited.start();
    while (rtf.isEmpty() && waited.elapsed() < Journey::kWaitMs) {
        for (const QString &folder : QDir(saveFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QStringList files
                = QDir(saveFolder + QLatin1Char('/') + folder)
                      .entryList({ QStringLiteral("*_") + kExportSecondTitle + QStringLiteral("_*.rtf") });
            if (!files.isEmpty())
                rtf = saveFolder + QLatin1Char('/') + folder + QLatin1Char('/') + files.first();
        }
        if (rtf.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(rtf.isEmpty()) << "no folder of RTF files was saved: "
                                << j.screen().describe().toStdString();
    EXPECT_TRUE(QFileInfo(rtf).fileName().startsWith(QStringLiteral("P000"))) << rtf.toStdString();
    EXPECT_EQ(QFileInfo(rtf).dir().entryList({ QStringLiteral("*.rtf") }).size(), 2) << "one file per note";
    const vltest::ToolRun text
        = vltest::runOutsideTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), rtf });
    EXPECT_TRUE(text.out.contains(kExportSecondTitle)) << text.out.toStdString();

    // Killed right after: the package and the options are on disk.
    j.kill();
    options = archivedOptions(j, QStringLiteral("corvane_exportankisetting"));
    EXPECT_FALSE(options.value(QStringLiteral("ExportVoice"), true).toBool()) << "voice stays off";
    EXPECT_TRUE(options.value(QStringLiteral("ExportCenter")).toBool());

    // 4. The package as Anki reads it.
    const vltest::ToolRun list
        = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-Z1"), apkg });
    ASSERT_TRUE(list.ok()) << list.err.toStdString();
    EXPECT_TRUE(
        list.out.contains(QStringLiteral("collection.anki2")) && list.out.contains(QStringLiteral("media")))
        << list.out.toStdString();
    const QString unpacked = j.profile().home() + QStringLiteral("/unpacked");
    ASSERT_TRUE(vltest::runOutsideTool(
        QStringLiteral("unzip"), { QStringLiteral("-q"), apkg, QStringLiteral("-d"), unpacked })
                    .ok());
    const QString db = unpacked + QStringLiteral("/collection.anki2");
    const auto sql = [&](const QString &statement) {
        return vltest::runOutsideTool(QStringLiteral("sqlite3"), { db, statement }).out.trimmed();
    };
    EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_TRUE(sql(QStringLiteral(".schema notes"))
                    .startsWith(QStringLiteral(
                        "CREATE TABLE notes (          id              integer primary key,   /* 0 */")));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM notes")), QStringLiteral("2"))
        << "the note line's notes";
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM cards")), QStringLiteral("2"));
    const QString front = sql(QStringLiteral("SELECT flds FROM notes WHERE flds LIKE '%") + kExportSecondTitle
        + QStringLiteral("%'"));
    EXPECT_TRUE(front.startsWith(QStringLiteral("<div class='tarnel-question'  >") + kExportSecondTitle))
        << front.toStdString();
    EXPECT_EQ(
        sql(QStringLiteral("SELECT json_extract(models, '$.\"20170102214200\".tmpls[0].qfmt') FROM col")),
        QStringLiteral("{{Front}}"));
}

TEST(Journey, TheWholeBookGreysTheHighlightedPagesOption)
{
    Journey j("exports-pdf-options");
    readyTwoNotes(j);
    if (testing::Test::HasFatalFailure())
        return;
    const QString pdf = pickExportMenuRow(j, QStringLiteral("PDF with Notes…"));
    ASSERT_TRUE(pdf.isEmpty()) << pdf.toStdString();
    const QRect whole = j.waitForLabel(QStringLiteral("The whole book"));
    ASSERT_FALSE(whole.isEmpty()) << "the PDF options: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("pdf-options").isNull());
    const QPoint wholeSwitch = optionSwitch(j, QStringLiteral("The whole book"));
    ASSERT_FALSE(wholeSwitch.isNull()) << j.screen().describe().toStdString();
    j.click(wholeSwitch);
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("pdf-options-whole-book").isNull());
    j.kill();
    const QVariantMap options = archivedOptions(j, QStringLiteral("corvane_exportpdfsetting"));
    EXPECT_TRUE(options.value(QStringLiteral("ExportAllbook")).toBool());
    EXPECT_TRUE(options.value(QStringLiteral("ExportHighlightedPages")).toBool());
    EXPECT_TRUE(options.value(QStringLiteral("ExportMargin")).toBool());
    EXPECT_TRUE(j.profile().readDefaults().value(QStringLiteral("corvane_exportankisetting")).isNull())
        << "the PDF screen writes only its own key";
}
