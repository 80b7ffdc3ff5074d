// A notebook leaves for other programs: two passages highlighted by mouse (the second titled in its
// comment editor), then the notebook pane's export button, its Word row, the save dialog and
// Return leave a Word document whose headings are the two notes; the MindManager row asks whether
// the links go too, Yes, Return, and the map the process leaves behind when it is killed at once
// is a sound zip archive.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/OutsideTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kExportBookTitle = QStringLiteral("Export Primer");
const QString kExportSecondTitle = QStringLiteral("Second passage");
// The export button in the notebook pane's top bar with the notebook shown alone (as in the
// package journey).
constexpr int kExportButtonFromRight = 76;
constexpr int kExportButtonAboveModes = 35;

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

// Opens the export menu from the notebook pane's export button and picks `row`.
QString pickExportMenuRow(Journey &j, const QString &row)
{
    Screen s = j.screen();
    const QRect modes = s.label(QStringLiteral("Outline"));
    if (modes.isEmpty())
        return QStringLiteral("no mode control: ") + s.describe();
    j.click(QPoint(
        j.at(s.host.width() - kExportButtonFromRight, 0).x(), modes.center().y() - kExportButtonAboveModes));
    const QRect found = j.waitForLabel(row);
    if (found.isEmpty())
        return QStringLiteral("the export menu: ") + j.screen().describe();
    j.click(found.center());
    return {};
}

} // namespace

TEST(Journey, TheNotebookLeavesAsAWordDocumentAndAMindManagerMap)
{
    Journey j("exports");
    ASSERT_TRUE(j.addBook(kExportBookTitle + QStringLiteral(".pdf"),
        vltest::journeyBook({ .title = kExportBookTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kExportBookTitle)) << j.screen().describe().toStdString();
    // A passage whose comment, typed as its title, names it; then a plain one above it.
    QVector<QRect> lines;
    const QString titled = vltest::highlightSecondLineTitled(j, kExportSecondTitle, &lines);
    ASSERT_TRUE(titled.isEmpty()) << titled.toStdString();
    j.click(QPoint(j.screen().host.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(vltest::highlightLine(j, lines.at(0), 2)) << j.screen().describe().toStdString();
    ASSERT_FALSE(vltest::noteMenu(j).isEmpty());
    j.click(QPoint(j.screen().host.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }))
        << j.screen().describe().toStdString();
    ASSERT_EQ(vltest::storedNotes(j), 2);
    const QString home = j.profile().home();
    const QString saveFolder
        = QFileInfo::exists(home + QStringLiteral("/Downloads")) ? home + QStringLiteral("/Downloads") : home;

    // 1. The notebook alone; the export menu's Word row; the save dialog; Return.
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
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
