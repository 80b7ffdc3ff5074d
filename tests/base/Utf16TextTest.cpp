// Cutting UTF-16 text without halving a character.
#include "base/Utf16Text.h"

#include <gtest/gtest.h>

TEST(Utf16TextTest, LeftNeverHalvesASurrogatePair)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // With 249 letters in front, the emoji takes units 250 and 251. A cut at 250 would keep only
    // its first half, so the result stops at 249; with 248 letters it takes units 249 and 250 and
    // stays whole.
    const QString a249 = QString(249, QLatin1Char('a'));
    struct Case
    {
        const char *name;
        QString text;
        qsizetype max;
        QString expected;
    };
    const Case cases[] = {
        { "short text unchanged", QStringLiteral("abc"), 250, QStringLiteral("abc") },
        { "300 plain units become 250", QString(300, QLatin1Char('x')), 250, QString(250, QLatin1Char('x')) },
        { "an emoji across the cut is left out", a249 + emoji + QStringLiteral("tail"), 250, a249 },
        { "an emoji ending at the cut stays", QString(248, QLatin1Char('a')) + emoji + QStringLiteral("z"),
            250, QString(248, QLatin1Char('a')) + emoji },
        { "zero units", QStringLiteral("abc"), 0, QString() },
    };
    for (const Case &c : cases) {
        const QString cut = Utf16Text::left(c.text, c.max);
        EXPECT_EQ(cut, c.expected) << c.name;
        EXPECT_LE(cut.size(), c.max) << c.name;
        // Removing lone surrogates must change nothing, which shows that the cut left no half pair
        // behind.
        EXPECT_EQ(Utf16Text::withoutLoneSurrogates(cut), cut) << c.name;
    }
}
