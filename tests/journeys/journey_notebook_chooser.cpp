// Copying notes into another notebook through the notebook chooser: two highlights, View > Outline
// (Ctrl+6); the first row selected, Edit > Copy to Notebook opens the chooser in the copy pane,
// listing the notebook with its book's cover and its map. Its + button asks for a title (OK stays
// disabled while the field is empty) and makes the notebook, which receives the copy. The second
// row's Copy to Notebook then lists that notebook too, and a click on its row copies the second
// note into it. A SIGKILL right after loses neither copy.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kChooserBook = QStringLiteral("Field Notes");
const QString kFirstPassage = QStringLiteral("Page 2 starts");
const QString kSecondPassage = QStringLiteral("Vellum quinces");
const QString kPaneTitle = QStringLiteral("Copy 1 Notes to a Notebook");
const QString kNewTitle = QStringLiteral("Gathered");
const QString kTitlePrompt = QStringLiteral("The title of the new notebook:");
const QColor kChooserBookCover = vltest::JourneyBookSpec().cover;

// The outline's label that starts with `words` (empty when none shows).
QRect outlineRowLabel(const Screen &s, const QString &words)
{
    for (const Screen::Label &l : s.labels)
        if (l.text.startsWith(words))
            return l.rect;
    return {};
}

// Selects the outline row showing `words` and picks Edit > Copy to Notebook; true once the copy
// pane shows.
bool copyRowToNotebook(Journey &j, const QString &words)
{
    Screen s;
    if (!j.waitForScreen([&](const Screen &shown) { return !outlineRowLabel(shown, words).isEmpty(); },
            Journey::kWaitMs, &s))
        return false;
    j.click(outlineRowLabel(s, words).center());
    j.waitForQuiet();
    // A click on a row may open the row's menu a moment later: it closes again.
    if (!j.screen().menus().isEmpty()) {
        j.key("Escape");
        j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); });
    }
    if (!j.waitForScreen(
            [](const Screen &shown) { return !shown.menuItem("Edit").isEmpty(); }, Journey::kWaitMs, &s))
        return false;
    j.click(s.menuItem("Edit").center());
    if (!j.waitForScreen([](const Screen &shown) { return !shown.menuItem("Copy to Notebook").isEmpty(); },
            Journey::kWaitMs, &s))
        return false;
    j.click(s.menuItem("Copy to Notebook").center());
    return j.waitForScreen([](const Screen &shown) { return shown.shows(kPaneTitle); });
}

} // namespace

TEST(Journey, TheNotebookChooserMakesANotebookThatReceivesCopiedNotes)
{
    Journey j("notebook-chooser");
    ASSERT_TRUE(j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kChooserBook, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kChooserBook)) << j.screen().describe().toStdString();
    ASSERT_GE(vltest::scrollToText(j).size(), 3);
    const QString passages = vltest::highlightNextPassages(j, 2);
    ASSERT_TRUE(passages.isEmpty()) << passages.toStdString() << j.screen().describe().toStdString();
    const QString source = j.rows("select topicid from e_Topic where localbookmd5 != ''").value(0);
    const QString sourceTitle = j.rows("select title from e_Topic where topicid = '" + source + "'").value(0);
    ASSERT_FALSE(sourceTitle.isEmpty());

    // 1. The first row's Copy to Notebook: the chooser lists the notebook with its pictures.
    j.key("ctrl+6");
    ASSERT_TRUE(copyRowToNotebook(j, kFirstPassage)) << j.screen().describe().toStdString();
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(sourceTitle); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const QRect row = s.label(sourceTitle);
    // The row's pictures lie left of its title: the book's cover, then the notebook's map.
    const QRect pictures(QPoint(row.left() - 130, row.top() - 20), QPoint(row.left() - 2, row.bottom() + 20));
    ASSERT_TRUE(j.waitForShot("picker", [&](const QImage &shot) {
        int cover = 0;
        for (int y = pictures.top(); y <= pictures.bottom(); ++y)
            for (int x = pictures.left(); x <= pictures.right(); ++x) {
                const QColor c = shot.valid(x, y) ? QColor(shot.pixel(x, y)) : QColor(Qt::white);
                cover += qAbs(c.hue() - kChooserBookCover.hue()) < 12 && c.saturation() > 120;
            }
        return cover > 60;
    })) << "the book's cover shows in the row";
    // The map beside it: its nodes drawn on the map's ground.
    const QRect map(QPoint(row.left() - 76, row.top() - 20), QPoint(row.left() - 26, row.bottom() + 20));
    EXPECT_TRUE(j.waitForShot("picker-map", [&](const QImage &shot) {
        return vltest::tintedPixels(shot, map) + vltest::darkPixels(shot, map) > 10;
    })) << "the map shows beside the cover";
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("picker");

    // 2. The + button asks for the title; OK waits for one.
    const QRect add = s.namedControl("New Notebook");
    ASSERT_FALSE(add.isEmpty()) << s.describe().toStdString();
    j.click(add.center());
    ASSERT_FALSE(j.waitForLabel(kTitlePrompt).isEmpty()) << j.screen().describe().toStdString();
    s = j.screen();
    j.click(s.label("OK").center());
    j.waitForQuiet();
    EXPECT_TRUE(j.screen().shows(kTitlePrompt)) << "OK is disabled while the field is empty";
    // The field lies under the prompt.
    const QRect prompt = j.screen().label(kTitlePrompt);
    j.click(QPoint(prompt.center().x(), prompt.bottom() + 30));
    j.waitForQuiet();
    j.type(kNewTitle);
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("title");
    j.click(j.screen().label("OK").center());
    ASSERT_TRUE(
        j.waitForRows("select count(*) from e_BookNote n join e_Topic t on t.topicid = n.topicid where "
                      "t.title = '"
                + kNewTitle + "'",
            [](const QStringList &r) { return r == QStringList { "1" }; }))
        << "the new notebook holds the copy";
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows(kPaneTitle); }))
        << "the pane closed";

    // The workspace shows the new notebook with its copy; back in the library, the book's cover
    // opens the book's notebook again.
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("made");
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Library"); }, Journey::kWaitMs, &s));
    j.click(s.label("Library").center());
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows(kChooserBook); }, Journey::kWaitMs, &s));
    ASSERT_TRUE(j.waitForQuiet());
    // The book grid's cover, above its title: the book opens on its notebook, or first offers its
    // notebooks (the new one holds a note of the book), and the book's own is chosen.
    j.click(s.label(kChooserBook).center() - QPoint(0, 120));
    const auto opened
        = [&](const Screen &shown) { return !shown.windowsTitled("Vellorance - " + sourceTitle).isEmpty(); };
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) { return opened(shown) || shown.shows("Choose a notebook"); },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    if (!opened(s)) {
        ASSERT_TRUE(j.waitForQuiet());
        j.shot("offered");
        j.click(j.screen().label(sourceTitle).center());
    }
    ASSERT_TRUE(j.waitForScreen(opened, Journey::kWaitMs, &s)) << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.key("ctrl+6");

    // 3. The second row's Copy to Notebook lists the new notebook; its row takes the copy.
    ASSERT_TRUE(copyRowToNotebook(j, kSecondPassage)) << j.screen().describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows(kNewTitle); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("second");
    j.click(s.label(kNewTitle).center());
    ASSERT_TRUE(
        j.waitForRows("select count(*) from e_BookNote n join e_Topic t on t.topicid = n.topicid where "
                      "t.title = '"
                + kNewTitle + "'",
            [](const QStringList &r) { return r == QStringList { "2" }; }))
        << j.screen().describe().toStdString();

    // 4. A kill right after loses nothing.
    j.kill();
    EXPECT_EQ(j.rows("select n.highlight_text like '" + kFirstPassage + "%' or n.highlight_text like '"
                  + kSecondPassage
                  + "%' from e_BookNote n join e_Topic t on t.topicid = n.topicid where t.title = '"
                  + kNewTitle + "'"),
        QStringList({ "1", "1" }));
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where topicid = '" + source + "'"), QStringList({ "2" }))
        << "the sources stay";
}
