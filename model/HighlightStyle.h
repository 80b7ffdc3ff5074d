#pragma once
// Highlight styles: a note's `highlight_style` names one of sixteen colours and a fill type, and
// the same names are the CSS classes of every page the program writes (PDF pages, EPUB pages,
// digests, exports), so this table and the three style sheets give highlights one look.
//
// Style string: "tarnel-annotation" + optional fill digit + one lower-case hex colour digit
// ("tarnel-annotation1c": fill 1, colour 12). Writers use styleName().
//
// The sheets depend on the theme at the time of the call (colours are multiplied by the theme's
// highlight blend colour); callers make them again after "RefreshTheme".
// Thread contract: reentrant; reads the current theme.
#include "base/RgbaColor.h"

#include <QString>

class HighlightStyle
{
public:
    static const QString kPrefix; // "tarnel-annotation"
    static const QString kDefaultStyle; // "tarnel-annotation0"

    // "tarnel-annotation%1x" without a fill type (fill < 0), else "tarnel-annotation%d%1x".
    static QString styleName(int colorIndex, int fillType = -1);
    // The last character as a hex digit (0-15); -1 for a null or empty style or the bare prefix;
    // 0 when the last character is no hex digit.
    static int colorIndexOfStyle(const QString &style);
    // The second-to-last character as a decimal digit; -1 when the style is shorter than two
    // characters or is the prefix followed by at most one character.
    static int fillTypeOfStyle(const QString &style);

    // The table colour of an index; transparent outside 0-15.
    static RgbaColor colorFromIndexInternal(int index);
    // The table colour multiplied channel by channel by the theme's highlight blend colour.
    static RgbaColor colorFromIndex(int index);
    // "rgb(r,g,b)" of the colour mixed over white with share 0.5, channels truncated.
    static QString cssRgbOverWhite(const RgbaColor &color);

    // Outlined boxes (digest, Anki and DEVONthink exports).
    static QString cssStylePrint1();
    // Highlighted text spans (EPUB pages).
    static QString cssStylePrint2();
    // Box borders and backgrounds (EPUB pages).
    static QString cssStylePrint3();
};
