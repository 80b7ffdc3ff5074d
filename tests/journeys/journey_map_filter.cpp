// Filtering the notebook from the workspace's search field: two passages highlighted on two pages,
// View > Mind Map (Ctrl+7) shows both notes' nodes in yellow; typing a word only the second
// passage holds into "Search study notes" dims the other node (it stays on the map, pale) and the
// outline, its segment clicked, lists the matching note alone; emptying the field shows both
// again. A hashtag typed into it dims both, and the field's clear button (x) shows both again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Filter Notes");
// The first passage's row in the outline starts so.
const QString kFirstRow = QStringLiteral("Page 2 starts with");
const QString kField = QStringLiteral("Search study notes");

// A dimmed node: its yellow under a veil of the background, pale but still yellowish.
bool isPaleYellow(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return r > 235 && g > 225 && b >= 200 && b < 246 && r - b > 8;
}

int palePixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += isPaleYellow(shot.pixel(x, y));
    return n;
}

// The yellow nodes of `area`, as bands of rows holding yellow (at least 10 high), top first.
QVector<QRect> yellowBands(const QImage &shot, const QRect &area)
{
    QVector<QRect> bands;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool yellow = vltest::yellowPixels(shot, QRect(area.left(), y, area.width(), 1)) > 20;
        if (yellow && !inBand)
            bands.append(QRect(area.left(), y, area.width(), 1));
        else if (yellow)
            bands.last().setBottom(y);
        inBand = yellow;
    }
    // A node's rounded foot may leave a row of its own below it.
    bands.removeIf([](const QRect &band) { return band.height() < 10; });
    return bands;
}

// Waits until `done` holds for the map on two shots in a row (the zoom and its tiles settled).
bool settled(Journey &j, const QString &name, const std::function<bool(const QImage &)> &done)
{
    int same = 0;
    return j.waitForShot(name, [&](const QImage &shot) {
        same = done(shot) ? same + 1 : 0;
        return same >= 2;
    });
}

// The longest word of `passage` that `other` does not hold.
QString wordOnlyIn(const QString &passage, const QString &other)
{
    QString best;
    const QStringList words
        = passage.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts);
    for (const QString &word : words)
        if (word.size() > best.size() && !other.contains(word, Qt::CaseInsensitive))
            best = word;
    return best.toLower();
}

} // namespace

TEST(Journey, TheSearchFieldDimsTheMapsNodesThatDoNotMatchAndTheOutlineListsTheMatch)
{
    Journey j("mapfilter");
    ASSERT_TRUE(j.addBook("Filter Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const QString highlighted = vltest::openAndHighlightFirstLine(j, kTitle);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // Further on, where no yellow shows, the top line of text highlighted as well.
    Screen s = j.screen();
    const QRect reader = vltest::readerArea(s);
    QVector<QRect> lines;
    for (int turn = 0; turn < 30 && lines.isEmpty(); ++turn) {
        j.wheel(reader.center(), 10);
        QImage rested;
        vltest::waitForSteadyShot(
            j, QStringLiteral("scrolling"), 1, [](const QImage &shot) { return shot; }, &rested, {}, 5000);
        const QVector<QRect> shown = vltest::textLines(rested, reader);
        if (shown.size() >= 2 && vltest::yellowPixels(rested, reader) == 0)
            lines = shown;
    }
    ASSERT_FALSE(lines.isEmpty()) << "lines of another page show without yellow";
    ASSERT_TRUE(vltest::highlightLine(j, lines.at(0), 2));
    const QStringList passages = j.rows("select highlight_text from e_BookNote order by rowid");
    ASSERT_EQ(passages.size(), 2);
    const QString word = wordOnlyIn(passages.at(1), passages.at(0));
    ASSERT_GE(word.size(), 4) << passages.join(" / ").toStdString();
    j.click(QPoint(reader.left() + 8, lines.at(0).top() - 30)); // the page's margin closes the menu
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }));

    // The notebook alone as its map, the search field on the bar: both nodes in yellow.
    const QRect pane = vltest::showMindMapPane(j, 60);
    ASSERT_FALSE(pane.isEmpty()) << j.screen().describe().toStdString();
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows(kField); }, Journey::kWaitMs, &s))
        << "the bar's search field shows its placeholder: " << s.describe().toStdString();
    ASSERT_TRUE(settled(j, "both", [&](const QImage &shot) { return yellowBands(shot, pane).size() == 2; }))
        << "the map shows two yellow nodes";

    // The word typed into the field: half a second after the last key the other node is dimmed,
    // the matching one keeps its yellow.
    const QRect field = s.label(kField);
    j.click(field.center());
    ASSERT_TRUE(j.waitForQuiet());
    j.type(word);
    EXPECT_TRUE(settled(j, "filtered",
        [&](const QImage &shot) {
            return yellowBands(shot, pane).size() == 1 && palePixels(shot, pane) > 1000;
        }))
        << "one node keeps its yellow, the other shows dimmed (filter \"" << word.toStdString() << "\")";

    // The outline (its segment clicked: the keys go to the field) lists the matching note alone.
    j.click(j.screen().label(QStringLiteral("Outline")).center());
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return shown.shows(QStringLiteral("Outline")) && shown.labelsContaining(kFirstRow).isEmpty()
                && !shown.labelsContaining(word).isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the outline lists the match alone: " << s.describe().toStdString();
    j.shot("outline-filtered");

    // The field emptied: the outline lists both notes, the map shows both nodes in yellow.
    j.click(field.center());
    j.key("ctrl+a");
    j.key("BackSpace");
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return !shown.labelsContaining(kFirstRow).isEmpty() && !shown.labelsContaining(word).isEmpty();
        },
        Journey::kWaitMs, &s))
        << "both notes are listed again: " << s.describe().toStdString();
    j.click(j.screen().label(QStringLiteral("Mind Map")).center());
    EXPECT_TRUE(settled(j, "cleared", [&](const QImage &shot) {
        return yellowBands(shot, pane).size() == 2;
    })) << "both nodes show in yellow again";

    // A hashtag no note holds typed into the field dims both nodes; the field's clear button (x),
    // at the right end of the field, empties it and both nodes show in yellow again.
    j.click(field.center());
    ASSERT_TRUE(j.waitForQuiet());
    j.type("#" + word);
    EXPECT_TRUE(settled(j, "hashtag-filtered", [&](const QImage &shot) {
        return yellowBands(shot, pane).isEmpty() && palePixels(shot, pane) > 2000;
    })) << "both nodes dimmed by the hashtag filter";
    const QImage typed = j.grab();
    // The clear button: the rightmost grey in the field's row, right of the typed text.
    int clearX = -1;
    for (int x = field.left(); x < field.left() + 340; ++x)
        for (int y = field.center().y() - 5; y <= field.center().y() + 5; ++y)
            if (qGray(typed.pixel(x, y)) < 190)
                clearX = x;
    ASSERT_GT(clearX, field.left() + 40) << "the clear button shows right of the text";
    j.click(QPoint(clearX - 5, field.center().y()));
    EXPECT_TRUE(settled(j, "hashtag-cleared", [&](const QImage &shot) {
        return yellowBands(shot, pane).size() == 2;
    })) << "the cleared field clears the hashtag filter: both nodes in yellow";
    EXPECT_EQ(j.rows("select count(*) from e_BookNote").value(0), "2") << "filtering changes no note";
}
