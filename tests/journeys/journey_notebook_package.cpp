// A notebook travels as a package: with the notebook beside the document, the notebook pane's
// export button opens the export menu; its Notebook Package… row asks whether to put the book in
// too, Yes writes the package, the save dialog offers it under the notebook's name in the
// documents folder (never the folder the program was started from), and Return leaves there a zip
// archive that holds the notebook's store and the book.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Package Primer");
// The export button in the notebook pane's top bar with the notebook shown alone: its middle lies
// this many pixels left of the window's right edge and above the middle of the pane's mode control.
constexpr int kExportFromRight = 76;
constexpr int kExportAboveModes = 35;

// The first package in `folder`, waited for (empty when none comes).
QString waitForPackage(const QString &folder)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < Journey::kWaitMs) {
        const QStringList found = QDir(folder).entryList({ QStringLiteral("*.vellorapkg") }, QDir::Files);
        if (!found.isEmpty())
            return QDir(folder).filePath(found.first());
        QThread::msleep(200);
    }
    return {};
}

// The packages right in `folder`.
QStringList packagesIn(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.vellorapkg") }, QDir::Files))
        found << QDir(folder).filePath(name);
    return found;
}

// What `unzip` prints for `arguments` with the archive, and whether it ended well.
bool unzip(const QStringList &arguments, QString *printed)
{
    QProcess run;
    run.start(QStringLiteral("unzip"), arguments);
    const bool ended = run.waitForFinished(30000);
    *printed = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

} // namespace

TEST(Journey, TheExportMenusNotebookPackageSavesTheNotebookWithItsBookWhereTheUserChose)
{
    Journey j("package");
    const QString started = vltest::startWithOneHighlight(j, { .title = kTitle, .pages = 4 });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    // 1. The notebook alone (View > Outline); its export button opens the export menu.
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();
    const QRect modes = s.label(QStringLiteral("Outline"));
    j.click(QPoint(j.at(s.host.width() - kExportFromRight, 0).x(), modes.center().y() - kExportAboveModes));
    const QRect row = j.waitForLabel(QStringLiteral("Notebook Package…"));
    ASSERT_FALSE(row.isEmpty()) << "the export menu: " << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForShot("menu", [&](const QImage &shot) { return vltest::darkPixels(shot, row) > 40; }))
        << "the row's words are drawn";
    // The row names itself while the pointer rests on it, like the other menus' items.
    Screen rested;
    EXPECT_TRUE(vltest::restShowsName(j, row, QStringLiteral("Notebook Package…"), &rested))
        << rested.describe().toStdString();
    EXPECT_TRUE(vltest::shotShowsToolTip(j, "menu-row-name", rested)) << "the name is drawn";

    // 2. The package row asks whether the book goes in too; Yes.
    j.click(row.center());
    const QRect yes = j.waitForLabel(QStringLiteral("Yes"));
    ASSERT_FALSE(yes.isEmpty()) << "the question: " << j.screen().describe().toStdString();
    EXPECT_FALSE(j.screen().labelsContaining(QStringLiteral("into the package as well?")).isEmpty())
        << j.screen().describe().toStdString();
    EXPECT_FALSE(j.shot("question").isNull());
    j.click(yes.center());

    // 3. The save dialog offers the package under the notebook's name in the documents folder (the
    // profile has no Downloads folder: a dialog started there would show the folder the program
    // was started from, the profile's home); Return saves it there.
    ASSERT_FALSE(QFileInfo::exists(j.profile().home() + QStringLiteral("/Downloads")));
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) {
        for (const Screen::Window &w : x.windowsTitled(QStringLiteral("Save As")))
            if (w.active)
                return true;
        return false;
    })) << "the save dialog: "
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    EXPECT_FALSE(j.shot("save-dialog").isNull());
    j.key("Return");
    const QString package = waitForPackage(j.profile().documentsHome());
    ASSERT_FALSE(package.isEmpty()) << "no package was saved in the documents folder: "
                                    << j.screen().describe().toStdString();
    EXPECT_TRUE(packagesIn(j.profile().home()).isEmpty()) << "nothing in the folder the program started in";
    EXPECT_TRUE(QFileInfo(package).fileName().startsWith(QStringLiteral("Notes of ") + kTitle))
        << "named after the notebook: " << package.toStdString();
    // The process dies at once: the package is whole on disk already.
    j.kill();

    // 4. A sound zip archive with the notebook's store and the book at its root.
    QString printed;
    EXPECT_TRUE(unzip({ QStringLiteral("-t"), package }, &printed)) << printed.toStdString();
    ASSERT_TRUE(unzip({ QStringLiteral("-Z1"), package }, &printed)) << printed.toStdString();
    const QStringList entries = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains(kTitle + QStringLiteral(".pdf"))) << printed.toStdString();
    const QStringList stores = entries.filter(QStringLiteral(".vellorances"));
    EXPECT_EQ(stores.size(), 1) << printed.toStdString();
    for (const QString &entry : entries)
        EXPECT_FALSE(entry.contains(QLatin1Char('/'))) << "every entry at the root: " << entry.toStdString();
}
