// What a tap on an EPUB page turns, where a slider value lands in the book's ranges, and what the
// slider's label says: the tables of the paged layout's turning zones and the counted slider.
#include "epub/EpubRangeCache.h"
#include "reader/EpubOpening.h"
#include "reader/EpubPages.h"

#include <gtest/gtest.h>

TEST(EpubTurning, TheOuterFifthsTurnAScreenPageAndTheMiddleTogglesTheBars)
{
    using Turn = EpubPages::Turn;
    // A page 500 wide: the left zone ends at 100, the right one starts at 400.
    const struct
    {
        double x, offsetX, contentWidth;
        int currPage, pageCount;
        Turn turn;
    } cases[] = {
        { 50, 0, 1500, 1, 5, Turn::ToggleBars }, // first column of the first spine page
        { 50, 500, 1500, 1, 5, Turn::PreviousColumn },
        { 50, 0, 1500, 3, 5, Turn::PreviousPage },
        { 450, 0, 1500, 1, 5, Turn::NextColumn },
        { 450, 1000, 1500, 1, 5, Turn::NextPage }, // the last column
        { 450, 1000, 1500, 5, 5, Turn::ToggleBars }, // the last column of the last spine page
        { 250, 500, 1500, 2, 5, Turn::ToggleBars },
        { 99, 500, 1500, 2, 5, Turn::PreviousColumn },
        { 401, 500, 1500, 2, 5, Turn::NextColumn },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            EpubPages::turnForTap(c.x, 0, 500, c.offsetX, c.contentWidth, c.currPage, c.pageCount), c.turn)
            << "x " << c.x << " offset " << c.offsetX << " page " << c.currPage;
}

TEST(EpubTurning, ASliderValueLandsInItsSpinePageInsideItsColumn)
{
    const QList<EpubPageRange> ranges = { { 0, 10 }, { 10, 5 }, { 15, 8 }, { 23, 0 }, { 23, 10 } };
    const struct
    {
        int value;
        bool paged;
        std::optional<std::pair<int, double>> place;
    } cases[] = {
        { 1, true, std::pair { 1, 0.02 } },
        { 11, false, std::pair { 2, 0.0 } },
        { 13, true, std::pair { 2, 0.44 } },
        { 23, true, std::pair { 3, 7.2 / 8 } },
        { 24, false, std::pair { 5, 0.0 } }, // an empty range holds no value
        { 33, false, std::pair { 5, 0.9 } },
        { 34, false, std::nullopt },
        { 0, false, std::nullopt },
    };
    for (const auto &c : cases) {
        const auto place = EpubOpening::placeOfValue(ranges, c.value, c.paged);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.value;
        if (place) {
            EXPECT_EQ(place->first, c.place->first) << c.value;
            EXPECT_NEAR(place->second, c.place->second, 1e-9) << c.value;
        }
    }
}

TEST(EpubTurning, TheLabelNamesSpinePagePercentAndScreenPages)
{
    EXPECT_EQ(EpubOpening::placeLabel(3, 5, 46, 120), QStringLiteral("(3:05) 46 / 120"));
    EXPECT_EQ(EpubOpening::placeLabel(12, 50, 1, 9), QStringLiteral("(12:50) 1 / 9"));
}

TEST(EpubTurning, PagesTakeThePageColourAndAMarginForTheirWidth)
{
    EXPECT_EQ(EpubPages::pageColour(1, 1, 1), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(EpubPages::pageColour(0.5, 0.25, 0), QStringLiteral("#7F3F00"));
    EXPECT_EQ(EpubPages::marginFor(0, true), 30);
    EXPECT_EQ(EpubPages::marginFor(500, true), 30);
    EXPECT_EQ(EpubPages::marginFor(800, true), 55);
    EXPECT_EQ(EpubPages::marginFor(800, false), 0);
}
