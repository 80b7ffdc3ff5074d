// Writing comments the ways the reader offers them: the note menu's Comment (typed on the note's
// card in the note line), the card editor's new text comment (Edit > Add Text Note, Ctrl+N) and a
// title typed over the card's page.
// Each shows on the note's card, and a SIGKILL right after closing loses nothing. A commented
// passage's card has a numbered badge on the page at the passage's start, which stands at the same
// place of the page after a quit and a new start.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QElapsedTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include <iostream>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Field Notes");

// A first reading of the book of `pages` pages: the profile past its first-use prompts, the book
// opened from its cover and its second line highlighted, the note's menu left open. Empty when all
// went so; otherwise what went wrong.
QString startWithSecondLineHighlighted(Journey &j, int pages)
{
    if (!j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = pages })))
        return QStringLiteral("the book could not be put in the documents folder");
    if (!j.profile().seedDefaults(vltest::AppRun::promptsSeen()))
        return QStringLiteral("the profile could not be set up");
    if (!j.start())
        return QStringLiteral("the application did not start: ") + j.failure();
    if (!vltest::openBookFromCover(j, kTitle))
        return QStringLiteral("the book did not open: ") + j.screen().describe();
    const QVector<QRect> lines = vltest::scrollToText(j);
    if (lines.size() < 3)
        return QStringLiteral("the reader shows fewer than three lines of text");
    if (!vltest::highlightLine(j, lines.at(1), 1))
        return QStringLiteral("the second line was not highlighted");
    return {};
}

// The note's title and comments as stored, one string.
QString storedWords(const Journey &journey)
{
    return journey.rows("select coalesce(notetitle, '') || ' ' || coalesce(notes_text, '') from e_BookNote")
        .join(' ');
}

// The card's Draw button: the control named "Draw" in the tool bar under the card's page.
QRect drawButtonUnder(const Screen &s, const QRect &page)
{
    QRect found;
    for (const Screen::Label &named : s.named)
        if (named.text == "Draw" && named.rect.top() > page.bottom() && named.rect.left() >= page.left() - 10
            && named.rect.right() <= page.right() + 10)
            found = named.rect;
    return found;
}

// Whether a card on the note line (right of the page) shows `words`.
bool noteLineShows(const Screen &s, const QString &words)
{
    for (const Screen::Label &label : s.labelsContaining(words)) {
        if (label.rect.left() > vltest::readerArea(s).right() - 40)
            return true;
    }
    return false;
}

// After a restart: the book open again (the application reopens the last one, else its cover),
// scrolled to its text; answers the yellow passage (empty when none is).
QRect reopenedPassage(Journey &j)
{
    if (!vltest::reopenBook(j, kTitle))
        return {};
    QRect passage;
    for (const QRect &line : vltest::scrollToText(j)) {
        if (vltest::yellowPixels(j.grab(), line) > line.width())
            passage = line;
    }
    return passage;
}

// Highlights `line` as the book's note number `count` and types `comment` on its card from the
// note menu. Empty when all went so; otherwise what went wrong.
QString commentedPassage(Journey &j, const QRect &line, int count, const QString &comment)
{
    // A person looks at the page before dragging: the column may still be settling from the last
    // comment.
    if (!j.waitForQuiet() || !vltest::highlightLine(j, line, count))
        return QStringLiteral("the line was not highlighted");
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    if (menu.isEmpty())
        return QStringLiteral("no note menu: ") + j.screen().describe();
    j.click(menu.at(vltest::kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel(QStringLiteral("Done"));
    if (done.isEmpty() || !j.waitForQuiet())
        return QStringLiteral("the comment did not open: ") + j.screen().describe();
    j.type(comment);
    j.click(done.center());
    if (!j.waitForRows(QStringLiteral("select count(*) from e_BookNote where notetitle = '%1'").arg(comment),
            [](const QStringList &rows) { return rows.value(0) == QLatin1String("1"); }))
        return QStringLiteral("the comment is not stored");
    return {};
}

// A highlight's ground: a light colour at full strength in one channel (yellow, pink ...).
bool isHighlightGround(QRgb pixel)
{
    const int hi = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
    const int lo = qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel)));
    return hi >= 250 && hi - lo >= 40;
}

// A page badge's disc: the note's colour darkened a little, at half strength over the page, so
// lighter than text and darker than the highlight's own ground.
bool isBadgeDisc(QRgb pixel)
{
    const int hi = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
    const int lo = qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel)));
    return hi >= 222 && hi <= 248 && hi - lo >= 30;
}

// The highlighted passages of `area`, top first: bands of rows at least half of which (within the
// band's extent) is a highlight's ground, each with that ground's extent.
QVector<QRect> passages(const QImage &shot, const QRect &area)
{
    QVector<QRect> bands;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int left = -1, right = -1, n = 0;
        for (int x = a.left(); x <= a.right(); ++x) {
            if (isHighlightGround(shot.pixel(x, y))) {
                left = left < 0 ? x : left;
                right = x;
                ++n;
            }
        }
        if (n < 200 || n < (right - left) / 2)
            continue;
        const QRect row(left, y, right - left + 1, 1);
        // Rows full of the passage's ink break its ground for a few rows.
        if (!bands.isEmpty() && bands.last().bottom() >= y - 12)
            bands.last() = bands.last().united(row);
        else
            bands.append(row);
    }
    bands.removeIf([](const QRect &band) { return band.height() < 10; });
    return bands;
}

// The page badges drawn in `area`: the 6 x 6 squares wholly in a badge's disc colour (text edges
// over a highlight take that colour too, but never fill a square; the badge's number leaves room
// for such squares on its either side), grouped by nearness; top first.
QVector<QRect> pageBadges(const QImage &shot, const QRect &area)
{
    const QRect a = area.intersected(shot.rect());
    QVector<QRect> badges;
    for (int y = a.top(); y + 6 <= a.bottom(); y += 2) {
        for (int x = a.left(); x + 6 <= a.right(); x += 2) {
            bool filled = true;
            for (int dy = 0; dy < 6 && filled; ++dy)
                for (int dx = 0; dx < 6 && filled; ++dx)
                    filled = isBadgeDisc(shot.pixel(x + dx, y + dy));
            if (!filled)
                continue;
            const QRect square(x, y, 6, 6);
            auto near = std::find_if(badges.begin(), badges.end(),
                [&](const QRect &b) { return b.adjusted(-6, -6, 6, 6).intersects(square); });
            if (near != badges.end())
                *near = near->united(square);
            else
                badges.append(square);
        }
    }
    std::sort(badges.begin(), badges.end(), [](const QRect &p, const QRect &q) { return p.top() < q.top(); });
    return badges;
}

// Where each page badge stands from the top left corner of its passage (the passages and badges
// paired top first); empty unless `count` of each show.
QVector<QPoint> badgesFromPassages(const QImage &shot, const QRect &area, int count)
{
    const QVector<QRect> bands = passages(shot, area);
    const QVector<QRect> badges = pageBadges(shot, area);
    if (bands.size() != count || badges.size() != count)
        return {};
    QVector<QPoint> offsets;
    for (int i = 0; i < count; ++i)
        offsets << badges.at(i).center() - bands.at(i).topLeft();
    return offsets;
}

std::string describeOffsets(const QVector<QPoint> &offsets)
{
    std::string out;
    for (const QPoint &p : offsets)
        out += "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ") ";
    return out.empty() ? "none" : out;
}

} // namespace

// Two commented passages show their cards on the note line, each with a numbered badge on the
// page at the passage's start (in the page's margin, on the passage's top edge). After a quit and
// a new start the book may come back at another scroll offset, but each badge stands at the same
// place of the page as before: beside its passage's start, never over the passage's words or off
// in the margin between pages.
TEST(Journey, NoteBadgesStandAtTheirPassagesBeforeAndAfterARestart)
{
    Journey j("comment-badges");
    ASSERT_TRUE(j.addBook("Field Notes.pdf", vltest::journeyBook({ .title = kTitle, .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 3) << "three lines of text show";
    // The page left of the note line's column: the first comment opens the column over the lines'
    // ends, so the drags stay left of it.
    Screen s = j.screen();
    const QRect page = vltest::readerArea(s);
    const QString first = commentedPassage(j, lines.at(0) & page, 1, QStringLiteral("Amber"));
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    const QString second = commentedPassage(j, lines.at(2) & page, 2, QStringLiteral("Birch"));
    ASSERT_TRUE(second.isEmpty()) << second.toStdString();
    // A click on the page's blank margin takes the focus off the last note (its handles would
    // stand over its badge). The badges hide while the page moves, and the reading scrolled the
    // page before the column opened: a person turns the wheel a notch down and back up, and the
    // badges show once it rests.
    ASSERT_TRUE(j.waitForQuiet());
    j.click(QPoint(page.left() + 40, lines.at(0).top() - 120));
    ASSERT_TRUE(j.waitForQuiet());
    j.wheel(page.center(), 1);
    j.wheel(page.center(), -1);
    QVector<QPoint> before;
    EXPECT_TRUE(vltest::waitForSteadyShot(
        j, "badges-before-quit", 2, [&](const QImage &shot) { return badgesFromPassages(shot, page, 2); },
        &before, [](const QVector<QPoint> &offsets) { return !offsets.isEmpty(); }))
        << "both passages and both page badges show: " << describeOffsets(before);
    for (const QPoint &offset : before) {
        // The badge is 20 points square, its right edge on the passage's left edge, its middle on
        // the passage's top edge.
        EXPECT_LE(qAbs(offset.x() + 10), 4)
            << "the badge stands left of its passage's start: " << describeOffsets(before);
        EXPECT_LE(qAbs(offset.y()), 4)
            << "the badge stands on its passage's top edge: " << describeOffsets(before);
    }

    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return noteLineShows(shown, "Amber") && noteLineShows(shown, "Birch"); },
        60000, &s))
        << "the book and its cards show again: " << s.describe().toStdString();
    QVector<QPoint> after;
    EXPECT_TRUE(vltest::waitForSteadyShot(
        j, "badges-after-start", 2, [&](const QImage &shot) { return badgesFromPassages(shot, page, 2); },
        &after, [](const QVector<QPoint> &offsets) { return !offsets.isEmpty(); }))
        << "both passages and both page badges show after the start: " << describeOffsets(after);
    bool same = after.size() == before.size();
    for (int i = 0; same && i < before.size(); ++i)
        same = (after.at(i) - before.at(i)).manhattanLength()
            <= 3; // a page drawn at another offset rounds anew
    EXPECT_TRUE(same) << "each badge stands at the same place of the page as before the quit: before "
                      << describeOffsets(before) << ", after " << describeOffsets(after);
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}

TEST(Journey, CommentsWrittenOnTheNoteLineAndTheCardShowAndSurviveAKill)
{
    Journey j("comments");
    const QString highlighted = startWithSecondLineHighlighted(j, 6);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    // 1. The note menu's Comment: the note line opens on the note's card, ready for typing; Done
    // keeps it, and a SIGKILL right after loses nothing.
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_FALSE(menu.isEmpty()) << "the note's menu shows: " << j.screen().describe().toStdString();
    j.click(menu.at(vltest::kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel("Done");
    ASSERT_FALSE(done.isEmpty()) << "the card on the note line takes a comment";
    // A person waits for the caret before typing; keys typed before it reach the page.
    ASSERT_TRUE(j.waitForQuiet());
    j.type("Quince thoughts");
    j.shot("typing-on-the-note-line");
    j.click(done.center());
    Screen s;
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return noteLineShows(shown, "Quince thoughts"); }, Journey::kWaitMs, &s))
        << "the card on the note line shows the comment: " << s.describe().toStdString();
    j.shot("comment-on-the-note-line");
    j.kill();
    EXPECT_TRUE(storedWords(j).contains("Quince thoughts")) << "Done stored it before the kill";

    // 2. The card: a click on the passage, the note menu's Card, and Add Text Note (Ctrl+N) in it
    // opens a new comment under the card; Done keeps it.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const QRect passage = reopenedPassage(j);
    ASSERT_FALSE(passage.isEmpty()) << "the highlight is still yellow after the restart";
    j.click(passage.center());
    const QVector<Screen::Label> again = vltest::noteMenu(j);
    ASSERT_FALSE(again.isEmpty()) << "a click on the passage opens its note's menu";
    j.click(again.at(vltest::kNoteMenuCard).rect.center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.shows("Question") && !shown.webs.isEmpty();
    })) << "the card shows: "
        << j.screen().describe().toStdString();
    const QString editing = vltest::newCardComment(j);
    ASSERT_TRUE(editing.isEmpty()) << editing.toStdString();
    j.type("Lamp and foxes");
    // A person sees the words in the editor before pressing Done.
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.webText().contains("Lamp and foxes"); }, Journey::kWaitMs, &s))
        << "the card's comment editor shows the words typed: " << s.describe().toStdString();
    j.shot("typing-in-the-card");
    j.click(j.screen().label("Done").center());
    ASSERT_TRUE(j.waitForRows("select count(*) from e_BookNote where notes_text like '%Lamp and foxes%'",
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the card's comment is stored when Done returns";
    j.shot("card-closed");

    // The card again: its page draws the new comment; a click on its title opens the title box
    // over it, and the title typed there is stored when Return ends the box.
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.webs.isEmpty(); }))
        << "the card closes: " << j.screen().describe().toStdString();
    // Closing the card turns the reader to its note, which may move the passage.
    ASSERT_TRUE(j.waitForQuiet());
    const QRect moved = vltest::shownPassage(j);
    ASSERT_FALSE(moved.isEmpty()) << "the passage is still yellow once the card has closed";
    j.click(moved.center());
    const QVector<Screen::Label> cardMenu = vltest::noteMenu(j);
    ASSERT_FALSE(cardMenu.isEmpty()) << "a click on the passage opens its note's menu";
    j.click(cardMenu.at(vltest::kNoteMenuCard).rect.center());
    Screen c;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            for (const Screen::Web &web : shown.webs)
                if (web.text.contains("Lamp and foxes"))
                    return shown.shows("Question");
            return false;
        },
        Journey::kWaitMs, &c))
        << "the card's page draws the new comment: " << c.describe().toStdString();
    QRect page;
    for (const Screen::Web &web : c.webs) {
        if (web.text.contains("Lamp and foxes"))
            page = web.rect;
    }
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("card-page");
    j.click(QPoint(page.left() + page.width() / 4, page.top() + 20));
    ASSERT_TRUE(j.waitForQuiet());
    j.key("End");
    j.type(" by the fox");
    // The page stays in sight under the box: the excerpt and the comment below the title.
    const QRect belowTitle(page.left(), page.top() + 50, page.width(), 120);
    EXPECT_TRUE(j.waitForShot("typing-the-title", [&](const QImage &shot) {
        return vltest::darkPixels(shot, belowTitle) > 100;
    })) << "the card's page shows under the title box";
    j.key("Return");
    EXPECT_TRUE(
        j.waitForRows("select count(*) from e_BookNote where notetitle = 'Quince thoughts by the fox'",
            [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the title typed over the card's page is stored: " << j.screen().describe().toStdString();
    j.shot("card-title");

    // The card's Draw button opens the paint pad; a stroke dragged on its canvas is kept as the
    // note's drawing when Close returns, its picture among the media.
    const QRect draw = drawButtonUnder(j.screen(), page);
    ASSERT_FALSE(draw.isEmpty()) << "the card's tool bar names its Draw button: "
                                 << j.screen().describe().toStdString();
    j.click(draw.center());
    const QRect close = j.waitForLabel("Close");
    ASSERT_FALSE(close.isEmpty()) << "the paint pad opens: " << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const QRect pen = j.screen().namedControl("Pen");
    ASSERT_FALSE(pen.isEmpty()) << "the pad's tool strip names its pen: "
                                << j.screen().describe().toStdString();
    const QPoint from(pen.left() + 40, pen.top() - 160), to(pen.left() + 400, pen.top() - 150);
    const QRect strokeBand(from.x() + 20, from.y() - 12, to.x() - from.x() - 40, to.y() - from.y() + 24);
    j.drag(from, to, 30);
    EXPECT_TRUE(j.waitForShot("paint-pad-stroke", [&](const QImage &shot) {
        return vltest::darkPixels(shot, strokeBand) > (to.x() - from.x()) / 2;
    })) << "the stroke shows on the pad's canvas";
    j.click(close.center());
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows("Close"); }))
        << "Close ends the pad: " << j.screen().describe().toStdString();
    ASSERT_TRUE(
        j.waitForRows("select count(*) from e_BookNote where instr(notes, cast('PaintNote' as blob)) > 0",
            [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "the drawing is a comment of the note when Close returns";
    QString paintKey;
    for (const QString &md5 : j.rows("select md5 from e_Media")) {
        const QString named
            = j.rows(QStringLiteral(
                         "select count(*) from e_BookNote where instr(notes, cast('%1' as blob)) > 0")
                         .arg(md5))
                  .value(0);
        if (named == "1")
            paintKey = md5;
    }
    EXPECT_FALSE(paintKey.isEmpty()) << "the drawing names its stored picture";
    j.shot("paint-pad-closed");
    j.kill();
    EXPECT_TRUE(storedWords(j).contains("Lamp and foxes"));
    EXPECT_TRUE(storedWords(j).contains("Quince thoughts")) << "the first comment stays";
    EXPECT_EQ(j.rows("select count(*) from e_BookNote where instr(notes, cast('PaintNote' as blob)) > 0"),
        QStringList { "1" })
        << "the drawing survives the kill";

    // 3. After a restart both show on the note's card in the note line, without a click on the
    // passage; a second highlight's card shows beside the first: the note line lists the book's
    // notes, not only one the user tapped.
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    const QRect third = reopenedPassage(j);
    ASSERT_FALSE(third.isEmpty());
    const QRect host = j.screen().host;
    if (j.waitForLabel("W+", 5000).isEmpty())
        j.click(QPoint(host.right() - 6, host.center().y())); // the note line's tab
    ASSERT_FALSE(j.waitForLabel("W+").isEmpty()) << "the note line is open";
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return noteLineShows(shown, "Quince thoughts") && noteLineShows(shown, "Lamp and foxes");
        },
        Journey::kWaitMs, &s))
        << "the note line's card shows the title and the comment: " << s.describe().toStdString();
    const QRect reader = vltest::readerArea(s);
    const QRect noteLine(
        reader.right() + 40, reader.top(), host.right() - reader.right() - 40, reader.height());
    EXPECT_TRUE(j.waitForShot("both-on-the-note-line", [&](const QImage &shot) {
        return vltest::darkPixels(shot, noteLine) > 100 && j.screen().menus().isEmpty();
    })) << "the card is drawn";
    // The drawing made in the pad shows under the comment, its stroke in ink.
    QRect commentOnLine;
    for (const Screen::Label &label : s.labelsContaining("Lamp and foxes"))
        if (label.rect.left() > reader.right())
            commentOnLine = label.rect;
    ASSERT_FALSE(commentOnLine.isEmpty());
    const QRect underComment(noteLine.left(), commentOnLine.bottom() + 4, noteLine.width(), 150);
    EXPECT_TRUE(j.waitForShot("drawing-on-the-note-line", [&](const QImage &shot) {
        return vltest::darkPixels(shot, underComment) > 20;
    })) << "the drawing's stroke shows on the note's card after the kill";

    QRect next;
    for (const QRect &line : vltest::textLines(j.grab(), reader)) {
        if (line.top() > third.bottom() + 10 && next.isEmpty())
            next = line;
    }
    ASSERT_FALSE(next.isEmpty()) << "a line of text below the passage";
    ASSERT_TRUE(vltest::highlightLine(j, next, 2));
    // With the note line open, the new note's card opens for typing half a second later (closing
    // the note's menu); Escape ends that without a comment.
    ASSERT_FALSE(j.waitForLabel("Done").isEmpty()) << "the new note's card takes a comment";
    ASSERT_TRUE(j.waitForQuiet());
    j.key("Escape");
    // The new note has no title or comment yet: its card is its band in the note's colour.
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &shown) {
            return noteLineShows(shown, "Quince thoughts")
                && vltest::yellowCards(j.grab(), vltest::noteLineColumn(shown)).size() == 2;
        },
        Journey::kWaitMs, &s))
        << "the note line lists both notes: " << s.describe().toStdString();
    j.shot("two-notes-on-the-note-line");

    // 4. View > Outline: the notebook's outline lists the note, its comment below its title.
    j.key("ctrl+6");
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.shows("Both") && !shown.labelsContaining("Lamp and foxes").isEmpty()
                && !shown.labelsContaining("Quince thoughts").isEmpty();
        },
        Journey::kWaitMs, &s))
        << "the outline's row shows the note's comment: " << s.describe().toStdString();
    const QVector<Screen::Label> comment = s.labelsContaining("Lamp and foxes");
    const QVector<Screen::Label> title = s.labelsContaining("Quince thoughts");
    if (!comment.isEmpty() && !title.isEmpty()) {
        EXPECT_GT(comment.last().rect.top(), title.first().rect.top())
            << "the comment stands below the title";
    }
    j.shot("comment-in-the-outline");
}

// The card's comment button (a picture of an "a"): a person clicks it and types at once, without
// a click into the editor and without waiting for it. Every key lands in the comment, which Done
// stores; a SIGKILL right after loses nothing. The editor's foot shows no element path.
TEST(Journey, WordsTypedAtOnceIntoTheCardsNewCommentAreAllKept)
{
    const QString words = QStringLiteral("Swift otters write first");
    Journey j("comment-typing");
    const QString highlighted = startWithSecondLineHighlighted(j, 4);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();

    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    ASSERT_FALSE(menu.isEmpty()) << "the note's menu shows: " << j.screen().describe().toStdString();
    QElapsedTimer sinceClick;
    j.click(menu.at(vltest::kNoteMenuCard).rect.center());
    sinceClick.start();
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &shown) { return shown.shows("Question") && shown.webs.size() == 1; },
            Journey::kWaitMs, &s))
        << "the card shows: " << s.describe().toStdString();
    std::cout << "[ measure ] the card's page shows " << sinceClick.elapsed() << " ms after the click\n";
    const QRect page = s.webs.first().rect;
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("card-open");

    // The comment button stands at the left end of the card's tool bar, under its page.
    const QPoint commentButton(page.left() + 32, page.bottom() + 22);
    j.click(commentButton);
    sinceClick.start();
    j.type(words);
    const auto typedIn = [&](const Screen &shown) {
        for (const Screen::Web &web : shown.webs) {
            if (web.text.contains(words))
                return web.editing;
        }
        return false;
    };
    EXPECT_TRUE(j.waitForScreen(typedIn, Journey::kWaitMs, &s))
        << "the editor took the focus and shows every key: " << s.describe().toStdString();
    std::cout << "[ measure ] the comment editor shows the keys typed at once " << sinceClick.elapsed()
              << " ms after the click\n";
    QRect editorRect;
    for (const Screen::Web &web : s.webs) {
        if (web.text.contains(words)) {
            editorRect = web.rect;
            EXPECT_FALSE(web.text.contains("body"))
                << "no element path in the foot: " << web.text.toStdString();
        }
    }
    // The words drawn under the editor's tool bar (the hint at the window's foot left out).
    const QRect writing(editorRect.left(), editorRect.top() + 40, editorRect.width(), 60);
    EXPECT_TRUE(j.waitForShot("typed-at-once", [&](const QImage &shot) {
        return vltest::darkPixels(shot, writing) > 100;
    })) << "the editor draws the words";
    const QRect done = s.label("Done");
    ASSERT_FALSE(done.isEmpty()) << s.describe().toStdString();
    j.click(done.center());
    EXPECT_TRUE(j.waitForRows(
        QStringLiteral("select count(*) from e_BookNote where notes_text like '%%1%'").arg(words),
        [](const QStringList &rows) { return rows.value(0) == "1"; }))
        << "Done stores every key: " << storedWords(j).toStdString();
    j.kill();
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    EXPECT_TRUE(storedWords(j).contains(words))
        << "the comment is whole after the SIGKILL and a restart: " << storedWords(j).toStdString();
}
