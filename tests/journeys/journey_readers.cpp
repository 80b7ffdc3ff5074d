// Two readers: the header's readers button offers one, two or three readers; with two, the book
// shows twice side by side, the active reader framed in the tint, and dragging the gap between
// them moves the divider. The notebook keeps the new shares in its saved arrangement of readers
// and opens with them again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "platform/foundation/ArchiveCodec.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Two Readers");
const QColor kCover(200, 60, 40);
// The default theme: the tint and the background, and the active reader's border, the tint
// blended half over the background.
const QColor kTint(105, 122, 180);
const QColor kBackground(244, 246, 247);
const QColor kActiveBorder((kTint.red() + kBackground.red()) / 2, (kTint.green() + kBackground.green()) / 2,
    (kTint.blue() + kBackground.blue()) / 2);

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The columns of `row` (screen y) in `area` where the cover's colour shows, as runs (left, right).
QVector<QPair<int, int>> coverRuns(const QImage &shot, const QRect &area, int row)
{
    QVector<QPair<int, int>> runs;
    int start = -1;
    for (int x = area.left(); x <= area.right() + 1; ++x) {
        const bool cover = x <= area.right() && near(shot.pixelColor(x, row), kCover, 24);
        if (cover && start < 0)
            start = x;
        if (!cover && start >= 0) {
            if (x - start > 40)
                runs.append({ start, x - 1 });
            start = -1;
        }
    }
    return runs;
}

// Pixels of a colour in a column of `area`.
int columnPixels(const QImage &shot, const QRect &area, int x, const QColor &colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        n += near(shot.pixelColor(x, y), colour);
    return n;
}

// Whether each of `runs` (the page across a row, one per reader) lies in the middle of its
// reader's slot: the slots run from `left` to `right` of the screen, split at the dividers.
bool centredInSlots(const QVector<QPair<int, int>> &runs, int left, const QVector<int> &dividers, int right)
{
    if (runs.size() != dividers.size() + 1)
        return false;
    for (int k = 0; k < runs.size(); ++k) {
        const int from = k == 0 ? left : dividers[k - 1];
        const int to = k == dividers.size() ? right : dividers[k];
        const int page = (runs[k].first + runs[k].second) / 2;
        if (qAbs(page - (from + to) / 2) > 8)
            return false;
    }
    return true;
}

QString describeRuns(const QVector<QPair<int, int>> &runs)
{
    QStringList out;
    for (const auto &run : runs)
        out << QStringLiteral("%1..%2").arg(run.first).arg(run.second);
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(Journey, TwoReadersShowTheBookSideBySideAndTheDividerMovesUnderADrag)
{
    Journey j("readers");
    ASSERT_TRUE(
        j.addBook("Two Readers.pdf", vltest::journeyBook({ .title = kTitle, .pages = 4, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();

    // The readers button opens the menu of arrangements; "Two readers" splits the pane.
    Screen s;
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Readers"); }, 20000, &s))
        << s.describe().toStdString();
    j.click(s.label("Readers").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Two readers"); }, 20000, &s))
        << "the menu of arrangements shows: " << s.describe().toStdString();
    EXPECT_TRUE(s.shows("Three readers"));
    EXPECT_TRUE(s.shows("Side by side"));
    EXPECT_TRUE(s.shows("One above another"));
    j.click(s.label("Two readers").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows("Two readers"); }, 20000, &s))
        << "choosing a row closes the menu: " << s.describe().toStdString();

    // Side by side: the layout menu's other row puts the readers next to each other.
    j.click(s.label("Readers").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return shown.shows("Side by side"); }, 20000, &s));
    j.click(s.label("Side by side").center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &shown) { return !shown.shows("Side by side"); }, 20000, &s));

    // Equal shares: the gap between the readers lies in the middle of the pane (the whole window
    // width while the note line is closed), each reader inset 5 points beside it.
    const QRect host = s.host;
    const QRect area = vltest::readerArea(s);
    const int gap = host.left() + host.width() / 2;
    // A row above the cover's title in every reader, wide or narrow.
    const int row = area.top() + area.height() / 5;
    // With the note line closed the readers span the whole window, past the note line's column.
    const QRect across(host.left(), area.top(), host.width(), area.height());
    // The widest column of the active reader's tinted border within `from`..`to`.
    const auto tintedColumn = [&area](const QImage &shot, int from, int to) {
        int best = 0;
        for (int x = from; x <= to; ++x)
            best = qMax(best, columnPixels(shot, area, x, kActiveBorder));
        return best;
    };
    QVector<QPair<int, int>> runs;
    ASSERT_TRUE(j.waitForShot("two-readers",
        [&](const QImage &shot) {
            runs = coverRuns(shot, area, row);
            return runs.size() == 2 && runs[0].second < gap && runs[1].first > gap
                && tintedColumn(shot, gap - 8, gap - 4) > area.height() / 2;
        }))
        << "the cover shows in two readers side by side, the left one framed in the tint: " << runs.size()
        << " runs";
    const QImage two = j.shot("two-readers-framed");
    EXPECT_LT(tintedColumn(two, gap, gap + 20), area.height() / 10)
        << "the other reader has no tinted border";
    // Each reader shows the page whole, in the middle of its half.
    EXPECT_TRUE(j.waitForShot("two-readers-centred",
        [&](const QImage &shot) {
            runs = coverRuns(shot, across, row);
            return centredInSlots(runs, host.left(), { gap }, host.right());
        }))
        << "the pages lie in the middle of their readers: " << describeRuns(runs).toStdString();

    // A drag from the gap to the right moves the divider: the active reader's border follows.
    const int to = gap + host.width() / 5;
    j.drag(QPoint(gap, area.center().y()), QPoint(to, area.center().y()));
    EXPECT_TRUE(j.waitForShot("divider-moved", [&](const QImage &shot) {
        return tintedColumn(shot, to - 12, to) > area.height() / 2
            && tintedColumn(shot, gap - 8, gap - 4) < area.height() / 10;
    })) << "the left reader grows with the drag";
    // The narrower reader shows its page in the middle of its slot too.
    EXPECT_TRUE(j.waitForShot("divider-moved-centred",
        [&](const QImage &shot) {
            runs = coverRuns(shot, across, row);
            return centredInSlots(runs, host.left(), { to }, host.right());
        }))
        << "after the drag the pages lie in the middle of their readers: "
        << describeRuns(runs).toStdString();

    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000));
    EXPECT_EQ(j.exitCode(), 0);

    // The notebook's saved arrangement holds the new shares: the left one now the larger.
    const QByteArray archive = j.profile().readDefaults().value("corvane_uistatus").toByteArray();
    const QVariantMap status = fnd::ArchiveCodec::decode(archive).toMap();
    const QVariantMap layouts = status.value("BookViewStatus").toMap();
    ASSERT_EQ(layouts.size(), 1) << "one notebook keeps two readers";
    const QVariantMap entry = layouts.first().toMap();
    const QVariantList shares = entry.value("multiview_settings").toList();
    ASSERT_EQ(shares.size(), 2);
    EXPECT_NEAR(shares[0].toDouble(), 0.7, 0.02);
    EXPECT_NEAR(shares[0].toDouble() + shares[1].toDouble(), 1, 1e-6);
    EXPECT_EQ(entry.value("booklocations").toList().size(), 2);
    EXPECT_EQ(entry.value("bookindex").toInt(), 0);

    // The notebook opens again as it was left: two readers, the divider where it was dragged to.
    // (The application reopens the book it showed last, else the cover opens it.)
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(!j.waitForLabel("Table of Contents", 30000).isEmpty() || vltest::clickCover(j, kTitle))
        << j.screen().describe().toStdString();
    EXPECT_TRUE(j.waitForShot("reopened", [&](const QImage &shot) {
        return tintedColumn(shot, to - 12, to) > area.height() / 2 && coverRuns(shot, area, row).size() == 2;
    })) << "the two readers come back with their shares";
    j.key("ctrl+q");
    EXPECT_TRUE(j.waitForExit(30000));
}
