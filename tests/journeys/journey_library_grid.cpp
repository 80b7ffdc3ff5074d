// The library's book grid: a book added to the library has its notebook, so the books pane shows it
// as an item with its cover and title; once a passage is highlighted the item counts the note, and
// a click on the item opens the book with that notebook again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Garden Manual");
const QColor kCover = vltest::JourneyBookSpec().cover;

// The books pane: the right half of a wide window above the library's tool bar.
QRect booksPane(const Screen &s)
{
    return QRect(s.host.center().x(), s.host.top(), s.host.width() / 2, s.host.height() - 50);
}

// The grid's item label showing exactly `text` inside the books pane (empty when none).
QRect gridLabel(const Screen &s, const QString &text)
{
    const QRect pane = booksPane(s);
    for (const Screen::Label &label : s.labels)
        if (label.text == text && pane.contains(label.rect.center()))
            return label.rect;
    return {};
}

// The middle of the pixels of `colour` in `area` of a shot (null when there are none).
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

} // namespace

TEST(Journey, TheBookGridShowsABookWithItsNotebookAndOpensIt)
{
    Journey j("library-grid");
    ASSERT_TRUE(j.addBook("Garden Manual.pdf", vltest::journeyBook({ .title = kTitle, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // The new book's notebook puts it in the grid: its cover and title, no note count yet.
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return shown.webItem(kTitle).height() > 40 && !gridLabel(shown, kTitle).isEmpty();
        },
        60000, &s))
        << s.describe().toStdString();
    EXPECT_TRUE(gridLabel(s, QStringLiteral("1")).isEmpty())
        << "no notes, no count: " << s.describe().toStdString();
    const QStringList topics = j.rows("select topicid from e_Topic where localbookmd5 != ''");
    ASSERT_EQ(topics.size(), 1) << "the book's notebook is stored";
    ASSERT_TRUE(j.waitForShot(
        "grid-new-book",
        [&](const QImage &shot) { return vltest::pixelsOf(shot, booksPane(s), kCover) > 2000; }, 20000))
        << "the item shows the book's cover";

    // Reading the book and highlighting a line puts a note in its notebook.
    const QString opened = vltest::openAndHighlightFirstLine(j, kTitle);
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();

    // Back in the library the books pane shows the book: its cover, its title and its count badge.
    j.key("ctrl+shift+l");
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) {
            return !gridLabel(shown, kTitle).isEmpty() && !gridLabel(shown, QStringLiteral("1")).isEmpty();
        },
        30000, &s))
        << "the grid shows the book with one note: " << s.describe().toStdString();
    const QRect pane = booksPane(s);
    QImage grid;
    ASSERT_TRUE(j.waitForShot(
        "grid",
        [&](const QImage &shot) {
            grid = shot;
            return vltest::pixelsOf(shot, pane, kCover) > 2000;
        },
        20000))
        << "the item shows the book's cover";
    const QRect title = gridLabel(s, kTitle);
    const QPoint cover = centreOf(grid, pane, kCover);
    ASSERT_FALSE(cover.isNull());
    EXPECT_LT(cover.y(), title.top()) << "the title is under the cover";
    EXPECT_LT(qAbs(cover.x() - title.center().x()), 40) << "the title is centred under the cover";
    EXPECT_GT(vltest::darkPixels(grid, title), 20) << "the title is drawn";

    // A click on the cover opens the book with its notebook where it was left: the highlighted
    // passage shows again.
    const int before = j.traceCount("ChangeCurrentTopic");
    j.click(cover);
    ASSERT_TRUE(j.waitForTrace("ChangeCurrentTopic", before + 1));
    QString topicid;
    for (const QJsonObject &line : j.trace())
        if (line.value("name").toString() == "ChangeCurrentTopic")
            topicid = line.value("info").toObject().value("topicid").toString();
    EXPECT_EQ(topicid, topics.first()) << "the book's own notebook opens";
    ASSERT_FALSE(j.waitForLabel("Library").isEmpty())
        << "the reader shows: " << j.screen().describe().toStdString();
    const QRect reader = vltest::readerArea(j.screen());
    ASSERT_TRUE(j.waitForShot(
        "grid-opened", [&](const QImage &shot) { return vltest::yellowPixels(shot, reader) > 2000; }, 20000))
        << "the book opens with its notebook's highlight";
    EXPECT_EQ(j.rows("select count(*) from e_Topic where localbookmd5 != ''"), QStringList { "1" })
        << "no second notebook is made";
    EXPECT_EQ(j.rows("select currenttopicid from e_Book"), topics) << "the book keeps its notebook";
}
