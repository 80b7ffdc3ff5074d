/*
 * Finds things in the shelf and the reader, partly from the labels and windows of a Screen and
 * partly by measuring pixels in shots, and turns the places found into clicks, drags and wheel
 * turns. Fixed strip sizes cut the window into the reader, the note line's column and the books
 * pane, and colour tests inside those areas yield text lines, passages and swatches. A highlight
 * runs from textLines, which offers a line, through highlightLine, which drags over it and picks
 * the swatch, to noteMenu, which must see the note's menu before a margin click closes it. Whether
 * a note was made is judged by the row count of e_BookNote, so callers pass the total they expect.
 */
#include "journeys/ReadingSteps.h"

#include "support/ShotChecks.h"

#include <QColor>
#include <functional>

namespace vltest {

namespace {

// The workspace's bar with the reader pane's header strip at its foot, the browse strip's row
// (back, forward, search) with the tool bar under it, and the note line's column (its width with
// the pane switch), in points of the interface.
constexpr int kTopStrip = 72;
constexpr int kToolBar = 80;
constexpr int kNoteLineColumn = 330;
// The shelf: its column beside the content panel, its tab bar above it; a grid item's cover lies
// above its title.
constexpr int kShelfColumn = 216;
constexpr int kShelfTabBar = 40;
constexpr int kGridCoverWidth = 140;
constexpr int kGridCoverHeight = 125;
// Runs from the title's top edge to the cover's top edge; with a cover 125 high this leaves a gap
// of 10 above the title.
constexpr int kGridCoverAboveTitle = 135;

// Strong red and green with clearly weaker blue. A pixel of 250,220,120 passes; white fails on
// blue, and so does the tool tip's ground 255,255,220, as 220 is not below 210. Every yellow
// search here shares this test, so a changed bound moves all of them.
bool isYellow(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return r > 200 && g > 180 && b < 210 && r - b > 40;
}

// Pixels of `area` yellow in `after` that were not in `before` (the menu may hide a passage
// that was yellow before).
int newYellowPixels(const QImage &before, const QImage &after, const QRect &area)
{
    int n = 0;
    // Clipping to both images keeps each pixel read in bounds even when the two grabs differ in
    // size.
    const QRect a = area.intersected(after.rect()).intersected(before.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += isYellow(after.pixel(x, y)) && !isYellow(before.pixel(x, y));
    return n;
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 110;
}

} // namespace

// A window of 1200 x 800 at 0,0 gives 0,72 with 870 x 648: 330 columns go to the note line, 72
// rows to the top strip and 80 to the tool bar.
QRect readerArea(const Screen &screen)
{
    const QRect host = screen.host;
    return QRect(host.left(), host.top() + kTopStrip, host.width() - kNoteLineColumn,
        host.height() - kTopStrip - kToolBar);
}

// An estimate, since each sample stands for four pixels: the test for more than 100000 in
// openBookFromCover needs over 25000 matching samples. A channel may differ by up to 23 from
// `colour`; 24 is already too far.
int pixelsOf(const QImage &shot, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24;
        }
    return n * 4;
}

// Averages the places of all matching samples, so two separate patches give a point between them,
// which may lie on neither. Narrow `area` to one patch when the point is to be clicked.
QPoint centreOf(const QImage &shot, const QRect &area, const QColor &colour)
{
    qint64 sx = 0, sy = 0, n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n ? QPoint(int(sx / n), int(sy / n)) : QPoint();
}

// The shelf's column and tab bar come off the size as well as the position, which keeps the right
// and bottom edges on the window's own.
QRect booksPane(const Screen &screen)
{
    return QRect(screen.host.left() + kShelfColumn, screen.host.top() + kShelfTabBar,
        screen.host.width() - kShelfColumn, screen.host.height() - kShelfTabBar);
}

// Testing the label's centre against the pane keeps the same text in the shelf's column or the tab
// bar from being taken for a grid item. With equal titles inside the pane the first label in the
// screen's order wins.
QRect booksPaneLabel(const Screen &screen, const QString &text)
{
    const QRect pane = booksPane(screen);
    for (const Screen::Label &label : screen.labels)
        if (label.text == text && pane.contains(label.rect.center()))
            return label.rect;
    return {};
}

// The cover is worked out from its title, not seen, which is why an item without a drawn picture
// can still be clicked. A label centred at x 500 with its top at 400 gives 430,265 with 140 x 125.
QRect gridCover(const Screen &screen, const QString &title)
{
    const QRect label = booksPaneLabel(screen, title);
    if (label.isEmpty())
        return {};
    return QRect(label.center().x() - kGridCoverWidth / 2, label.top() - kGridCoverAboveTitle,
        kGridCoverWidth, kGridCoverHeight);
}

namespace {

// Waits until the grid shows the item titled `title`, and clicks its cover once two looks in a row
// find it in the same place (the grid fills in steps, and a scan may still bring books in).
bool clickSettledEntry(Journey &journey, const QString &title)
{
    const auto shown = [&](const Screen &screen) { return !booksPaneLabel(screen, title).isEmpty(); };
    Screen s;
    // The first look may take a minute, as a scan may still be bringing the book in; later looks
    // use the usual wait.
    if (!journey.waitForScreen(shown, 60000, &s))
        return false;
    // Starts empty, so the first look never matches and a click takes at least two. If the item
    // keeps moving for ten looks, nothing is clicked and the answer is false.
    QRect before;
    for (int look = 0; look < 10; ++look) {
        journey.waitForQuiet(800);
        if (!journey.waitForScreen(shown, Journey::kWaitMs, &s))
            return false;
        const QRect now = gridCover(s, title);
        if (now == before) {
            journey.click(now.center());
            return true;
        }
        before = now;
    }
    return false;
}

} // namespace

bool clickCover(Journey &journey, const QString &title)
{
    return clickSettledEntry(journey, title);
}

bool clickBookEntry(Journey &journey, const QString &title)
{
    return clickSettledEntry(journey, title);
}

// The outcome of the wait is dropped on purpose of the answer: the count is read afresh, so after
// a timeout the caller gets the real number to compare and report.
int storedNotesNow(Journey &journey, int expected)
{
    journey.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == expected; });
    return storedNotes(journey);
}

bool dialogShows(const Screen &shown)
{
    for (const Screen::Window &w : shown.windows)
        if (w.kind == QStringLiteral("dialog") && w.active)
            return true;
    return false;
}

bool openBookFromCover(Journey &journey, const QString &title, const QColor &cover)
{
    if (!clickCover(journey, title))
        return false;
    // Cuts 60 pixels off the top and bottom of the window, so the bars there add nothing to the
    // count of cover colour.
    const QRect reader = journey.screen().host.adjusted(0, 60, 0, -60);
    // Kept to 3 seconds because a book read before opens at another page and never fills with the
    // cover's colour. The longer wait for the "Table of Contents" label then decides.
    const bool atCover = journey.waitForShot(
        QStringLiteral("opened"), [&](const QImage &shot) { return pixelsOf(shot, reader, cover) > 100000; },
        3000);
    return atCover || !journey.waitForLabel(QStringLiteral("Table of Contents"), 20000).isEmpty();
}

// Either the reader or the book's item in the grid ends the first wait. When only the grid was
// seen, a second look after things go quiet decides whether a click is needed; clicking at once
// could hit a library that is about to give way to the book.
bool reopenBook(Journey &journey, const QString &title)
{
    const auto reading = [](const Screen &shown) { return shown.shows(QStringLiteral("Table of Contents")); };
    Screen s;
    if (!journey.waitForScreen(
            [&](const Screen &shown) { return reading(shown) || !booksPaneLabel(shown, title).isEmpty(); },
            Journey::kWaitMs, &s))
        return false;
    // The library may show for a moment before the book it left comes back.
    if (!reading(s) && journey.waitForQuiet())
        s = journey.screen();
    return reading(s) || openBookFromCover(journey, title);
}

// Returns a list that is either empty or has more than kNoteMenuDelete items, at least 7, so after
// an emptiness check any NoteMenuItem is a valid index. A menu with even one titled item is passed
// over, which keeps the selection menu with its "Copy" out.
QVector<Screen::Label> noteMenu(Journey &journey)
{
    // The note's menu is the one of pictures only, no titles.
    const auto pictures = [](const Screen &shown) {
        for (const Screen::Window &menu : shown.menus()) {
            bool titled = false;
            for (const Screen::Label &item : menu.items)
                titled = titled || !item.text.isEmpty();
            if (!titled && menu.items.size() > kNoteMenuDelete)
                return menu.items;
        }
        return QVector<Screen::Label>();
    };
    Screen s;
    journey.waitForScreen(
        [&](const Screen &shown) { return !pictures(shown).isEmpty(); }, Journey::kWaitMs, &s);
    // The test runs again on the last screen, so a wait that timed out comes back as an empty list
    // without a separate check.
    return pictures(s);
}

QVector<Screen::Label> selectionMenu(Journey &journey, Screen *last)
{
    QVector<Screen::Label> items;
    journey.waitForScreen(
        [&](const Screen &shown) {
            for (const Screen::Window &menu : shown.menus()) {
                // Both conditions count: "Copy" tells this menu from one of pictures only, and ten
                // items are Copy, speech, four colours, text, voice, dictionary and search, so a
                // shorter menu that also offers "Copy" does not match.
                if (!menu.item("Copy").isEmpty() && menu.items.size() >= 10) {
                    items = menu.items;
                    return true;
                }
            }
            return false;
        },
        Journey::kWaitMs, last);
    return items;
}

bool restShowsName(Journey &journey, const QRect &control, const QString &name, Screen *last)
{
    if (control.isEmpty() || name.isEmpty())
        return false;
    // Lands a little below the centre first, 6 pixels for a control 20 high, so the next move is a
    // real one even if the pointer already rested on the centre.
    journey.move(control.center() + QPoint(0, control.height() / 4 + 1));
    journey.move(control.center());
    return journey.waitForScreen(
        [&](const Screen &shown) { return shown.toolTip() == name; }, Journey::kWaitMs, last);
}

// Takes the tip's place from `rested`, so the pointer must stay where restShowsName left it. With
// several tool tip windows the last in the list is used.
bool shotShowsToolTip(Journey &journey, const QString &name, const Screen &rested)
{
    QRect tip;
    for (const Screen::Window &w : rested.windows)
        if (w.kind == QLatin1String("tooltip"))
            tip = w.rect;
    if (tip.isEmpty())
        return false;
    // Qt's tool tip ground: a pale yellow no page or control of ours is drawn in.
    return journey.waitForShot(name, [&](const QImage &shot) {
        // An eighth of the window is enough, as the tip's text and border cover part of the
        // ground. A tip of 160 x 24 needs an estimate above 480.
        return pixelsOf(shot, tip, QColor(255, 255, 220)) > tip.width() * tip.height() / 8;
    });
}

// Scans row by row: a row with dark pixels opens or widens a band, a clear one closes it. Dark
// rows 100 to 119 followed by a clear row 120 give a height of 20 and a rectangle from 100 to 119.
// Only dark extent counts, so a highlight's ground reaches beyond the rectangle.
QVector<QRect> textLines(const QImage &shot, const QRect &area)
{
    QVector<QRect> lines;
    const QRect a = area.intersected(shot.rect());
    int top = -1, left = 0, right = 0;
    // Runs one row past the area. That row is never read and counts as clear, which closes a line
    // still open at the bottom edge; without it such a line would be lost.
    for (int y = a.top(); y <= a.bottom() + 1; ++y) {
        int dark = 0, first = -1, last = -1;
        if (y <= a.bottom()) {
            for (int x = a.left(); x <= a.right(); ++x) {
                if (isDark(shot.pixel(x, y))) {
                    ++dark;
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
        }
        // A row with a few dark pixels belongs to a line of text; a clear row ends it.
        if (dark >= 3) {
            if (top < 0) {
                top = y;
                left = first;
                right = last;
            }
            left = qMin(left, first);
            right = qMax(right, last);
        } else if (top >= 0) {
            // Lines of body text are 8 to 90 pixels high (the page fills the reader's width);
            // taller bands are pictures or the page's number.
            if (y - top >= 8 && y - top <= 90 && right - left > 200)
                lines << QRect(QPoint(left, top), QPoint(right, y - 1));
            top = -1;
        }
    }
    return lines;
}

// Looks before it turns the wheel, so a page that already shows enough lines stays put. An empty
// answer means twelve looks failed.
QVector<QRect> scrollToText(Journey &journey, int count)
{
    const Screen s = journey.screen();
    const QRect area = readerArea(s);
    for (int turn = 0; turn < 12; ++turn) {
        const QVector<QRect> lines = textLines(journey.grab(), area);
        if (lines.size() >= count)
            return lines;
        journey.wheel(area.center(), 5);
        // The wheel's pages settle within a moment; a grab before that only sees fewer lines.
        QImage settled;
        // With the image itself as the measure and `times` at 1, two equal shots in a row count as
        // settled. The result is ignored: after 5 seconds of movement the next look is taken
        // anyway.
        waitForSteadyShot(
            journey, QStringLiteral("scrolling"), 1, [](const QImage &shot) { return shot; }, &settled, {},
            5000);
    }
    return {};
}

// Counts every pixel, unlike pixelsOf, so thresholds for the two are not interchangeable for thin
// shapes.
int yellowPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += isYellow(shot.pixel(x, y));
    return n;
}

// For a window of 1200 x 800 at 0,0 the reader ends at x 869, so the column starts at 899 and is
// 300 wide. The 30 pixels skipped keep the page's edge out of the search for cards.
QRect noteLineColumn(const Screen &screen)
{
    // From the window's top: a card being typed into stands at the top of the column.
    const QRect reader = readerArea(screen);
    return QRect(reader.right() + 30, screen.host.top(), screen.host.right() - reader.right() - 30,
        reader.bottom() - screen.host.top());
}

// Each band spans the whole column, so only its top and bottom say anything about the card. In a
// column 300 wide a row needs 150 yellow pixels, and a single row below that splits a band in two.
QVector<QRect> yellowCards(const QImage &shot, const QRect &column)
{
    QVector<QRect> bands;
    const QRect a = column.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int n = 0;
        for (int x = a.left(); x <= a.right(); ++x)
            n += isYellow(shot.pixel(x, y));
        if (n < a.width() / 2)
            continue;
        if (!bands.isEmpty() && bands.last().bottom() == y - 1)
            bands.last().setBottom(y);
        else
            bands.append(QRect(a.left(), y, a.width(), 1));
    }
    // A title band is 12 points high; the focus card's border in the note's colour is a line.
    bands.removeIf([](const QRect &band) { return band.height() < 5; });
    return bands;
}

QPoint yellowCentre(const QImage &shot, const QRect &area)
{
    qint64 sx = 0, sy = 0, n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (isYellow(shot.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    return n ? QPoint(int(sx / n), int(sy / n)) : QPoint();
}

// One stray yellow sample stretches the box, so `area` should hold nothing else yellow. As each
// sample adds a 2 x 2 square, the box may reach one pixel past the area's right or bottom edge.
QRect yellowBox(const QImage &shot, const QRect &area)
{
    QRect box;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2)
            if (isYellow(shot.pixel(x, y)))
                box = box.united(QRect(x, y, 2, 2));
    return box;
}

QRect whiteBox(const QImage &shot, const QRect &area, const QRect &outside)
{
    QRect box;
    const QRect a = area.intersected(shot.rect());
    // The mask drops the alpha byte, and the match is exact: 254,255,255 does not count, so
    // smoothed edges stay out. The default `outside` is empty and contains no point.
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2)
            if (!outside.contains(x, y) && (shot.pixel(x, y) & 0xffffff) == 0xffffff)
                box = box.united(QRect(x, y, 2, 2));
    return box;
}

// The yellow swatch has no label to look for, so it is found as yellow that appeared after the
// drag. `notesAfter` is the store's total and not an increase: with two notes there already, pass
// 3.
bool highlightLine(Journey &journey, const QRect &line, int notesAfter)
{
    const Screen s = journey.screen();
    // Has to be grabbed before the drag, since everything yellow in it is later discounted as
    // older highlights.
    const QImage before = journey.grab();
    // Starts and ends 2 pixels inside the line's dark extent, at mid height, so the drag stays on
    // its text.
    journey.drag(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
    // The selection menu shows its colour swatches; the yellow one is the only new yellow away
    // from the passage.
    QImage menu;
    const bool shown = journey.waitForShot(QStringLiteral("selection-menu"), [&](const QImage &shot) {
        menu = shot;
        return newYellowPixels(before, shot, s.host) > 150;
    });
    if (!shown)
        return false;
    // Blacks out what was yellow before and the line's own rows with 4 to spare on either side.
    // Otherwise yellowCentre would average those pixels with the swatch and the click would land
    // between them.
    QImage fresh = menu;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            if (isYellow(before.pixel(x, y)) || (y >= line.top() - 4 && y <= line.bottom() + 4))
                fresh.setPixel(x, y, qRgb(0, 0, 0));
    const QPoint swatch = yellowCentre(fresh, s.host);
    if (swatch.isNull())
        return false;
    journey.click(swatch);
    return journey.waitForRows(QStringLiteral("select count(*) from e_BookNote"),
        [&](const QStringList &rows) { return rows.value(0).toInt() == notesAfter; });
}

int storedNotes(const Journey &journey)
{
    const QStringList rows = journey.rows(QStringLiteral("select count(*) from e_BookNote"));
    // Tells a query without an answer, -1, from a store that holds no notes, 0.
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

// The total of 1 asked of highlightLine means the store must be empty when this is called.
QString openAndHighlightFirstLine(Journey &journey, const QString &title)
{
    if (!openBookFromCover(journey, title))
        return QStringLiteral("the book did not open: ") + journey.screen().describe();
    const QVector<QRect> lines = scrollToText(journey);
    if (lines.size() < 3)
        return QStringLiteral("the reader shows no lines of text");
    if (!highlightLine(journey, lines.at(0), 1))
        return QStringLiteral("the first line was not highlighted");
    if (noteMenu(journey).isEmpty())
        return QStringLiteral("the new note's menu did not show");
    // The click goes 120 pixels above the line and 40 in from the window's left, away from text
    // and menu. It comes after noteMenu has seen the menu, as a click made sooner would leave the
    // menu to open afterwards.
    journey.click(QPoint(journey.screen().host.left() + 40, lines.at(0).top() - 120));
    if (!journey.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }))
        return QStringLiteral("the note's menu did not close: ") + journey.screen().describe();
    return {};
}

// The book and the defaults go in before start(), so the application finds both when it comes up.
// The file's name is the title plus ".pdf", and the same title then finds the cover in the grid.
QString startWithOneHighlight(Journey &journey, const JourneyBookSpec &book)
{
    if (!journey.addBook(book.title + QStringLiteral(".pdf"), journeyBook(book)))
        return QStringLiteral("the book could not be put in the documents folder");
    if (!journey.profile().seedDefaults(AppRun::promptsSeen()))
        return QStringLiteral("the profile could not be set up");
    if (!journey.start())
        return QStringLiteral("the application did not start: ") + journey.failure();
    return openAndHighlightFirstLine(journey, book.title);
}

QString newCardComment(Journey &journey)
{
    if (!journey.waitForQuiet())
        return QStringLiteral("the card does not settle");
    journey.key(QStringLiteral("ctrl+n"));
    Screen s;
    if (!journey.waitForScreen(
            [](const Screen &shown) { return shown.shows("Done") && shown.webs.size() >= 2; }, 30000, &s))
        return QStringLiteral("the card's comment editor does not open: ") + s.describe();
    QRect editor;
    // Picks the web view with the greatest top: of two at 120 and 480 the one at 480 is taken. The
    // screen must list at least two, or the card's own page would be mistaken for the editor.
    for (const Screen::Web &web : s.webs) {
        if (web.rect.top() > editor.top())
            editor = web.rect; // the comment editor lies under the card's page
    }
    const auto caretIn = [](const Screen &shown) {
        for (const Screen::Web &web : shown.webs) {
            if (web.editing)
                return true;
        }
        return false;
    };
    // Each of three clicks gets 10 seconds to bring the caret, as one made while the page loads
    // may be lost. A caret in any web view counts as success.
    for (int click = 0; click < 3; ++click) {
        if (!journey.waitForQuiet())
            return QStringLiteral("the comment editor does not settle");
        journey.click(editor.center());
        if (journey.waitForScreen(caretIn, 10000, &s))
            return {};
    }
    return QStringLiteral("the card's comment editor shows no caret: ") + s.describe();
}

QRect shownPassage(Journey &journey)
{
    QRect passage;
    journey.waitForShot(QStringLiteral("passage"), [&](const QImage &shot) {
        // A line qualifies with more yellow pixels than it is wide, so one 600 wide needs over 600
        // and a few stray ones do not do. Later matches overwrite earlier ones, which leaves the
        // lowest.
        for (const QRect &line : textLines(shot, readerArea(journey.screen()))) {
            if (yellowPixels(shot, line) > line.width())
                passage = line;
        }
        return !passage.isEmpty();
    });
    return passage;
}

QString highlightSecondLineTitled(Journey &journey, const QString &title, QVector<QRect> *lines)
{
    *lines = scrollToText(journey);
    if (lines->size() < 3)
        return QStringLiteral("fewer than three text lines in view");
    // Waits for a total of one note, and the title is later compared with the first row, so the
    // store must be empty beforehand.
    if (!highlightLine(journey, lines->at(1), 1))
        return QStringLiteral("the second line did not turn yellow");
    const QVector<Screen::Label> menu = noteMenu(journey);
    if (menu.isEmpty())
        return QStringLiteral("no note menu: ") + journey.screen().describe();
    journey.click(menu.at(kNoteMenuComment).rect.center());
    // The button's place is kept from before the typing and clicked after it; the quiet wait lets
    // the editor finish opening so that the title's first letters are not lost.
    const QRect done = journey.waitForLabel(QStringLiteral("Done"));
    if (done.isEmpty() || !journey.waitForQuiet())
        return QStringLiteral("the comment did not open: ") + journey.screen().describe();
    journey.type(title);
    journey.click(done.center());
    if (!journey.waitForRows(QStringLiteral("select notetitle from e_BookNote"),
            [&](const QStringList &rows) { return rows.value(0) == title; }))
        return QStringLiteral("the title is not the note's title in the store");
    return {};
}

namespace {

// The first line of text the reader shows after its last yellow line (the first line when none
// is yellow); empty when there is none.
QRect nextPlainLine(Journey &j)
{
    const QImage shot = j.grab();
    const QVector<QRect> lines = textLines(shot, readerArea(j.screen()));
    int next = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (yellowPixels(shot, lines.at(i).adjusted(0, -2, 0, 2)) > 200)
            next = i + 1;
    }
    // When the last line is the yellow one, `next` equals the size and value() gives an empty
    // rectangle, which the caller reports as no line left.
    return lines.value(next);
}

} // namespace

QString highlightNextPassages(Journey &j, int count)
{
    // Notes already stored are counted in: starting from 1, two passages wait for totals of 2 and
    // then 3.
    const int before = storedNotes(j);
    for (int i = 0; i < count; ++i) {
        const QRect line = nextPlainLine(j);
        if (line.isEmpty())
            return QStringLiteral("no line left to highlight for note %1").arg(i + 1);
        if (!highlightLine(j, line, before + i + 1))
            return QStringLiteral("note %1 was not made").arg(i + 1);
        if (noteMenu(j).isEmpty())
            return QStringLiteral("the menu of note %1 did not show").arg(i + 1);
        // Clamped to stay on the page. With the reader's top at 72, a line at 150 would put the
        // click at 30, in the bar above, so 82 is used; a line at 400 gives 280.
        const int margin = qMax(line.top() - 120, readerArea(j.screen()).top() + 10);
        j.click(QPoint(j.screen().host.left() + 40, margin));
        // The reader shows no selection menu for the next drag until a second click on the page
        // after the note's menu closed (a fault of the reader's, reported).
        j.waitForQuiet();
        j.click(QPoint(j.screen().host.left() + 40, margin));
        if (!j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); })
            || !j.waitForQuiet())
            return QStringLiteral("the menu of note %1 did not close").arg(i + 1);
    }
    return {};
}

} // namespace vltest
