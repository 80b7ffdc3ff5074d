/*
 * Checks how a '|'-separated position text is read: the third field becomes a fraction of the page
 * and a whole percentage, and a text with fewer fields yields no position.
 */
#include "model/EpubPosition.h"

#include <gtest/gtest.h>

TEST(EpubPosition, TheThirdFieldIsThePlaceInsideThePage)
{
    struct Case
    {
        const char *why;
        QString text;
        // nullopt means that fromText must give no position; percent is then not checked.
        std::optional<double> fraction;
        int percent;
    };
    const Case cases[] = {
        { "the page script's form", "/4/2[chap1]|0|0.25", 0.25, 25 },
        { "fields after the third are kept by the text only", "/6/4|12|0.5|x", 0.5, 50 },
        { "per cent cut toward zero", "/2|0|0.999", 0.999, 99 },
        { "white space around the number", "/2|0| 0.75 ", 0.75, 75 },
        { "not a number reads as the page's top", "/2|0|half", 0.0, 0 },
        { "an empty third field", "/2|0|", 0.0, 0 },
        { "two fields are no EPUB place", "/2|0", std::nullopt, 0 },
        { "a PDF place", "12.500000,730.250000", std::nullopt, 0 },
        { "empty", "", std::nullopt, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<EpubPosition> place = EpubPosition::fromText(c.text);
        ASSERT_EQ(place.has_value(), c.fraction.has_value());
        if (!place)
            continue;
        EXPECT_DOUBLE_EQ(place->fraction, *c.fraction);
        // 0.999 is 99.9 per cent and must read as 99, so a page not quite finished does not show
        // 100.
        EXPECT_EQ(place->percent(), c.percent);
    }
}
