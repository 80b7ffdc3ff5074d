#pragma once
// What a spine file becomes as a book page, apart from the view: the page template with its
// twenty text values and nine numbers, the margins and the column rule of the two layouts, the
// font, the chapter's head and body, and the language guess.
//
// The template is a format string: "%@" takes the next text value, "%d" and "%f"-style
// specifiers (flags, width and precision allowed) the next number, "%%" is a percent sign. It is
// filled in one pass: nothing inside a value is taken for a placeholder.
// Text values, in order: viewport, page script (always empty: the scripts are bundled with the
// load), layout (1 paged, 0 scrolling), "#7F7F7F", head, built-in style sheet (or empty), format
// style sheet, page colour, text colour, "#0000FF", "#FFFF00", "#FFFBB5", alignment, font family,
// column rule, "#FFFFFF", "#FFFF00" three times, body.
// Numbers, in order: effective margin, 0, font size, line height (font scale times 1.8 for Chinese
// text, 1.5 otherwise, in single precision), 40, 1, 1, raw margin twice.
//
// The resources (template, scripts, style sheets) are built into the program under
// ":/web-assets/epub/" and served to book pages at kScriptFolder; they are read once.
// Thread contract: pure apart from resources(), which is read once on the main thread.
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

class EPubPageTemplate
{
public:
    static constexpr qreal kMinimumMargin = 55;
    // The page scripts as the page loads them: from our assets, in this order.
    static const QStringList kScripts; // zepto.js, app.js, app-ex.js, epub-functions.js, epub-events.js

    struct Resources
    {
        QString pageTemplate; // "epub-template.html"
        QString builtInStyle; // "epub-style.css"
        QString formatStyle; // "epub-format.css" and the highlight box styles
    };
    // Read once per process.
    static const Resources &resources();

    // The margin of a page of `size`: `marginPro` when it is not 0, else by orientation (36 or 90
    // portrait, 26 or 66 landscape, the smaller ones for a small-margin device).
    static qreal rawMargin(qreal marginPro, const QSizeF &size, bool smallMargin);
    static qreal effectiveMargin(qreal rawMargin) { return qMax(kMinimumMargin, rawMargin); }
    // "height=H" (paged) or "width=W" (scrolling), whole points.
    static QString viewport(int pageLayout, const QSizeF &size);
    static QString columnRule(int pageLayout, const QSizeF &size, qreal effectiveMargin);

    struct Font
    {
        QString family;
        float scale = 1;
    };
    // "Family|scale": the family, and the scale when a second part is given. No name at all is
    // "Georgia"; an empty name an empty family.
    static Font font(const QString &fontName);
    // The family as the template's CSS string takes it: quotes, backslashes and markup dropped.
    static QString cssFamily(const QString &family);
    static float lineHeight(float scale, bool chinese);

    // The text a file shows: "&amp;#8226;" made a bullet, "<title/>" removed.
    static QString fixedText(QString text);
    static QString body(const QString &text);
    static QString head(const QString &text);
    // Whether the head names its own "text/css" styles.
    static bool hasOwnStyles(const QString &head);
    // The language of a chapter: the plain text of its first 400 characters (of the first 1000
    // when that gives 199 characters or fewer), guessed.
    static QString languageForString(const QString &html);
    // The template for a chapter in `language`: "zh-Hant" takes the Traditional Chinese font.
    static QString templateFor(const QString &pageTemplate, const QString &language);

    // Fills the template; a missing value is empty (text) or 0 (number).
    static QString fill(const QString &pageTemplate, const QStringList &texts, const QList<double> &numbers);

    // Everything a view hands in for one page.
    struct Inputs
    {
        QString text; // the fixed text of the file
        QSizeF size; // the view's bounds
        int pageLayout = 1;
        qreal marginPro = 0;
        bool smallMargin = false;
        bool justify = true;
        QString fontName;
        qreal fontSize = 120;
        QString backGroundColor;
        QString textColor; // "#RRGGBB"
    };
    struct Page
    {
        QString html;
        QString language;
        QStringList texts;
        QList<double> numbers;
    };
    static Page build(const Inputs &in);
    static Page build(const Inputs &in, const Resources &resources);
};
