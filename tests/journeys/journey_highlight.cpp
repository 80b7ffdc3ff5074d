// Highlighting: a passage dragged across with the mouse opens the selection menu beside it, its
// titles in words and its pictures drawn; Escape closes it, and so does a click in the page's
// margin, after which the next drag opens it again. A colour from it turns the passage
// yellow and stores the note in the book's notebook; the note line, opened with its switch, shows
// the note's card at the passage's height. After a restart the note line is open again and the
// passage yellow, and a click on it brings its card; a highlight made right before a crash
// (SIGKILL) is there after the next start, which shows the library laid out as on any start. A
// highlight made with the column open opens its card for typing; the typed title is stored, and
// after a restart that card shows without a click.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Highlight Manual");
const QColor kCover(30, 120, 200);
constexpr int kPages = 6;

bool showsCover(const Screen &s)
{
    return !vltest::gridCover(s, kTitle).isEmpty();
}

// The book's cover in the shelf's grid (empty when the grid does not show it).
QRect libraryPage(const Screen &s)
{
    return vltest::gridCover(s, kTitle);
}

int counterPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    }
    return 0;
}

// Pixels of `area` whose colour matches `test`, every second pixel of every second row (x4).
template <typename Test> int pixelsWhere(const QImage &shot, const QRect &area, Test test)
{
    int n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); y += 2)
        for (int x = a.left(); x <= a.right(); x += 2)
            n += test(shot.pixelColor(x, y));
    return n * 4;
}

bool isCover(const QColor &c)
{
    return qAbs(c.red() - kCover.red()) < 24 && qAbs(c.green() - kCover.green()) < 24
        && qAbs(c.blue() - kCover.blue()) < 24;
}

// The light yellow of a highlight (the first colour of the menu) under and around black text.
bool isHighlightYellow(const QColor &c)
{
    return c.red() > 200 && c.green() > 190 && c.blue() < 215 && c.red() - c.blue() > 30;
}

// A menu item drawn as the yellow swatch: a yellow disc in the middle of its row on the menu's
// own ground (a highlighted passage under a menu not drawn yet is yellow at its edge too).
bool showsYellowSwatch(const QImage &shot, const QRect &item)
{
    const QPoint edge(item.left() + 12, item.center().y());
    return shot.rect().contains(item) && isHighlightYellow(shot.pixelColor(item.center()))
        && !isHighlightYellow(shot.pixelColor(edge));
}

// The selection menu's yellow item once the menu is drawn: the one item showing the yellow swatch
// while no other item's middle is yellow (a menu placed but not drawn yet shows the page under it,
// and a highlighted passage there is yellow under several rows); empty until then.
QRect drawnYellowItem(const QImage &shot, const Screen::Window &menu)
{
    QRect found;
    int yellowMiddles = 0;
    for (const Screen::Label &item : menu.items) {
        if (!shot.rect().contains(item.rect))
            return {};
        yellowMiddles += isHighlightYellow(shot.pixelColor(item.rect.center())) ? 1 : 0;
        if (item.text.isEmpty() && showsYellowSwatch(shot, item.rect))
            found = item.rect;
    }
    return yellowMiddles == 1 ? found : QRect();
}

// The text lines in `area`: bands of rows with dark pixels, each with the extent of its ink; the
// page number at the top of a page is left out (too narrow to be a line of text).
QVector<QRect> textLines(const QImage &shot, const QRect &area)
{
    QVector<QRect> lines;
    QRect current;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = a.left(); x <= a.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 100) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0) {
            const QRect row(left, y, right - left + 1, 1);
            current = current.isNull() ? row : current.united(row);
        } else if (!current.isNull()) {
            if (current.height() > 12 && current.width() > 300)
                lines << current;
            current = {};
        }
    }
    return lines;
}

// Bands of rows holding highlight yellow in `area` (each at least a few rows high).
QVector<QRect> yellowBands(const QImage &shot, const QRect &area)
{
    QVector<QRect> bands;
    QRect current;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = a.left(); x <= a.right(); x += 2) {
            if (isHighlightYellow(shot.pixelColor(x, y))) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (right - left > 40) {
            const QRect row(left, y, right - left + 1, 1);
            current = current.isNull() ? row : current.united(row);
        } else if (!current.isNull()) {
            if (current.height() > 10)
                bands << current;
            current = {};
        }
    }
    return bands;
}

// A menu title a person reads: words, not a string key like "CopyHighlight".
bool isEnglishTitle(const QString &title)
{
    static const QRegularExpression words(QStringLiteral("^[A-Z]?[a-z]+( [A-Za-z]?[a-z]+)*\\.*$"));
    return words.match(title).hasMatch();
}

// The selection menu shown now: the topmost menu drawn in the window (empty when none).
Screen::Window selectionMenu(const Screen &s)
{
    const QVector<Screen::Window> menus = s.menus();
    return menus.isEmpty() ? Screen::Window {} : menus.last();
}

bool noteLineOpen(const Screen &s)
{
    return s.shows(QStringLiteral("W+")) && s.shows(QStringLiteral("W-"));
}

// The note line's card in the note's yellow whose title band lies nearest the height `nearY`: the
// band and the 24 points of the card under it (an untitled note's card shows its band alone);
// empty when none shows.
QRect yellowCard(Journey &j, const Screen &s, int nearY)
{
    QRect best;
    for (const QRect &band : vltest::yellowCards(j.grab(), vltest::noteLineColumn(s))) {
        if (best.isEmpty() || qAbs(band.center().y() - nearY) < qAbs(best.center().y() - nearY))
            best = band;
    }
    return best.isEmpty() ? best : best.adjusted(0, 0, 0, 24);
}

// The book's text lines as the pages carry them (journeyBook's default lines) on page `page`.
QStringList pageText(int page)
{
    QStringList out;
    for (const QString &line : vltest::JourneyBookSpec {}.lines)
        out << (line.contains("%1") ? line.arg(page) : line);
    return out;
}

// Clicks the book's cover until the reader shows the book (its page slider); false when it never
// opens. A click on the library page right after it was shown is sometimes not taken as a link
// click: a person clicks again.
bool openFromLibrary(Journey &j)
{
    for (int click = 1; click <= 3; ++click) {
        Screen s;
        if (!j.waitForQuiet() || !j.waitForScreen(showsCover, 20000, &s))
            return false;
        j.click(vltest::gridCover(s, kTitle).center());
        if (j.waitForScreen([](const Screen &shown) { return counterPage(shown) != 0; }, 10000))
            return true;
    }
    return false;
}

// Pixels of `area` that differ between two shots of the same screen.
int differingPixels(const QImage &before, const QImage &after, const QRect &area)
{
    int n = 0;
    const QRect a = area & before.rect() & after.rect();
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += before.pixel(x, y) != after.pixel(x, y);
    return n;
}

} // namespace

TEST(Journey, APassageDraggedAcrossIsHighlightedAndItsCardStaysOnTheNoteLine)
{
    Journey j("highlight");
    ASSERT_TRUE(j.addBook(
        "Highlight Manual.pdf", vltest::journeyBook({ .title = kTitle, .pages = kPages, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen s;
    ASSERT_TRUE(j.waitForScreen(showsCover, 60000, &s)) << s.describe().toStdString();
    const QRect reader = s.host.adjusted(0, 60, 0, -60);
    const QRect library = libraryPage(s);
    ASSERT_FALSE(library.isEmpty()) << "the library page shows the cover: " << s.describe().toStdString();
    ASSERT_TRUE(openFromLibrary(j)) << "the book opens from its cover";
    ASSERT_TRUE(j.waitForShot("opened", [&](const QImage &img) {
        return pixelsWhere(img, reader, isCover) > 100000;
    })) << "the cover page shows";

    // Read on to the text of page 2, all four lines of it on screen.
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            if (counterPage(shown) >= 2)
                return true;
            j.wheel(reader.center(), 20, {}, 10);
            return false;
        },
        30000, &s));
    j.wheel(reader.center(), 12, {}, 10);
    // The wheel's scroll runs on after the last notch: the lines are read once two grabs agree.
    QVector<QRect> lines;
    QVector<QRect> before;
    ASSERT_TRUE(j.waitForShot("page-2",
        [&](const QImage &shot) {
            before = std::exchange(lines, textLines(shot, reader));
            return lines.size() == 4 && lines == before;
        }))
        << "four lines of text show, found " << lines.size();
    const QStringList text = pageText(2);
    // Dragging across a line from its start to its middle selects its first half.
    auto dragAcross = [&](const QRect &line) {
        j.drag(QPoint(line.left() + 3, line.center().y()), QPoint(line.center().x(), line.center().y()));
        return QRect(line.left(), line.top(), line.width() / 2, line.height());
    };

    // 1. The selection menu opens beside the passage, its titles in words, its pictures drawn.
    const QRect first = dragAcross(lines[1]);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !selectionMenu(shown).items.isEmpty(); }, 20000, &s))
        << "a drag across text opens the selection menu: " << s.describe().toStdString();
    const Screen::Window menu = selectionMenu(s);
    std::cout << "selection " << vltest::describeRect(first) << ", menu " << vltest::describeRect(menu.rect)
              << std::endl;
    // Drawn once its yellow swatch shows (the menu is drawn a moment after it is placed).
    QImage menuShot;
    ASSERT_TRUE(j.waitForShot("selection-menu", [&](const QImage &shot) {
        menuShot = shot;
        return std::any_of(menu.items.cbegin(), menu.items.cend(),
            [&](const Screen::Label &item) { return showsYellowSwatch(shot, item.rect); });
    })) << "the menu is drawn with its colours";
    int titled = 0;
    for (const Screen::Label &item : menu.items) {
        if (item.text.isEmpty()) {
            EXPECT_GT(pixelsWhere(menuShot, item.rect,
                          [](const QColor &c) { return c.value() < 200 || c.hsvSaturation() > 60; }),
                20)
                << "the item at " << vltest::describeRect(item.rect) << " shows its picture";
        } else {
            ++titled;
            EXPECT_TRUE(isEnglishTitle(item.text))
                << "a menu title in words: \"" << item.text.toStdString() << "\"";
        }
    }
    EXPECT_GE(titled, 1);
    EXPECT_GE(menu.items.size(), 6);
    EXPECT_FALSE(menu.rect.intersects(first)) << "the menu leaves the passage readable";
    const int gap = menu.rect.bottom() < first.top() ? first.top() - menu.rect.bottom()
                                                     : menu.rect.top() - first.bottom();
    EXPECT_LE(gap, 60) << "the menu opens at the passage's edge, not away from it";
    EXPECT_TRUE(menu.rect.right() >= first.left() && menu.rect.left() <= first.right())
        << "the menu stands over or under the passage, not off to its side";

    // A picture names itself in words while the pointer rests on it, as a desktop menu's would.
    {
        QRect picture;
        QString name;
        for (const Screen::Label &item : menu.items) {
            for (const Screen::Label &named : s.named)
                if (item.text.isEmpty() && picture.isEmpty() && named.rect == item.rect) {
                    picture = item.rect;
                    name = named.text;
                }
        }
        ASSERT_FALSE(picture.isEmpty())
            << "no picture of the menu has a name: " << s.describe().toStdString();
        EXPECT_TRUE(isEnglishTitle(name)) << "\"" << name.toStdString() << "\"";
        Screen rested;
        EXPECT_TRUE(vltest::restShowsName(j, picture, name, &rested))
            << "resting on the picture shows \"" << name.toStdString()
            << "\": " << rested.describe().toStdString();
        EXPECT_TRUE(vltest::shotShowsToolTip(j, "selection-menu-name", rested)) << "the name is drawn";
    }

    // Escape closes the menu.
    j.key("Escape");
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s))
        << "Escape closes the selection menu: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("menu-closed", [&](const QImage &shot) {
        return pixelsWhere(shot, menu.rect, [](const QColor &c) { return c.hsvSaturation() > 60; }) < 40;
    })) << "the menu's colours are gone from the screen";

    // Another drag's menu closes with a click in the page's margin, and the drag after that
    // opens the menu again (step 2).
    dragAcross(lines[3]);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !selectionMenu(shown).items.isEmpty(); }, 20000, &s))
        << "a second drag opens the selection menu: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.click(QPoint(lines[3].left() - 40, lines[3].center().y()));
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s))
        << "a click in the margin closes the selection menu: " << s.describe().toStdString();

    // 2. A colour from the menu of the next line: the passage turns yellow and is stored.
    const QRect passage = dragAcross(lines[2]);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return !selectionMenu(shown).items.isEmpty(); }, 20000, &s))
        << s.describe().toStdString();
    QRect yellowItem;
    ASSERT_TRUE(j.waitForShot("colours", [&](const QImage &shot) {
        yellowItem = drawnYellowItem(shot, selectionMenu(s));
        return !yellowItem.isEmpty();
    })) << "the menu offers yellow";
    j.click(yellowItem.center());
    EXPECT_TRUE(j.waitForShot("highlighted", [&](const QImage &shot) {
        return pixelsWhere(shot, passage, isHighlightYellow) > passage.width() * passage.height() / 4;
    })) << "the passage is yellow";
    ASSERT_TRUE(j.waitForRows("SELECT count(*) FROM e_BookNote", [](const QStringList &rows) {
        return rows == QStringList { "1" };
    })) << "the highlight is stored";
    const QStringList notebook
        = j.rows("SELECT n.topicid FROM e_BookNote n JOIN e_Book b ON b.currenttopicid = "
                 "n.topicid JOIN e_Topic t ON t.topicid = n.topicid");
    EXPECT_EQ(notebook.size(), 1) << "the note is in the notebook of the book opened from the library";

    // The note menu that opens on the new highlight names its pictures too, and closes with Escape.
    const QVector<Screen::Label> newNoteMenu = vltest::noteMenu(j);
    ASSERT_GT(newNoteMenu.size(), vltest::kNoteMenuComment) << j.screen().describe().toStdString();
    s = j.screen();
    QString commentName;
    for (const Screen::Label &named : s.named)
        if (named.rect == newNoteMenu.at(vltest::kNoteMenuComment).rect)
            commentName = named.text;
    EXPECT_EQ(commentName, "Comment");
    Screen restedOnNote;
    EXPECT_TRUE(
        vltest::restShowsName(j, newNoteMenu.at(vltest::kNoteMenuComment).rect, "Comment", &restedOnNote))
        << restedOnNote.describe().toStdString();
    EXPECT_TRUE(vltest::shotShowsToolTip(j, "note-menu-name", restedOnNote)) << "the name is drawn";
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s))
        << s.describe().toStdString();

    // 3. The note line's switch at the right edge opens it with the note's card at the passage.
    // (A person reaching for the switch takes longer than the half second after which a new note's
    // card would open for typing, at the top of the column, had the column been open.)
    ASSERT_TRUE(j.waitForQuiet());
    j.click(QPoint(s.host.right() - 10, s.host.center().y()));
    QRect card;
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            card = yellowCard(j, shown, passage.center().y());
            return noteLineOpen(shown) && !card.isEmpty();
        },
        20000, &s))
        << "the note line shows the new note's card: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("note-line", [&](const QImage &shot) {
        return !vltest::yellowCards(shot, card).isEmpty();
    })) << "the card's band is drawn in the note's colour";
    EXPECT_LE(qAbs(card.center().y() - passage.center().y()), 70)
        << "the card " << vltest::describeRect(card) << " stands at the passage "
        << vltest::describeRect(passage);

    // 4. After a restart the note line is open again, the passage yellow, and a click on it
    // brings its card.
    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    QVector<QRect> bands;
    // The page left of the note line's column (open after the restart).
    const QRect page = reader.adjusted(0, 0, -360, 0);
    ASSERT_TRUE(j.waitForShot(
        "restarted",
        [&](const QImage &shot) {
            bands = yellowBands(shot, page);
            return bands.size() == 1;
        },
        60000))
        << "the book reopens with its yellow passage";
    ASSERT_TRUE(j.waitForScreen(noteLineOpen, 20000, &s)) << "the note line opens as it was left";
    ASSERT_TRUE(j.waitForQuiet());
    j.click(bands[0].center());
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            card = yellowCard(j, shown, bands[0].center().y());
            return !card.isEmpty();
        },
        20000, &s))
        << "a click on the passage brings its card: " << s.describe().toStdString();
    j.shot("card-after-restart");
    EXPECT_LE(qAbs(card.center().y() - bands[0].center().y()), 70)
        << "the card " << vltest::describeRect(card) << " stands at the passage "
        << vltest::describeRect(bands[0]);
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.menus().isEmpty(); }, 10000, &s));
    j.key("Escape");
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s));

    // 5. A highlight made right before a crash is there after the next start.
    QImage now = j.grab();
    lines = textLines(now, page);
    QRect last;
    for (const QRect &line : lines) {
        if (yellowBands(now, line.adjusted(0, -8, 0, 8)).isEmpty())
            last = line; // the last line that is not yellow yet
    }
    ASSERT_FALSE(last.isEmpty()) << "a line without a highlight shows";
    const QRect crashed = dragAcross(last);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !selectionMenu(shown).items.isEmpty(); }, 20000, &s));
    yellowItem = {};
    ASSERT_TRUE(j.waitForShot("colours-again", [&](const QImage &shot) {
        yellowItem = drawnYellowItem(shot, selectionMenu(s));
        return !yellowItem.isEmpty();
    }));
    j.click(yellowItem.center());
    ASSERT_TRUE(j.waitForShot("before-crash", [&](const QImage &shot) {
        return pixelsWhere(shot, crashed, isHighlightYellow) > crashed.width() * crashed.height() / 4;
    }));
    j.kill();
    EXPECT_EQ(j.rows("SELECT count(*) FROM e_BookNote"), QStringList { "2" }) << "the highlight was on disk";
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    // After a crash the application starts in the library rather than reopen what it was showing,
    // laid out as on any start although the reader was never shown in this run: the page in the
    // same place, its cover drawn, and the shelf's tag tree beside the grid.
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return libraryPage(shown) == library && shown.shows(QStringLiteral("All books"));
        },
        60000, &s))
        << "the library page at " << vltest::describeRect(library)
        << " after the crash: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("library-after-crash", [&](const QImage &shot) {
        return pixelsWhere(shot, vltest::gridCover(s, kTitle), isCover) > 1000;
    })) << "the cover is drawn on the library page";
    ASSERT_TRUE(openFromLibrary(j)) << "the book opens again";
    EXPECT_TRUE(j.waitForShot(
        "after-crash",
        [&](const QImage &shot) {
            bands = yellowBands(shot, page);
            return bands.size() == 2 && vltest::darkPixels(shot, page) > 5000; // under the page's text
        },
        60000))
        << "both passages are yellow after the crash, found " << bands.size();

    // 6. A highlight made while the column is open opens its card for typing; what is typed
    // becomes the note's title, and after a restart that card shows without a click, beside the
    // book's other notes (bare highlights show their cards only once clicked).
    const QImage again = j.grab();
    QRect free;
    for (const QRect &line : textLines(again, page)) {
        if (free.isEmpty() && yellowBands(again, line.adjusted(0, -8, 0, 8)).isEmpty())
            free = line; // the first line without a highlight
    }
    ASSERT_FALSE(free.isEmpty()) << "a line without a highlight shows";
    dragAcross(free);
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !selectionMenu(shown).items.isEmpty(); }, 20000, &s));
    yellowItem = {};
    ASSERT_TRUE(j.waitForShot("colours-titled", [&](const QImage &shot) {
        yellowItem = drawnYellowItem(shot, selectionMenu(s));
        return !yellowItem.isEmpty();
    }));
    j.click(yellowItem.center());
    const QRect done = j.waitForLabel(QStringLiteral("Done"));
    ASSERT_FALSE(done.isEmpty()) << "the new note's card opens for typing";
    // The note's menu over the page closes first, so the keys reach the card.
    if (j.waitForScreen([](const Screen &shown) { return !shown.menus().isEmpty(); }, 3000, &s)) {
        j.key("Escape");
        ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s));
    }
    // A person clicks into the field under the card before typing.
    ASSERT_TRUE(j.waitForQuiet());
    // The card being typed into stands at the top of the column, the only one of an untitled note.
    const QRect editing = yellowCard(j, j.screen(), 0);
    ASSERT_FALSE(editing.isEmpty()) << "the card being typed into shows";
    j.click(QPoint(editing.center().x(), editing.bottom() + 40));
    j.type(QStringLiteral("A kept thought"));
    EXPECT_TRUE(j.waitForShot("typed", [&](const QImage &shot) {
        return vltest::darkPixels(shot, QRect(editing.left(), editing.bottom() + 10, editing.width(), 60))
            > 150;
    })) << "the typed words show under the card";
    j.click(j.waitForLabel(QStringLiteral("Done")).center());
    ASSERT_TRUE(j.waitForRows("SELECT notetitle FROM e_BookNote WHERE notetitle IS NOT NULL",
        [](const QStringList &rows) { return rows == QStringList { "A kept thought" }; }))
        << "the typed text is the note's title";
    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    QRect kept;
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            kept = shown.label(QStringLiteral("A kept thought"));
            return noteLineOpen(shown) && !kept.isEmpty();
        },
        60000, &s))
        << "the titled note's card shows after the restart: " << s.describe().toStdString();
    EXPECT_TRUE(j.waitForShot("titled-after-restart",
        [&](const QImage &shot) {
            bands = yellowBands(shot, page);
            return bands.size() == 3 && !vltest::yellowCards(shot, kept.adjusted(-4, -4, 4, 4)).isEmpty();
        }))
        << "three yellow passages and the titled card, found " << bands.size() << " passages";
    bool beside = false;
    for (const QRect &band : bands)
        beside = beside || qAbs(kept.center().y() - band.center().y()) <= 70;
    EXPECT_TRUE(beside) << "the card " << vltest::describeRect(kept) << " stands at its passage";

    // 7. The note menu's colour item opens the colour picker in a popover at the note; a click
    // beside it closes it and the page shows as before.
    ASSERT_TRUE(j.waitForQuiet());
    const QImage unpicked = j.grab();
    // Under the passage: the picker opens there, and the focused passage's own handles stay above.
    const QRect under = page.adjusted(0, bands.first().bottom() + 30 - page.top(), 0, 0);
    j.click(bands.first().center());
    const QVector<Screen::Label> noteItems = vltest::noteMenu(j);
    ASSERT_GT(noteItems.size(), vltest::kNoteMenuPalette) << j.screen().describe().toStdString();
    j.click(noteItems.at(vltest::kNoteMenuPalette).rect.center());
    int changed = 0;
    EXPECT_TRUE(j.waitForShot("colour-picker",
        [&](const QImage &shot) {
            changed = differingPixels(unpicked, shot, under);
            return changed > 8000;
        }))
        << "the colour picker shows over the page: " << changed << " pixels changed";
    ASSERT_TRUE(j.waitForQuiet());
    j.click(QPoint(page.left() + 20, page.top() + 20));
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.menus().isEmpty(); }, 10000, &s));
    EXPECT_TRUE(j.waitForShot("colour-picker-closed",
        [&](const QImage &shot) {
            changed = differingPixels(unpicked, shot, under);
            return changed < 2000;
        }))
        << "a click beside the picker closes it: " << changed << " pixels still differ";
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
