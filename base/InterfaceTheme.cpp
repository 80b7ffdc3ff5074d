/*
 * Turns the stored theme name into one of five colour sets. Most colour accessors build a row of
 * five values and let pick() choose by theme(), which asks currentTheme() for the name; the
 * outline and title colours mix what other accessors return. The enum, themeNames() and the rows
 * are tied by position alone, so a change of order or number must be made in all of them together.
 */
#include "base/InterfaceTheme.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <atomic>

const QString InterfaceTheme::kThemeKey = QStringLiteral("corvane_uitheme");
const QString InterfaceTheme::kRefreshThemeName = QStringLiteral("RefreshTheme");

namespace {

// Atomic because background threads read it through the accessors while the main thread sets it.
std::atomic<bool> g_disableTheme { false };

enum Theme { Default, Sepia, Gray, White, Green, ThemeCount };

// The theme of the current name; every name other than the four named ones is Default.
Theme theme()
{
    const QString name = InterfaceTheme::currentTheme();
    const QStringList names = InterfaceTheme::themeNames();
    const int index = int(names.indexOf(name));
    return index < 0 ? Default : Theme(index);
}

// One colour per theme, in the order of the enum.
using Row = RgbaColor[ThemeCount];

RgbaColor pick(const Row &row)
{
    return row[theme()];
}

RgbaColor rgb(int r, int g, int b)
{
    return RgbaColor::rgb255(r, g, b);
}

RgbaColor grey(double w)
{
    return RgbaColor::grey(w);
}

} // namespace

QStringList InterfaceTheme::themeNames()
{
    return { QStringLiteral("Default"), QStringLiteral("Sepia"), QStringLiteral("Gray"),
        QStringLiteral("White"), QStringLiteral("Green") };
}

int InterfaceTheme::themeIndex(const QString &name)
{
    // indexOf() gives -1 for an unknown name, which max() lifts to 0.
    return std::max(0, int(themeNames().indexOf(name)));
}

QString InterfaceTheme::currentTheme()
{
    if (g_disableTheme.load())
        return QStringLiteral("Default");
    const QVariant stored = fnd::UserDefaults::standardUserDefaults().objectForKey(kThemeKey);
    // A stored empty string is valid and comes back as it is; theme() then finds no match and
    // falls to Default.
    return stored.isValid() ? stored.toString() : QStringLiteral("Default");
}

void InterfaceTheme::setCurrentTheme(const QString &name, const void *sender)
{
    // Stored before the post, because views read the accessors again on the notification and must
    // find the new name.
    fnd::UserDefaults::standardUserDefaults().setObject(name, kThemeKey);
    fnd::NotificationCenter::defaultCenter().post(kRefreshThemeName, sender);
}

void InterfaceTheme::setDisableTheme(bool disable)
{
    g_disableTheme = disable;
}

bool InterfaceTheme::usesDarkAppearance()
{
    // Asks theme(), so the answer is false while themes are disabled, even with "Gray" stored.
    return theme() == Gray;
}

RgbaColor InterfaceTheme::defaultTintColor()
{
    return pick(
        { rgb(105, 122, 180), rgb(146, 130, 110), grey(130 / 255.0), rgb(0, 122, 255), rgb(95, 170, 112) });
}

RgbaColor InterfaceTheme::defaultTabBarTintColor()
{
    return pick(
        { rgb(105, 122, 180), rgb(146, 130, 110), grey(180 / 255.0), rgb(0, 122, 255), rgb(95, 170, 112) });
}

RgbaColor InterfaceTheme::defaultMarginColor()
{
    return pick({ rgb(233, 238, 241), rgb(224, 217, 196), grey(26 / 255.0), grey(0.97), rgb(213, 231, 179) });
}

RgbaColor InterfaceTheme::defaultDisableColor()
{
    return pick({ grey(0.8), grey(0.8), grey(100 / 255.0), grey(0.8), grey(0.8) });
}

RgbaColor InterfaceTheme::defaultBackgroundColor()
{
    return pick(
        { rgb(244, 246, 247), rgb(234, 228, 210), grey(30 / 255.0), rgb(255, 255, 255), rgb(223, 241, 189) });
}

RgbaColor InterfaceTheme::defaultNotebookColor()
{
    return pick({ grey(0.98), rgb(251, 248, 236), rgb(33, 33, 33), grey(0.98), rgb(233, 251, 199) });
}

RgbaColor InterfaceTheme::defaultTabBarColor()
{
    const RgbaColor notebook = defaultNotebookColor();
    // The share belongs to the first colour: Default's red is 105 * 0.15 + 249.9 * 0.85, about 228
    // of 255.
    return pick({ RgbaColor::mix(rgb(105, 122, 140), notebook, 0.15),
        RgbaColor::mix(rgb(194, 180, 160), notebook, 0.5), RgbaColor::mix(grey(33 / 255.0), notebook, 0.15),
        rgb(255, 255, 255), rgb(223, 241, 189) });
}

RgbaColor InterfaceTheme::defaultBookPageColor()
{
    return pick({ RgbaColor::white(), rgb(245, 239, 220), RgbaColor::black(), RgbaColor::white(),
        rgb(223, 241, 189) });
}

RgbaColor InterfaceTheme::defaultOutlineSeparatorColor()
{
    return pick({ grey(0.9), rgb(231, 228, 216), rgb(53, 53, 53), grey(0.9), rgb(213, 231, 179) });
}

RgbaColor InterfaceTheme::defaultTextColor()
{
    const RgbaColor black = RgbaColor::black();
    return pick({ RgbaColor::mix(rgb(79, 96, 113), black, 0.5), RgbaColor::mix(rgb(63, 42, 24), black, 0.5),
        grey(170 / 255.0), grey(0.1), rgb(86, 110, 117) });
}

RgbaColor InterfaceTheme::defaultHighlightBlendColor()
{
    return pick({ RgbaColor::white(), rgb(255, 245, 230), grey(100 / 255.0), RgbaColor::white(),
        rgb(237, 255, 203) });
}

RgbaColor InterfaceTheme::defaultOutlineColor1()
{
    // Sepia takes less of the sidebar colour: its red is 234 * 0.4 + 251 * 0.6 = 244.2, where a
    // share of 0.9 would give 235.7.
    const double share = theme() == Sepia ? 0.4 : 0.9;
    return RgbaColor::mix(defaultSidebarColor(), defaultNotebookColor(), share);
}

RgbaColor InterfaceTheme::defaultOutlineColor2()
{
    return RgbaColor::mix(defaultSidebarColor(), defaultNotebookColor(), 0.1);
}

RgbaColor InterfaceTheme::defaultTitleTextColor()
{
    // A fifth of the notebook colour moves the text towards its background: in Gray, 170 * 0.8 +
    // 33 * 0.2 = 142.6.
    return RgbaColor::mix(defaultTextColor(), defaultNotebookColor(), 0.8);
}
