// The reading style dialog's rules: the size steps, the font and spacing an EPUB font name holds,
// and the names a font or spacing choice writes.
#include "reader/CvUIBookStyleController.h"

#include <gtest/gtest.h>

TEST(BookStyle, TheSizeButtonsStepThroughTheSizeList)
{
    const struct
    {
        int current;
        std::optional<int> smaller, larger;
    } cases[] = {
        { 100, std::nullopt, 108 },
        { 116, 108, 126 },
        { 170, 160, 180 }, // not in the list
        { 180, 160, std::nullopt },
        { 90, std::nullopt, 100 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CvUIBookStyleController::smallerSize(c.current), c.smaller) << c.current;
        EXPECT_EQ(CvUIBookStyleController::largerSize(c.current), c.larger) << c.current;
    }
}

TEST(BookStyle, AFontNameKeepsItsSpacingAfterTheFont)
{
    const struct
    {
        QString name;
        QString font;
        int segment;
    } read[] = {
        { "Palatino|1.500000", "Palatino", 3 },
        { "Georgia|0.800000", "Georgia", 0 },
        { "Charter|1.200000", "Charter", 2 },
        { "Courier", "Courier", 1 },
        { "Courier|1.300000", "Courier", 1 }, // no segment of its own
        { "", "Georgia", 1 },
    };
    for (const auto &c : read)
        EXPECT_EQ(CvUIBookStyleController::fontAndSpacing(c.name), std::make_pair(c.font, c.segment))
            << c.name.toStdString();
    EXPECT_EQ(CvUIBookStyleController::withFont("Palatino|1.500000", "Courier"), "Courier|1.500000");
    EXPECT_EQ(CvUIBookStyleController::withFont("", "Courier"), "Courier");
    EXPECT_EQ(CvUIBookStyleController::fontNameWithSpacing("Georgia", 1), "Georgia")
        << "the factor 1.0 is never written";
    EXPECT_EQ(CvUIBookStyleController::fontNameWithSpacing("Georgia", 2), "Georgia|1.200000");
    EXPECT_EQ(CvUIBookStyleController::fontNameWithSpacing("Georgia", 0), "Georgia|0.800000");
}
