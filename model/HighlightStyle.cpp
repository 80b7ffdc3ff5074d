/*
 * Turns colour indices and fill types into style names and back, and writes the CSS rules that
 * give those names their look. The three sheets go through rules(), which repeats a template for
 * the sixteen colours and asks a callback for each colour; the callbacks start from
 * colorFromIndex() and so from the theme's blend. Nothing is cached, so the text reflects the
 * theme at the moment of the call.
 */
#include "model/HighlightStyle.h"

#include "base/InterfaceTheme.h"

#include <functional>

const QString HighlightStyle::kPrefix = QStringLiteral("tarnel-annotation");
const QString HighlightStyle::kDefaultStyle = QStringLiteral("tarnel-annotation0");

namespace {

constexpr int kColorCount = 16;

// The row number is the colour digit inside style names, so moving a row recolours highlights that
// already carry that digit.
constexpr int kTable[kColorCount][3] = {
    { 253, 235, 117 },
    { 160, 236, 111 },
    { 90, 198, 255 },
    { 255, 130, 130 },
    { 250, 157, 0 },
    { 96, 186, 70 },
    { 186, 220, 255 },
    { 255, 0, 212 },
    { 212, 144, 73 },
    { 0, 255, 0 },
    { 0, 255, 255 },
    { 255, 0, 0 },
    { 255, 255, 255 },
    { 230, 230, 230 },
    { 200, 200, 200 },
    { 204, 153, 255 },
};

// Rules for i = 0..15 from a template whose "%1" places are the hex digit of i and "%2" the colour.
QString rules(const char *tmpl, const std::function<RgbaColor(int)> &color)
{
    QString out;
    for (int i = 0; i < kColorCount; ++i) {
        QString rule = QString::fromLatin1(tmpl);
        // The replacement is case-sensitive, which keeps the two places apart: "%X" takes the
        // colour, "%x" the index digit.
        rule.replace(QLatin1String("%X"), color(i).hexText());
        rule.replace(QLatin1String("%x"), QString::number(i, 16));
        out += rule;
    }
    return out;
}

} // namespace

QString HighlightStyle::styleName(int colorIndex, int fillType)
{
    // The mask keeps the name to one digit, so 16 wraps to 0. Colour 12 with fill 1 gives
    // "tarnel-annotation1c".
    const QString digit = QString::number(colorIndex & 0xf, 16);
    return fillType < 0 ? kPrefix + digit : kPrefix + QString::number(fillType) + digit;
}

int HighlightStyle::colorIndexOfStyle(const QString &style)
{
    if (style.isEmpty() || style == kPrefix)
        return -1;
    bool ok = false;
    const int value = QString(style.back()).toInt(&ok, 16);
    return ok ? value : 0;
}

int HighlightStyle::fillTypeOfStyle(const QString &style)
{
    // After the prefix a single character is the colour, so there is no fill digit to read;
    // without this test "tarnel-annotation0" would reach the prefix's own "n" and answer 0 instead
    // of -1.
    if (style.size() < 2 || (style.startsWith(kPrefix) && style.size() <= kPrefix.size() + 1))
        return -1;
    bool ok = false;
    const int value = QString(style[style.size() - 2]).toInt(&ok, 10);
    // A non-digit reads as 0, as a decimal scan that stops at once would.
    return ok ? value : 0;
}

RgbaColor HighlightStyle::colorFromIndexInternal(int index)
{
    if (index < 0 || index >= kColorCount)
        return RgbaColor::clear();
    return RgbaColor::rgb255(kTable[index][0], kTable[index][1], kTable[index][2]);
}

RgbaColor HighlightStyle::colorFromIndex(int index)
{
    RgbaColor c = colorFromIndexInternal(index);
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();
    // Alpha is left alone, so the transparent colour of an index outside the table stays
    // transparent.
    c.red *= blend.red;
    c.green *= blend.green;
    c.blue *= blend.blue;
    return c;
}

QString HighlightStyle::cssRgbOverWhite(const RgbaColor &color)
{
    // Halfway to white; a channel landing on 127.5 is written as 127.
    const RgbaColor m = RgbaColor::mix(color, RgbaColor::white(), 0.5);
    return QStringLiteral("rgb(%1,%2,%3)")
        .arg(RgbaColor::truncated255(m.red))
        .arg(RgbaColor::truncated255(m.green))
        .arg(RgbaColor::truncated255(m.blue));
}

QString HighlightStyle::cssStylePrint1()
{
    return rules("div.tarnel-annotation%x {     border-width:2px;     border-color: #%X;        }\n",
        [](int i) { return colorFromIndex(i); });
}

QString HighlightStyle::cssStylePrint3()
{
    // Both rules sit in one template, so the output alternates border and background for each
    // index.
    return rules("div.tarnel-annotation-border%x {     border-color: #%X;        }\n"
                 "div.tarnel-annotation-background%x {     background: #%X;        }\n",
        [](int i) { return RgbaColor::mix(colorFromIndex(i), RgbaColor::black(), 0.93); });
}

QString HighlightStyle::cssStylePrint2()
{
    // Span backgrounds fade towards black under the Gray theme and towards white otherwise. The
    // callback below may hold this by reference because rules() finishes with it before returning.
    const RgbaColor under
        = InterfaceTheme::currentTheme() == QLatin1String("Gray") ? RgbaColor::black() : RgbaColor::white();
    QString out;
    out += rules("span.tarnel-annotation%x,span.tarnel-annotation%x_focus,span.tarnel-annotation0%x,"
                 "span.tarnel-annotation1%x,span.tarnel-annotation0%x_focus,span.tarnel-annotation1%x_focus "
                 "{     background: #%X;      }\n",
        [&under](int i) { return RgbaColor::mix(colorFromIndex(i), under, 0.6); });
    out += rules("span.tarnel-annotation1%x {     border-bottom-color: #%X;      }\n",
        [](int i) { return colorFromIndex(i); });
    // Spans without a fill digit or with fill 0 get a darkened bottom border, while fill 1 above
    // keeps the plain colour.
    out += rules("span.tarnel-annotation%x,span.tarnel-annotation%x_focus,span.tarnel-annotation0%x,"
                 "span.tarnel-annotation0%x_focus {         border-bottom-color:#%X;     }\n",
        [](int i) { return RgbaColor::mix(colorFromIndex(i), RgbaColor::black(), 0.5); });
    // Fill 2 has no background rule in this sheet, only the bottom border.
    out += rules(
        "span.tarnel-annotation2%x,span.tarnel-annotation2%x_focus {     border-bottom-color:#%X;     }\n",
        [](int i) { return colorFromIndex(i); });
    return out;
}
