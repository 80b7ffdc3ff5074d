/*
 * Drives the notebook pane by shortcut keys and clicks, and reads its state back from screen
 * labels, shots and the note table. Click positions come from labels or shots, so the steps wait
 * for the pane or the menu to show before they aim at it. mapArea turns a screen into the
 * rectangle that showMapWithItsNode searches for yellow, while restartOnMindMap leans on
 * clickCover for the way from the shelf into the book. Steps returning a QString answer an empty
 * one on success and the failure's description otherwise.
 */
#include "journeys/NotebookSteps.h"

#include "journeys/ReadingSteps.h"

#include <utility>

namespace vltest {

// With the control missing, a window of 1200 x 800 at 0,0 gives top 80 and a rectangle at 4,80 of
// 1192 x 715. The 4 pixels kept off the sides and the bottom leave the window's edge out of colour
// searches.
QRect mapArea(const Screen &screen)
{
    const QRect mode = screen.label(QStringLiteral("Mind Map"));
    const int top = mode.isEmpty() ? screen.host.top() + 80 : mode.bottom() + 10;
    return QRect(screen.host.left() + 4, top, screen.host.width() - 8, screen.host.bottom() - top - 4);
}

bool showOutlineWithRow(Journey &journey, const QString &row, Screen *last)
{
    journey.key(QStringLiteral("ctrl+6"));
    return journey.waitForScreen(
        [&](const Screen &shown) { return shown.shows(row); }, Journey::kWaitMs, last);
}

// Expects exactly one untitled note in the store beforehand: the count must become 2, and the new
// title must then be the sole non-empty one. Both `first` and `card` are written without a check,
// so neither may be null.
QString titleSecondCard(Journey &journey, const QString &title, QString *first, QString *card)
{
    if (!journey.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
            [](const QStringList &r) { return r == QStringList { QStringLiteral("2") }; }))
        return QStringLiteral("the new card is not stored");
    if (!journey.waitForQuiet()) // its title editor opens
        return QStringLiteral("the new card's title editor does not settle");
    journey.type(title);
    journey.key(QStringLiteral("Return"));
    // A row whose notetitle is null drops out here, since comparing null with '' is not true in
    // SQL. The plain query in the failure text leaves that filter off and so lists the rows of
    // both notes.
    if (!journey.waitForRows(QStringLiteral("select notetitle from e_BookNote where notetitle <> ''"),
            [&](const QStringList &r) { return r == QStringList { title }; }))
        return QStringLiteral("the card's title is not stored: ")
            + journey.rows(QStringLiteral("select notetitle from e_BookNote")).join(';');
    *first = journey
                 .rows(QStringLiteral("select noteid from e_BookNote where ifnull(notetitle, '') <> '%1'")
                           .arg(title))
                 .value(0);
    *card = journey.rows(QStringLiteral("select noteid from e_BookNote where notetitle = '%1'").arg(title))
                .value(0);
    // value(0) gives an empty string when a query has no row, so a missing id ends here instead of
    // reaching the caller as a usable one.
    if (first->isEmpty() || card->isEmpty())
        return QStringLiteral("the first note or the card has no id");
    return {};
}

// Ends right after the click on the segment, without waiting for the map to be drawn; a caller
// that reads the map must wait for it. `shown` is dereferenced on the way and may not be null.
QString restartOnMindMap(Journey &journey, const QString &title, Screen *shown)
{
    if (!journey.start())
        return QStringLiteral("the application did not start: ") + journey.failure();
    if (!clickCover(journey, title))
        return QStringLiteral("the cover was not clicked: ") + journey.screen().describe();
    // The shelf's grid opens the book at its document: Ctrl+7 brings its notebook's map back.
    if (journey.waitForLabel(QStringLiteral("Table of Contents")).isEmpty() || !journey.waitForQuiet())
        return QStringLiteral("the book does not open: ") + journey.screen().describe();
    journey.key(QStringLiteral("ctrl+7"));
    if (!journey.waitForScreen(
            [](const Screen &s) {
                return s.shows(QStringLiteral("Mind Map")) && s.shows(QStringLiteral("Both"));
            },
            Journey::kWaitMs, shown))
        return QStringLiteral("the notebook pane does not show: ") + shown->describe();
    if (!journey.waitForQuiet())
        return QStringLiteral("the notebook pane does not settle");
    // The label's place comes from the screen taken before the pane went quiet, so this click
    // relies on the mode control staying where it first showed.
    journey.click(shown->label(QStringLiteral("Mind Map")).center());
    return {};
}

QRect showMindMapPane(Journey &journey, int leftOutBelow)
{
    journey.key(QStringLiteral("ctrl+7"));
    Screen s;
    if (!journey.waitForScreen([](const Screen &shown) { return shown.shows(QStringLiteral("Mind Map")); },
            Journey::kWaitMs, &s))
        return {};
    const QRect mode = s.label(QStringLiteral("Mind Map"));
    return QRect(
        s.host.left(), mode.bottom() + 10, s.host.width(), s.host.bottom() - mode.bottom() - leftOutBelow);
}

QString showMapWithItsNode(Journey &journey, const QString &shot, Screen *shown, QRect *area, QRect *node)
{
    journey.key(QStringLiteral("ctrl+7"));
    if (!journey.waitForScreen(
            [](const Screen &s) {
                return s.shows(QStringLiteral("Outline")) && s.shows(QStringLiteral("Both"));
            },
            Journey::kWaitMs, shown))
        return QStringLiteral("the notebook pane's mode control does not show: ") + shown->describe();
    *area = mapArea(*shown);
    // Each shot moves the last box into `earlier` and stores the new one in `node`. On the first
    // shot `earlier` is empty, so a box over 100 wide and 200 high cannot pass until a second shot
    // repeats it exactly.
    QRect earlier;
    *node = QRect();
    if (!journey.waitForShot(shot, [&](const QImage &image) {
            earlier = std::exchange(*node, yellowBox(image, *area));
            return node->width() > 100 && node->height() > 200 && *node == earlier;
        }))
        return QStringLiteral("the map shows no node of the note: ")
            + QString::fromStdString(describeRect(*node));
    if (!journey.waitForQuiet())
        return QStringLiteral("the application does not quieten once the map shows");
    return {};
}

// The export button in the notebook pane's top bar with the notebook shown alone.
constexpr int kExportButtonFromRight = 76;
// Measured up from the centre of the "Outline" label, while the other offset runs in from the
// window's right edge; both must follow the bar's layout if that changes.
constexpr int kExportButtonAboveModes = 35;

// The "Outline" label gives the height of the click, so the mode control must already be on
// screen: this step looks once and does not wait for it. Only the menu's row is waited for.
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

} // namespace vltest
