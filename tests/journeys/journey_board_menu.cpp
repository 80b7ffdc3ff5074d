// The workspace's "more" menu and its seam, by mouse: the menu at the bar's right end lists its
// rows in English; "Go to Page" asks for a number, Return goes to that page and Escape or Cancel
// leaves the page as it is; dragging the grip
// between the notebook and the document widens the notebook pane on screen, the new share is on
// disk at once (the process is killed right after the drag) and the next start shows the panes as
// they were left.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <QtMath>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Seam And Menu");
const QColor kCover(40, 90, 200);
constexpr int kPages = 30;
constexpr int kBarHeight = 40;
// The bar's mode group: four buttons 44 wide, 54 apart, centred on the bar; the second shows the
// notebook beside the document.
constexpr int kGroupWidth = 206;
constexpr int kGroupStep = 54;

// The more button at the bar's right end.
QPoint moreButton(const Screen &s)
{
    return QPoint(s.host.right() - 22, s.host.top() + kBarHeight / 2);
}

QPoint bothButton(const Screen &s)
{
    return QPoint(s.host.left() + (s.host.width() - kGroupWidth) / 2 + kGroupStep + 22, s.host.top() + 20);
}

int sliderPage(const Screen &s)
{
    for (const Screen::Slider &slider : s.sliders) {
        if (slider.minimum == 1 && slider.maximum == kPages)
            return qRound(slider.value);
    }
    return 0;
}

// The notebook pane's width for a share of the window, as the workspace lays it out.
int panelWidth(double ratio, int width)
{
    int p = int(std::floor(ratio * width)) & ~7;
    p = std::max(p, 250);
    return p + 250 > width ? width - 250 : p;
}

// The left edge of the reader pane's book title in the header strip (-1 when the workspace does
// not show).
int titleLeft(const Screen &s)
{
    if (!s.shows(QStringLiteral("Table of Contents")))
        return -1;
    for (const Screen::Label &label : s.labelsContaining(kTitle))
        if (label.rect.top() >= s.host.top() + kBarHeight - 2)
            return label.rect.left();
    return -1;
}

// How tall the page's words stand against the width of the reader pane that starts at `left`: a
// page laid out for the pane's width keeps it whatever that width is (0 without words).
double wordsToWidth(const Screen &s, const QImage &shot, int left)
{
    QRect reader = vltest::readerArea(s);
    reader.setLeft(left);
    const QVector<QRect> lines = vltest::textLines(shot, reader);
    const int width = s.host.right() - left;
    if (lines.size() < 2 || width <= 0)
        return 0;
    return double(lines.last().bottom() - lines.first().top()) / width;
}

double storedRatio(Journey &j)
{
    return j.profile().readDefaults().value(QStringLiteral("corvane_boardpanelratio"), -1).toDouble();
}

} // namespace

TEST(Journey, TheMoreMenuGoesToATypedPageAndTheSeamIsDraggedAndKept)
{
    Journey j("boardmenu");
    ASSERT_TRUE(j.addBook(
        "Seam And Menu.pdf", vltest::journeyBook({ .title = kTitle, .pages = kPages, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    Screen s = j.screen();
    ASSERT_EQ(sliderPage(s), 1) << s.describe().toStdString();

    // 1. The menu: its rows in English, none showing a raw key.
    j.click(moreButton(s));
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Go to Page")).isEmpty())
        << j.screen().describe().toStdString();
    s = j.screen();
    for (const char *row : { "Reading Style", "Manage Books", "Web Browser", "Translate & Research",
             "Current Book", "Contents & Search", "Go to Page", "Add Bookmark", "Go Back", "Go Forward" })
        EXPECT_TRUE(s.shows(QString::fromLatin1(row))) << row;
    EXPECT_TRUE(s.shows(QStringLiteral("Scroll Pages Vertically"))
        || s.shows(QStringLiteral("Flip Pages Side by Side")));
    for (const char *key : { "Styles", "ManageReferences", "Go page number", "Add bookmark",
             "BookDirVerticalN", "BookDirHorizonN", "Current book", "Go back" })
        EXPECT_FALSE(s.shows(QString::fromLatin1(key))) << "raw key " << key;
    const QImage menuShot = j.shot("menu");
    ASSERT_FALSE(menuShot.isNull());
    const QRect menuRows
        = s.label(QStringLiteral("Go to Page")).united(s.label(QStringLiteral("Reading Style")));
    EXPECT_GT(vltest::darkPixels(menuShot, menuRows), 100) << "the rows' words are drawn";

    // 2. "Go to Page": the question with Cancel and OK, a number typed, Return: the reader shows
    // that page.
    j.click(s.label(QStringLiteral("Go to Page")).center());
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("OK")).isEmpty()) << j.screen().describe().toStdString();
    EXPECT_TRUE(j.screen().shows(QStringLiteral("Cancel"))) << j.screen().describe().toStdString();
    EXPECT_FALSE(j.screen().shows(QStringLiteral("Reading Style"))) << "the menu closed";
    j.type(QStringLiteral("12"));
    j.shot("go-to-page");
    j.key(QStringLiteral("Return"));
    Screen shown;
    EXPECT_TRUE(
        j.waitForScreen([](const Screen &now) { return sliderPage(now) == 12; }, Journey::kWaitMs, &shown))
        << "page " << sliderPage(shown);
    EXPECT_TRUE(j.waitForScreen([](const Screen &now) { return !now.shows(QStringLiteral("OK")); }))
        << "Return closed the question";
    // Asked again, a number typed, Escape: the question goes and the page stays; so with Cancel.
    for (const char *answer : { "Escape", "Cancel" }) {
        SCOPED_TRACE(answer);
        j.click(moreButton(s));
        ASSERT_FALSE(j.waitForLabel(QStringLiteral("Go to Page")).isEmpty())
            << j.screen().describe().toStdString();
        j.click(j.screen().label(QStringLiteral("Go to Page")).center());
        ASSERT_FALSE(j.waitForLabel(QStringLiteral("Cancel")).isEmpty())
            << j.screen().describe().toStdString();
        j.type(QStringLiteral("3"));
        if (QLatin1String(answer) == QLatin1String("Escape"))
            j.key(QStringLiteral("Escape"));
        else
            j.click(j.screen().label(QStringLiteral("Cancel")).center());
        EXPECT_TRUE(j.waitForScreen([](const Screen &now) { return !now.shows(QStringLiteral("OK")); }))
            << "the question closed: " << j.screen().describe().toStdString();
        ASSERT_TRUE(j.waitForQuiet());
        EXPECT_EQ(sliderPage(j.screen()), 12) << "the page stays";
        j.shot(QStringLiteral("go-to-page-%1").arg(QLatin1String(answer)));
    }
    const QRect reader = vltest::readerArea(shown);
    double fullWidthWords = 0;
    EXPECT_TRUE(j.waitForShot("page-12", [&](const QImage &shot) {
        fullWidthWords = wordsToWidth(shown, shot, shown.host.left());
        return vltest::darkPixels(shot, reader) > 2000;
    })) << "the page's words are drawn";
    ASSERT_GT(fullWidthWords, 0);
    // The page fits the reader: laid out for a narrower one, its words stand as tall against the
    // reader's width as before (a page kept at the old size is cut off at the right).
    auto fitsReader = [&](const QString &shotName, int left) {
        const Screen now = j.screen();
        double words = 0;
        const bool fits = j.waitForShot(shotName, [&](const QImage &shot) {
            words = wordsToWidth(now, shot, left);
            return std::abs(words - fullWidthWords) < 0.1 * fullWidthWords;
        });
        return ::testing::AssertionResult(fits) << "words to width " << words << ", full width "
                                                << fullWidthWords << " in a pane from x " << left;
    };

    // 3. The notebook beside the document; the grip on the seam dragged 150 pixels right.
    j.click(bothButton(s));
    const int w = s.host.width();
    const int seam = s.host.left() + panelWidth(0.382, w);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &now) { return titleLeft(now) >= 0; }, Journey::kWaitMs, &shown))
        << shown.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    const int before = titleLeft(j.screen());
    ASSERT_GT(before, seam - 10) << "the reader pane starts at the seam";
    EXPECT_TRUE(fitsReader("side-by-side", seam));
    j.drag(QPoint(seam + 5, s.host.center().y()), QPoint(seam + 155, s.host.center().y()));
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return titleLeft(now) > before + 40; }, Journey::kWaitMs, &shown))
        << "the reader pane moved right: " << before << " -> " << titleLeft(shown);
    const int after = titleLeft(shown);
    // The title stands in the middle of the header: it moved half as far as the pane's left edge.
    EXPECT_TRUE(fitsReader("seam-dragged", seam + 2 * (after - before)));
    // The process dies at once: the share is on disk already.
    j.kill();
    const double ratio = storedRatio(j);
    EXPECT_GT(ratio, double(seam - s.host.left() + 100) / w) << ratio;
    EXPECT_LT(ratio, double(seam - s.host.left() + 160) / w) << ratio;
    EXPECT_EQ(j.profile().readDefaults().value(QStringLiteral("corvane_studyboardmode")).toInt(), 1);

    // 4. The next start: the notebook beside the document, the seam where it was left.
    // (After a crash the application does not reopen the book it showed: the cover in the shelf's
    // grid opens it at its document, and Ctrl+2 puts the notebook beside it again.)
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    if (j.waitForLabel(QStringLiteral("Table of Contents"), 15000).isEmpty()) {
        ASSERT_TRUE(vltest::clickCover(j, kTitle)) << j.screen().describe().toStdString();
        ASSERT_FALSE(j.waitForLabel(QStringLiteral("Table of Contents")).isEmpty())
            << j.screen().describe().toStdString();
        ASSERT_TRUE(j.waitForQuiet());
        j.key("ctrl+2");
    }
    ASSERT_FALSE(j.waitForLabel(QStringLiteral("Outline")).isEmpty()) << "the notebook beside the document";
    EXPECT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return std::abs(titleLeft(now) - after) <= 2; }, Journey::kWaitMs, &shown))
        << "the reader pane where it was left: " << after << " now " << titleLeft(shown);
    EXPECT_FALSE(j.shot("reopened").isNull());
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
