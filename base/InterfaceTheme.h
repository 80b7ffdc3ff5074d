#pragma once
// The interface themes: five named colour sets for every surface of the interface, chosen by the
// user and kept under the user default "corvane_uitheme". The application delegate answers these
// on behalf of the whole program.
//
// Colours are never cached, here or by callers: each accessor reads the current theme when it is
// called and builds a new value, and views read them again when "RefreshTheme" is posted.
// An unknown stored name (including a wrongly cased one such as "gray") is answered unchanged by
// currentTheme(), and every accessor then gives the "Default" colours.
//
// Thread contract: the accessors may be called from any thread (background image work reads the
// blend colour); setCurrentTheme() and setDisableTheme() are main-thread calls.
#include "base/RgbaColor.h"

#include <QString>
#include <QStringList>

class InterfaceTheme
{
public:
    static const QString kThemeKey; // "corvane_uitheme"
    static const QString kRefreshThemeName; // "RefreshTheme"

    // "Default", "Sepia", "Gray", "White", "Green": the order of the theme pickers.
    static QStringList themeNames();
    // The picker index of a name; 0 for any name that is not one of the five.
    static int themeIndex(const QString &name);

    // The stored name, "Default" when none is stored, and "Default" while themes are disabled.
    static QString currentTheme();
    // Stores the name and posts "RefreshTheme" (no user info) with `sender` as object, also when
    // the name did not change.
    static void setCurrentTheme(const QString &name, const void *sender);
    // While set, currentTheme() answers "Default" whatever is stored (image-mask drawing). Posts
    // nothing; not stored.
    static void setDisableTheme(bool disable);
    // The window's appearance after a theme change: dark for "Gray" only.
    static bool usesDarkAppearance();

    static RgbaColor defaultTintColor();
    static RgbaColor defaultTabBarTintColor();
    static RgbaColor defaultMarginColor();
    static RgbaColor defaultDisableColor();
    static RgbaColor defaultBackgroundColor();
    static RgbaColor defaultNotebookColor();
    static RgbaColor defaultTabBarColor();
    // Multiplied into every rendered document page.
    static RgbaColor defaultBookPageColor();
    static RgbaColor defaultOutlineSeparatorColor();
    static RgbaColor defaultTextColor();
    // Multiplied into note pictures and the highlight colours.
    static RgbaColor defaultHighlightBlendColor();
    static RgbaColor defaultOutlineColor1();
    static RgbaColor defaultOutlineColor2();
    static RgbaColor defaultTitleTextColor();

    static RgbaColor defaultTintColorForDarkBackground() { return defaultTintColor(); }
    static RgbaColor defaultSidebarColor() { return defaultBackgroundColor(); }
    static RgbaColor defaultBookShelfColor() { return defaultBackgroundColor(); }
    static RgbaColor defaultBookHeaderColor() { return defaultTabBarColor(); }
    static RgbaColor defaultRidovezuzeColor() { return defaultBookHeaderColor(); }
};
