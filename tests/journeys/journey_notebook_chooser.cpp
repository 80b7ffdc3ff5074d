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

const QString kTitle = QStringLiteral("Field Notes");
const QString kFirst = QStringLiteral("Page 2 starts");
const QString kSecond = QStringLiteral("Vellum quinces");
const QString kPaneTitle = QStringLiteral("Copy 1 Notes to a Notebook");
const QString kNewTitle = QStringLiteral("Gathered");
const QString kTitlePrompt = QStringLiteral("The title of the new notebook:");
const QColor kCover = vltest::JourneyBookSpec().cover;

// The outline's label that starts with `words` (empty when none shows).
QRect rowLabel(const Screen &s, const QString &words)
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
    if (!j.waitForScreen(
            [&](const Screen &shown) { return !rowLabel(shown, words).isEmpty(); }, Journey::kWaitMs, &s))
        return false;
    j.click(rowLabel(s, words).center());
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
    ASSERT_TRUE(j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    ASSERT_GE(vltest::scrollToText(j).size(), 3);
    const QString passages = vltest::highlightNextPassages(j, 2);
    ASSERT_TRUE(passages.isEmpty()) << passages.toStdString() << j.screen().describe().toStdString();
    const QString source = j.rows("select topicid from e_Topic where localbookmd5 != ''").value(0);
    const QString sourceTitle = j.rows("select title from e_Topic where topicid = '" + source + "'").value(0);
    ASSERT_FALSE(sourceTitle.isEmpty());

    // 1. The first row's Copy to Notebook: the chooser lists the notebook with its pictures.
    j.key("ctrl+6");
    ASSERT_TRUE(copyRowToNotebook(j, kFirst)) << j.screen().describe().toStdString();
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &shown) { return shown.shows(sourceTitle); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    const QRect row = s.label(sourceTitle);
    // The row's pictures lie left of its title: the book's cover, then the notebook's map.
    const QRect pictures(
        QPoint(s.label(kPaneTitle).left() - 200, row.top() - 10), QPoint(row.left() - 4, row.bottom() + 10));
    ASSERT_TRUE(j.waitForShot("picker", [&](const QImage &shot) {
        return vltest::countPixels(shot, pictures, [](const QColor &c) { return c.saturation() > 80; }) > 100;
    })) << "the book's cover shows in the row";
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

    // 3. The second row's Copy to Notebook lists the new notebook; its row takes the copy.
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(copyRowToNotebook(j, kSecond)) << j.screen().describe().toStdString();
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
    EXPECT_EQ(j.rows("select n.highlight_text like '" + kFirst + "%' or n.highlight_text like '" + kSecond
                  + "%' from e_BookNote n join e_Topic t on t.topicid = n.topicid where t.title = '"
                  + kNewTitle + "'"),
        QStringList({ "1", "1" }));
    EXPECT_EQ(
        j.rows("select count(*) from e_BookNote where topicid = '" + source + "'"), QStringList({ "2" }))
        << "the sources stay";
}
