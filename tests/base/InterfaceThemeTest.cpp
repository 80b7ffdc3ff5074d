// Interface themes: the five colour sets, the fallback for unknown names, the disable flag and the
// change notification.
#include "base/InterfaceTheme.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Clears the stored theme name before and after each test and lifts the disable flag afterwards.
// Both outlive a single test, so a leftover would change the colours seen by the next one.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { store(QVariant()); }
    void TearDown() override
    {
        InterfaceTheme::setDisableTheme(false);
        store(QVariant());
    }
    static void store(const QVariant &name)
    {
        // Writes to the defaults directly, bypassing setCurrentTheme. An invalid QVariant stands
        // for no stored name.
        fnd::UserDefaults::standardUserDefaults().setObject(name, InterfaceTheme::kThemeKey);
    }
};

// Mixed channels are results of floating-point arithmetic, so they are compared within a tiny
// tolerance instead of exactly.
void expectColor(const RgbaColor &got, double r, double g, double b, double a = 1.0)
{
    EXPECT_NEAR(got.red, r, 1e-12);
    EXPECT_NEAR(got.green, g, 1e-12);
    EXPECT_NEAR(got.blue, b, 1e-12);
    EXPECT_NEAR(got.alpha, a, 1e-12);
}

} // namespace

TEST_F(ThemeTest, StoredNameDecidesTheColours)
{
    struct Case
    {
        const char *why;
        QVariant stored;
        // Can differ from the theme that supplies the colours: an unknown name is reported back as
        // stored, while tint and appearance fall back to Default.
        QString current;
        RgbaColor tint;
        bool dark;
    };
    const Case cases[] = {
        { "nothing stored reads as Default", QVariant(), "Default", RgbaColor::rgb255(105, 122, 180), false },
        { "Sepia has its own tint", "Sepia", "Sepia", RgbaColor::rgb255(146, 130, 110), false },
        { "Gray tints grey and is the one dark theme", "Gray", "Gray", RgbaColor::grey(130 / 255.0), true },
        { "White uses the system blue", "White", "White", RgbaColor::rgb255(0, 122, 255), false },
        { "Green", "Green", "Green", RgbaColor::rgb255(95, 170, 112), false },
        { "a wrongly cased name is kept but coloured as Default", "gray", "gray",
            RgbaColor::rgb255(105, 122, 180), false },
        { "an unknown name is kept but coloured as Default", "Solarized", "Solarized",
            RgbaColor::rgb255(105, 122, 180), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The theme is switched between cases without any reset call, so the accessors have to
        // follow the stored name at the time they are called.
        store(c.stored);
        EXPECT_EQ(InterfaceTheme::currentTheme(), c.current);
        EXPECT_EQ(InterfaceTheme::defaultTintColor(), c.tint);
        EXPECT_EQ(InterfaceTheme::usesDarkAppearance(), c.dark);
    }
}

TEST_F(ThemeTest, UnknownNameGivesEveryDefaultColour)
{
    using Accessor = RgbaColor (*)();
    // A table of function pointers lets one loop compare the same accessors under both names. An
    // accessor left out of it has no check of its fallback here.
    const Accessor accessors[] = {
        &InterfaceTheme::defaultTintColor,
        &InterfaceTheme::defaultTabBarTintColor,
        &InterfaceTheme::defaultMarginColor,
        &InterfaceTheme::defaultDisableColor,
        &InterfaceTheme::defaultBackgroundColor,
        &InterfaceTheme::defaultNotebookColor,
        &InterfaceTheme::defaultTabBarColor,
        &InterfaceTheme::defaultBookPageColor,
        &InterfaceTheme::defaultOutlineSeparatorColor,
        &InterfaceTheme::defaultTextColor,
        &InterfaceTheme::defaultHighlightBlendColor,
        &InterfaceTheme::defaultOutlineColor1,
        &InterfaceTheme::defaultOutlineColor2,
        &InterfaceTheme::defaultTitleTextColor,
    };
    // Collected while nothing is stored, as SetUp left it; this has to happen before the next
    // store call.
    std::vector<RgbaColor> defaults;
    for (Accessor a : accessors)
        defaults.push_back(a());
    // Differs from the real theme Gray in case alone, so a lookup that ignored case would return
    // Gray's colours and fail.
    store("gray");
    for (size_t i = 0; i < std::size(accessors); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accessors[i](), defaults[i]);
    }
}

TEST_F(ThemeTest, MixedColours)
{
    // Default tab bar: 0.15 of (105,122,140)/255 over the notebook grey 0.98.
    expectColor(InterfaceTheme::defaultTabBarColor(), 0.15 * 105 / 255 + 0.85 * 0.98,
        0.15 * 122 / 255 + 0.85 * 0.98, 0.15 * 140 / 255 + 0.85 * 0.98);
    // Default text: half of (79,96,113)/255 over black, alpha mixed too.
    expectColor(InterfaceTheme::defaultTextColor(), 0.5 * 79 / 255, 0.5 * 96 / 255, 0.5 * 113 / 255);
    // Outline shading 1 is 0.9 of the side bar over the notebook; Sepia alone uses 0.4.
    expectColor(InterfaceTheme::defaultOutlineColor1(), 0.9 * 244 / 255 + 0.1 * 0.98,
        0.9 * 246 / 255 + 0.1 * 0.98, 0.9 * 247 / 255 + 0.1 * 0.98);
    // For red this gives (0.4 * 234 + 0.6 * 251) / 255 = 244.2 / 255, about 0.958; Default's
    // weight of 0.9 would give about 0.924.
    store("Sepia");
    expectColor(InterfaceTheme::defaultOutlineColor1(), 0.4 * 234 / 255 + 0.6 * 251 / 255,
        0.4 * 228 / 255 + 0.6 * 248 / 255, 0.4 * 210 / 255 + 0.6 * 236 / 255);
    store("White");
    EXPECT_EQ(InterfaceTheme::defaultTabBarColor(), RgbaColor::rgb255(255, 255, 255))
        << "White's tab bar is pure white";
    // White is still stored here, so the book header is compared with the pure white tab bar.
    EXPECT_EQ(InterfaceTheme::defaultBookHeaderColor(), InterfaceTheme::defaultTabBarColor());
}

TEST_F(ThemeTest, BlendColourLeavesPicturesAloneInDefaultAndWhite)
{
    for (const char *name : { "Default", "White" }) {
        SCOPED_TRACE(name);
        store(QString::fromLatin1(name));
        EXPECT_EQ(InterfaceTheme::defaultHighlightBlendColor(), RgbaColor::white());
    }
    // Gray is the contrast: it has a blend colour of its own, and its book page is black.
    store("Gray");
    EXPECT_EQ(InterfaceTheme::defaultHighlightBlendColor(), RgbaColor::grey(100 / 255.0));
    EXPECT_EQ(InterfaceTheme::defaultBookPageColor(), RgbaColor::black());
}

TEST_F(ThemeTest, DisabledThemesReadAsDefaultUntilCleared)
{
    // The name stays stored while themes are disabled. The grey tint comes back at the end without
    // a second store call, so disabling may hide the name but must not erase it.
    store("Gray");
    InterfaceTheme::setDisableTheme(true);
    EXPECT_EQ(InterfaceTheme::currentTheme(), "Default");
    EXPECT_EQ(InterfaceTheme::defaultTintColor(), RgbaColor::rgb255(105, 122, 180));
    InterfaceTheme::setDisableTheme(false);
    EXPECT_EQ(InterfaceTheme::defaultTintColor(), RgbaColor::grey(130 / 255.0));
}

TEST_F(ThemeTest, EveryChangePostsRefreshTheme)
{
    int posts = 0;
    const void *sender = nullptr;
    // Just its address is used, as an identity for the sender to be compared below.
    const int anchor = 0;
    // The handler writes to local variables through references, so it must be removed before the
    // test returns; the id is kept for that.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        InterfaceTheme::kRefreshThemeName, nullptr, [&](const fnd::Notification &n) {
            ++posts;
            sender = n.sender();
            EXPECT_TRUE(n.userInfo().isEmpty());
        });
    InterfaceTheme::setCurrentTheme("Green", &anchor);
    // The count is read right after the calls with no event loop running, so the handlers have to
    // run inside setCurrentTheme.
    EXPECT_EQ(InterfaceTheme::currentTheme(), "Green");
    InterfaceTheme::setCurrentTheme("Green", &anchor);
    EXPECT_EQ(posts, 2) << "setting the current name again still posts";
    EXPECT_EQ(sender, &anchor);
    InterfaceTheme::setDisableTheme(true);
    EXPECT_EQ(posts, 2) << "disabling themes posts nothing";
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}

TEST(RgbaColor, HexTruncatesChannels)
{
    // 253, 235 and 117 are FD, EB and 75 in hex. Channels are fractions, so dividing by 255 and
    // scaling back must not let truncation drop a value by one.
    EXPECT_EQ(RgbaColor::rgb255(253, 235, 117).hexText(), "FDEB75");
    EXPECT_EQ(RgbaColor::grey(0.999).hexText(), "FEFEFE") << "254.7 truncates to 254";
    // Alpha is mixed like the colour channels: half of 1 and half of 0 give 0.5.
    EXPECT_EQ(RgbaColor::mix(RgbaColor::white(), RgbaColor::clear(), 0.5).alpha, 0.5);
}
