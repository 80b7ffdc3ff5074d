// The workspace's board panel, by mouse: the notebook pane's back button slides the panel in from
// the left with the way to the library, the notebook's book and study modes, and the notebooks, the
// other notebook with a picture of its map; swiping that notebook's row to the left and confirming
// deletes it, on disk at once (the process is killed right after), and the panel lists it no more.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kFirst = QStringLiteral("Anatomy Atlas");
const QString kSecond = QStringLiteral("Botany Basics");
const QColor kFirstCover = vltest::JourneyBookSpec().cover;
const QColor kSecondCover(40, 150, 60);
constexpr int kBarHeight = 40;
constexpr int kPanelWidth = 300;
// The bar's mode group: four buttons 44 wide, 54 apart, centred on the bar; the third shows the
// notebook alone.
constexpr int kGroupWidth = 206;
constexpr int kGroupStep = 54;

QPoint notebookButton(const Screen &s)
{
    return QPoint(
        s.host.left() + (s.host.width() - kGroupWidth) / 2 + 2 * kGroupStep + 22, s.host.top() + 20);
}

// The panel's labels that hold `part` (the panel lies along the window's left edge).
QVector<Screen::Label> panelLabels(const Screen &s, const QString &part)
{
    QVector<Screen::Label> found;
    for (const Screen::Label &label : s.labelsContaining(part))
        if (label.rect.right() < s.host.left() + kPanelWidth && label.rect.top() >= s.host.top() + kBarHeight)
            found << label;
    return found;
}

// The row of the notebook of `book` in the panel's list of notebooks (below its header).
QRect notebookRow(const Screen &s, const QString &book)
{
    const QRect header = s.label(QStringLiteral("Notebooks"));
    if (header.isEmpty())
        return {};
    for (const Screen::Label &label : panelLabels(s, book))
        if (label.rect.top() > header.bottom())
            return QRect(s.host.left(), label.rect.center().y() - 40, kPanelWidth, 80);
    return {};
}

int storedNotebooks(Journey &j, const QString &book)
{
    const QStringList rows
        = j.rows(QStringLiteral("select count(*) from e_Topic where title like '%%1%'").arg(book));
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

} // namespace

TEST(Journey, TheBoardPanelShowsTheNotebooksBooksAndNotebooksAndASwipeDeletesOne)
{
    Journey j("boardpanel");
    ASSERT_TRUE(j.addBook(kFirst + ".pdf", vltest::journeyBook({ .title = kFirst, .cover = kFirstCover })));
    ASSERT_TRUE(
        j.addBook(kSecond + ".pdf", vltest::journeyBook({ .title = kSecond, .cover = kSecondCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();

    // A note in the first book's notebook, so that its map has something to show; then back to
    // the library and into the second book.
    const QString highlighted = vltest::openAndHighlightFirstLine(j, kFirst);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    j.click(j.waitForLabel(QStringLiteral("Library")).center());
    // The library is back (the workspace and its back button gone) and has settled.
    ASSERT_TRUE(j.waitForScreen([](const Screen &now) { return !now.shows(QStringLiteral("Library")); }))
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_TRUE(vltest::openBookFromCover(j, kSecond, kSecondCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    ASSERT_EQ(storedNotebooks(j, kFirst), 1);

    // The notebook alone; its back button at the pane's top left opens the panel.
    Screen s = j.screen();
    j.click(notebookButton(s));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &now) { return now.shows(QStringLiteral("Mind Map")); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.click(j.at(25, kBarHeight + 20));
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &now) {
            return now.shows(QStringLiteral("Reading & Notetaking"))
                && now.shows(QStringLiteral("Notebooks"));
        },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    // The panel has slid into place.
    ASSERT_TRUE(j.waitForQuiet());
    s = j.screen();

    // The way home, the notebook's book among its rows, and the first book's notebook with its map.
    EXPECT_FALSE(panelLabels(s, QStringLiteral("Library")).isEmpty()) << s.describe().toStdString();
    const QRect header = s.label(QStringLiteral("Notebooks"));
    bool bookRow = false;
    for (const Screen::Label &label : panelLabels(s, kSecond))
        bookRow = bookRow || (label.rect.bottom() < header.top() && label.text == kSecond);
    EXPECT_TRUE(bookRow) << "the notebook's book is listed: " << s.describe().toStdString();
    const QRect row = notebookRow(s, kFirst);
    ASSERT_FALSE(row.isEmpty()) << s.describe().toStdString();
    const QRect thumb(row.left() + 32, row.top() + 7, 66, 66);
    QImage shot;
    EXPECT_TRUE(j.waitForShot("panel",
        [&](const QImage &grab) {
            shot = grab;
            return vltest::tintedPixels(grab, thumb) + vltest::darkPixels(grab, thumb) > 30;
        }))
        << "the notebook row shows its map: " << vltest::tintedPixels(shot, thumb) << " tinted, "
        << vltest::darkPixels(shot, thumb) << " dark";

    // A swipe to the left over the row shows its delete button; deleting asks first.
    j.drag(row.center() + QPoint(60, 0), row.center() - QPoint(100, 0));
    const QRect remove = j.waitForLabel(QStringLiteral("Delete"));
    ASSERT_FALSE(remove.isEmpty()) << j.screen().describe().toStdString();
    EXPECT_FALSE(j.shot("swiped").isNull());
    j.click(remove.center());
    const QRect ok = j.waitForLabel(QStringLiteral("OK"));
    ASSERT_FALSE(ok.isEmpty()) << j.screen().describe().toStdString();
    EXPECT_FALSE(j.shot("question").isNull());
    j.click(ok.center());
    EXPECT_TRUE(j.waitForScreen(
        [](const Screen &now) { return notebookRow(now, kFirst).isEmpty(); }, Journey::kWaitMs, &s))
        << "the panel lists it no more: " << s.describe().toStdString();
    EXPECT_FALSE(j.shot("deleted").isNull());
    j.kill();
    EXPECT_EQ(storedNotebooks(j, kFirst), 0) << "on disk before the process went";
    EXPECT_EQ(storedNotebooks(j, kSecond), 1) << "the notebook in use stays";
}
