// Searching a word: each result shows the words around the hit, the hit marked, on a row that hides
// the page under it, and choosing one opens that page with the hit marked on it. Back returns to the
// place the user left, after a search and after following a link on the page.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Word Atlas");
constexpr int kPages = 8;
constexpr int kLinkTo = 7;

// The text lines the reader shows now, top first.
QVector<QRect> shownLines(Journey &j, const QImage &shot)
{
    return vltest::textLines(shot, vltest::readerArea(j.screen()));
}

} // namespace

TEST(Journey, SearchResultsShowTheirWordsAndOpenThePageWithTheHitMarked)
{
    Journey j("search");
    vltest::JourneyBookSpec spec { .title = kTitle, .pages = kPages };
    spec.lines[1] = "The lamp burns on page %1 tonight.";
    spec.lines[2] = "A student reads on at page 7.";
    spec.linkTo = kLinkTo;
    spec.linkLine = 2;
    ASSERT_TRUE(j.addBook("Word Atlas.pdf", vltest::journeyBook(spec)));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle)) << j.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(j);
    ASSERT_GE(lines.size(), 3);
    const Screen s = j.screen();
    const QRect reader = vltest::readerArea(s);
    const QImage before = j.shot("before-search");
    ASSERT_EQ(vltest::yellowPixels(before, reader), 0) << "nothing marked yet";
    const QColor cover = vltest::JourneyBookSpec().cover;
    ASSERT_GT(vltest::pixelsOf(before, reader, cover), 10000) << "the cover page shows above the text";

    // The search field sits in the strip over the page, right of Back and Forward.
    const QRect forward = s.label("Forward");
    ASSERT_FALSE(forward.isEmpty()) << s.describe().toStdString();
    j.click(QPoint(forward.right() + 60, forward.center().y()));
    j.type("lamp");
    j.key("Return");
    Screen results;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return shown.labelsContaining("Page ").size() >= 3; }, 30000, &results))
        << results.describe().toStdString();
    const QVector<Screen::Label> rows = results.labelsContaining("Page ");
    // A result row: the words around the hit with the hit marked, its page's number under them.
    const QRect first = rows.first().rect;
    const QRect row(first.left(), rows.first().rect.top() - 70, 300, 70);
    QImage list;
    EXPECT_TRUE(j.waitForShot("results", [&](const QImage &shot) {
        list = shot;
        return vltest::darkPixels(shot, row) > 200 && vltest::yellowPixels(shot, row) > 50;
    })) << "the words around the hit show, the hit marked among them";
    // The cover page lies under the first rows: none of its red shows through them.
    EXPECT_EQ(vltest::pixelsOf(list, row, cover), 0) << "the rows hide the page under them";

    // Choosing the third result opens its page with the hit marked.
    j.click(rows.at(2).rect.center());
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        return shown.labelsContaining("Page ").isEmpty();
    })) << "the list closes";
    EXPECT_TRUE(j.waitForShot("hit-marked", [&](const QImage &shot) {
        return vltest::yellowPixels(shot, reader) > 200 && vltest::pixelsOf(shot, reader, cover) == 0;
    })) << "another page shows, the hit marked on it";

    // Back returns to the place left, not to the top of its page.
    const auto atTheStart = [&](const QImage &shot) {
        const QVector<QRect> now = shownLines(j, shot);
        return now.size() == lines.size() && qAbs(now.first().top() - lines.first().top()) <= 2;
    };
    j.click(j.waitForLabel("Back").center());
    EXPECT_TRUE(j.waitForShot("back-from-the-result", atTheStart))
        << "the lines the user left are where they were";

    // A link on the page leads to its page; Back returns to the place left. The page's links are
    // read a moment after it shows: a person waits for the page to settle.
    ASSERT_TRUE(j.waitForQuiet());
    j.click(lines.at(2).center());
    EXPECT_TRUE(j.waitForShot("link-followed",
        [&](const QImage &shot) { return !atTheStart(shot) && vltest::pixelsOf(shot, reader, cover) == 0; }))
        << "the link leads to page " << kLinkTo;
    EXPECT_TRUE(j.waitForScreen([](const Screen &shown) {
        for (const Screen::Slider &slider : shown.sliders) {
            if (slider.maximum == kPages && qRound(slider.value) == kLinkTo)
                return true;
        }
        return false;
    })) << "the page slider stands at page "
        << kLinkTo;
    j.click(j.waitForLabel("Back").center());
    EXPECT_TRUE(j.waitForShot("back-from-the-link", atTheStart))
        << "the lines the user left are where they were";
}
