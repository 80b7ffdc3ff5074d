// Importing a MindManager map into a notebook: a highlight gives the book's notebook a note, View >
// Outline (Ctrl+6) shows it alone, the pane's import button opens its menu, "Import a MindManager
// Map…" opens the file dialog, the map's path is typed and confirmed. The store then holds the
// map's three topics as one new root after the old one, the outline lists them, and the mind map
// draws them; a SIGKILL right after keeps them.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"
#include "support/TestZip.h"

#include <QDir>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");
// The import button's place in the pane's bottom bar (interface points from the pane's left and
// bottom edges).
constexpr int kImportButtonX = 225;
constexpr int kBottomBarMiddle = 20;

const QByteArray kMap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<ap:Map xmlns:ap=\"http://schemas.example.com/ap\"><ap:OneTopic>"
                        "<ap:Topic OId=\"c\"><ap:Text PlainText=\"Imported centre\"/><ap:SubTopics>"
                        "<ap:Topic OId=\"a\"><ap:Text PlainText=\"First branch\"/></ap:Topic>"
                        "<ap:Topic OId=\"b\"><ap:Text PlainText=\"Second branch\"/></ap:Topic>"
                        "</ap:SubTopics></ap:Topic></ap:OneTopic></ap:Map>";

} // namespace

TEST(Journey, AMindManagerMapImportsIntoTheNotebookThroughThePanesMenu)
{
    Journey j("map-import");
    ASSERT_TRUE(j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    const QString mapPath = j.profile().home() + "/Maps/Garden.mmap";
    ASSERT_TRUE(QDir().mkpath(j.profile().home() + "/Maps"));
    vltest::writeZip(mapPath, { { "Document.xml", kMap } });
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    // A highlight; a click on the page's blank margin closes its note's menu.
    const QString highlighted = vltest::openAndHighlightFirstLine(j, kTitle);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString notes = QStringLiteral("select count(*) from e_BookNote where notetitle in "
                                         "('Imported centre', 'First branch', 'Second branch')");
    ASSERT_EQ(j.rows(notes), QStringList { "0" });

    // The notebook alone, as its mind map: the highlight's node.
    const QString row = QStringLiteral("Page 2 starts with a quiet sentence about");
    j.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return shown.shows(row) && shown.shows("Both"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const QRect host = s.host;
    // The map between the mode control and the bottom bar.
    const int mapTop = s.label("Both").bottom() + 10;
    const QRect mapArea(host.left(), mapTop, host.width(), host.bottom() - 60 - mapTop);
    j.click(s.label("Mind Map").center());
    ASSERT_TRUE(j.waitForScreen([&](const Screen &shown) { return !shown.shows(row); }, Journey::kWaitMs, &s))
        << "the outline is gone: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForShot("before", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, mapArea) > 5000;
    })) << "the map shows the note's node";
    ASSERT_TRUE(j.waitForQuiet());
    const int inkBefore = vltest::darkPixels(j.grab(), mapArea);

    // The import button opens the menu; its first item the file dialog.
    j.click(j.at(kImportButtonX, host.height() - kBottomBarMiddle));
    const QRect item = j.waitForLabel(QStringLiteral("Import a MindManager Map…"));
    ASSERT_FALSE(item.isEmpty()) << "the import menu shows: " << j.screen().describe().toStdString();
    j.shot("menu");
    j.click(item.center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const Screen::Window &w : shown.windows)
                if (w.kind == QStringLiteral("dialog") && w.active)
                    return true;
            return false;
        },
        Journey::kWaitMs, &s))
        << "the file dialog opens: " << s.describe().toStdString();
    j.shot("dialog");
    j.type(mapPath);
    j.key("Return");

    // Stored at once: three notes, the centre one a new root after the highlight's note.
    ASSERT_TRUE(j.waitForRows(notes, [](const QStringList &r) { return r == QStringList { "3" }; }))
        << j.rows(notes).join(';').toStdString();
    const QStringList roots = j.rows(QStringLiteral("select mindlinks from e_Topic where mindlinks <> ''"));
    ASSERT_EQ(roots.size(), 1);
    const QStringList order = roots.first().split('|');
    ASSERT_EQ(order.size(), 2) << roots.first().toStdString();
    EXPECT_EQ(j.rows("select notetitle from e_BookNote where noteid = '" + order.last() + "'"),
        QStringList { "Imported centre" });
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote n join e_BookNote c on instr(n.mindlinks, c.noteid) > 0 "
               "where n.notetitle = 'Imported centre'"),
        QStringList { "2" })
        << "the two branches are the centre's children";

    // The map draws the new root and its children beside the highlight's node.
    EXPECT_TRUE(j.waitForShot("imported", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, mapArea) > 5000
            && vltest::darkPixels(shot, mapArea) > inkBefore + 400;
    })) << "the map shows the imported nodes";

    // The outline lists them too.
    j.click(j.screen().label("Outline").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows("Imported centre") && shown.shows("First branch")
                && shown.shows("Second branch");
        },
        Journey::kWaitMs, &s))
        << "the outline lists the import: " << s.describe().toStdString();
    j.kill();

    // After a crash the import is still there.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    EXPECT_EQ(j.rows(notes), QStringList { "3" });
}
