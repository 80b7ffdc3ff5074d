/*
 * Turns the text of one spine file into a complete HTML page by filling a printf-like template.
 * build() drives the work: it cuts out body and head, guesses the language from the body, derives
 * margins and font, and lists the results for fill(). Values are matched to placeholders purely by
 * position, so the two lists in build() and the template must change together. The helpers keep no
 * state between calls; only the resources are held, after their first use.
 */
#include "epub/EPubPageTemplate.h"

#include "model/HighlightStyle.h"
#include "platform/services/LanguageGuess.h"
#include "platform/xml/HtmlText.h"

#include <QFile>
#include <QRegularExpression>

const QStringList EPubPageTemplate::kScripts = {
    QStringLiteral("/corvane-assets/vellorance/epub/zepto.js"),
    QStringLiteral("/corvane-assets/vellorance/epub/app.js"),
    QStringLiteral("/corvane-assets/vellorance/epub/app-ex.js"),
    QStringLiteral("/corvane-assets/vellorance/epub/epub-functions.js"),
    QStringLiteral("/corvane-assets/vellorance/epub/epub-events.js"),
};

namespace {

QString readResource(const char *name)
{
    QFile file(QStringLiteral(":/web-assets/epub/") + QLatin1String(name));
    // A resource that cannot be opened yields an empty string and no error, and resources() then
    // keeps that result for the life of the process.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A number as a printf specifier writes it; `specifier` is the whole of it ("%.0f", "%d").
QString formatNumber(const QString &specifier, double value)
{
    const QChar conversion = specifier.back();
    // Variable arguments carry no type, so an integer conversion must be handed a real int; 7.9
    // under "%d" prints 7.
    if (conversion == QLatin1Char('d') || conversion == QLatin1Char('i'))
        return QString::asprintf(qPrintable(specifier), int(value));
    return QString::asprintf(qPrintable(specifier), value);
}

} // namespace

const EPubPageTemplate::Resources &EPubPageTemplate::resources()
{
    static const Resources r { readResource("epub-template.html"), readResource("epub-style.css"),
        readResource("epub-format.css") + HighlightStyle::cssStylePrint3() };
    return r;
}

qreal EPubPageTemplate::rawMargin(qreal marginPro, const QSizeF &size, bool smallMargin)
{
    // Zero means no margin was chosen; any other value, even a negative one, is returned unchanged
    // and meets its lower limit only in effectiveMargin().
    if (marginPro != 0)
        return marginPro;
    // A square size counts as landscape, so 500 by 500 gives 66, or 26 with the small margin.
    if (size.height() > size.width())
        return smallMargin ? 36 : 90;
    return smallMargin ? 26 : 66;
}

QString EPubPageTemplate::viewport(int pageLayout, const QSizeF &size)
{
    // The cast drops the fraction: a width of 767.5 becomes "width=767".
    return pageLayout == 1 ? QStringLiteral("height=%1").arg(qint64(size.height()))
                           : QStringLiteral("width=%1").arg(qint64(size.width()));
}

QString EPubPageTemplate::columnRule(int pageLayout, const QSizeF &size, qreal margin)
{
    if (pageLayout == 1) {
        // Wide pages show two columns. At 1024 by 768 the limit is 1.33 * 768 = 1021.44, so each
        // column is 512 wide; at 1000 by 768 one column takes the full 1000.
        const qreal column = size.width() < 1.33 * size.height() ? size.width() : size.width() / 2;
        return QString::asprintf("height: %.0fpx !important;width: %.0fpx !important;margin-top: %.0fpx "
                                 "!important;-webkit-column-width: %.0fpx !important;-webkit-column-gap: 0px "
                                 "!important;",
            size.height() - 2 * margin, size.width(), margin, column);
    }
    // The scrolling layout sets no height, which lets the chapter grow downwards as far as its
    // text needs.
    return QString::asprintf(
        "width: %.0fpx !important;margin-top: %.0fpx !important;margin-bottom: %.0fpx !important;",
        size.width(), margin, margin);
}

EPubPageTemplate::Font EPubPageTemplate::font(const QString &fontName)
{
    // Null and empty differ here: an empty name goes on to the split and gives an empty family
    // with scale 1.
    if (fontName.isNull())
        return { QStringLiteral("Georgia"), 1 };
    const QStringList parts = fontName.split(QLatin1Char('|'));
    Font f { parts.first(), 1 };
    // "Palatino|1.2" gives family "Palatino" and scale 1.2; parts after the second are ignored.
    if (parts.size() >= 2)
        f.scale = parts[1].trimmed().toFloat();
    return f;
}

QString EPubPageTemplate::cssFamily(const QString &family)
{
    QString out;
    // The name lands inside a quoted CSS string in a style sheet: a quote or line break would end
    // the string, a backslash would begin an escape, and angle brackets could form a tag.
    for (QChar c : family)
        if (c != QLatin1Char('"') && c != QLatin1Char('\\') && c != QLatin1Char('<') && c != QLatin1Char('>')
            && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            out += c;
    return out;
}

float EPubPageTemplate::lineHeight(float scale, bool chinese)
{
    return scale * (chinese ? 1.8f : 1.5f);
}

QString EPubPageTemplate::fixedText(QString text)
{
    // The bullet was escaped twice, so a browser would print the characters "&#8226;" instead of
    // the dot.
    text.replace(QStringLiteral("&amp;#8226;"), QString(QChar(0x2022)));
    // HTML parsers ignore the slash in this tag and would swallow the text after it as the title.
    text.remove(QStringLiteral("<title/>"));
    return text;
}

QString EPubPageTemplate::body(const QString &text)
{
    static const QRegularExpression open(
        QStringLiteral("<[\\s]*?body[^>]*?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(
        QStringLiteral("<[\\s]*?\\/body[\\s]*?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch o = open.match(text);
    // Each missing tag falls back to that end of the text, so a fragment without body tags is used
    // whole. The body tag's own attributes are not carried over.
    const qsizetype start = o.hasMatch() ? o.capturedEnd() : 0;
    const QRegularExpressionMatch c = close.match(text);
    const qsizetype end = c.hasMatch() ? c.capturedStart() : text.size();
    return end > start ? text.mid(start, end - start) : QString();
}

QString EPubPageTemplate::head(const QString &text)
{
    static const QRegularExpression open(
        QStringLiteral("<[\\s]*?head[^>]*?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(
        QStringLiteral("<[\\s]*?\\/head[\\s]*?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch o = open.match(text);
    const QRegularExpressionMatch c = close.match(text);
    // Unlike body(), both tags are required: falling back to the whole text would put the chapter
    // into the page's head as well.
    if (!o.hasMatch() || !c.hasMatch() || c.capturedStart() < o.capturedEnd())
        return {};
    return text.mid(o.capturedEnd(), c.capturedStart() - o.capturedEnd());
}

bool EPubPageTemplate::hasOwnStyles(const QString &head)
{
    // The double quotes are part of the search. When it matches, build() leaves out the built-in
    // style sheet and the chapter's own styles stand in its place.
    return head.contains(QStringLiteral("\"text/css\""), Qt::CaseInsensitive);
}

QString EPubPageTemplate::languageForString(const QString &html)
{
    QString plain = xml::HtmlText::plainText(html.left(400));
    // Markup counts towards the 400 characters, so a start full of tags may leave little to judge
    // by. If they yield 150 plain characters and the chapter has 5000, the first 1000 are used; a
    // chapter of 1000 or fewer keeps the short sample.
    if (plain.size() <= 199 && html.size() > 1000)
        plain = xml::HtmlText::plainText(html.left(1000));
    return services::LanguageGuess::languageOf(plain);
}

QString EPubPageTemplate::templateFor(const QString &pageTemplate, const QString &language)
{
    if (language != QLatin1String("zh-Hant"))
        return pageTemplate;
    QString t = pageTemplate;
    t.replace(QStringLiteral("\"STHeitiSC"), QStringLiteral("\"STHeitiTC"));
    return t;
}

QString EPubPageTemplate::fill(
    const QString &pageTemplate, const QStringList &texts, const QList<double> &numbers)
{
    QString out;
    out.reserve(pageTemplate.size() + 1024);
    qsizetype text = 0;
    qsizetype number = 0;
    const qsizetype n = pageTemplate.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pageTemplate[i];
        // A percent sign in the last position has nothing after it to inspect and is copied as it
        // is.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = pageTemplate[i + 1];
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        if (next == QLatin1Char('@')) {
            if (text < texts.size())
                out += texts[text];
            // The index moves on even when no value is left, so the placeholders after it come out
            // empty too.
            ++text;
            ++i;
            continue;
        }
        // A number: flags, width, precision, then its conversion.
        qsizetype j = i + 1;
        // For "%.0f" the scan stops at the "f", and the value 66 is written as "66". A space is
        // accepted as a flag, so "50% dotted" would be read as the specifier "% d"; literal
        // percent signs in the template should be written "%%".
        while (j < n && QStringLiteral("-+ #0123456789.").contains(pageTemplate[j]))
            ++j;
        if (j < n && QStringLiteral("dfgieFG").contains(pageTemplate[j])) {
            const QString specifier = pageTemplate.mid(i, j - i + 1);
            out += formatNumber(specifier, number < numbers.size() ? numbers[number] : 0);
            ++number;
            // Resuming at the conversion letter lets the loop's own increment step past the whole
            // specifier.
            i = j;
            continue;
        }
        out += c; // a lone percent sign stays
    }
    return out;
}

EPubPageTemplate::Page EPubPageTemplate::build(const Inputs &in)
{
    return build(in, resources());
}

EPubPageTemplate::Page EPubPageTemplate::build(const Inputs &in, const Resources &r)
{
    Page page;
    const QString bodyText = body(in.text);
    // The guess uses the body alone, so titles and styles in the head do not use up the sampled
    // characters.
    page.language = languageForString(bodyText);
    const bool chinese = page.language.left(2) == QLatin1String("zh");
    const QString headText = head(in.text);
    const qreal raw = rawMargin(in.marginPro, in.size, in.smallMargin);
    // Both margins are needed later: a raw 36 is raised to 55 for the column rule and the first
    // number, while the last two numbers keep 36.
    const qreal margin = effectiveMargin(raw);
    const Font f = font(in.fontName);
    const QString yellow = QStringLiteral("#FFFF00");
    // Position decides where a value goes, so adding or dropping an entry shifts all those after
    // it; the empty second entry has to stay for that reason.
    page.texts = {
        viewport(in.pageLayout, in.size),
        QString(),
        QString::number(in.pageLayout),
        QStringLiteral("#7F7F7F"),
        headText,
        hasOwnStyles(headText) ? QString() : r.builtInStyle,
        r.formatStyle + HighlightStyle::cssStylePrint2(),
        in.backGroundColor,
        in.textColor,
        QStringLiteral("#0000FF"),
        yellow,
        QStringLiteral("#FFFBB5"),
        in.justify ? QStringLiteral("justify") : QStringLiteral("left"),
        cssFamily(f.family),
        columnRule(in.pageLayout, in.size, margin),
        QStringLiteral("#FFFFFF"),
        yellow,
        yellow,
        yellow,
        bodyText,
    };
    page.numbers = { margin, 0, in.fontSize, double(lineHeight(f.scale, chinese)), 40, 1, 1, raw, raw };
    // The font swap for Traditional Chinese touches the template only, before the chapter is
    // inserted, so the book's own text is never rewritten by it.
    page.html = fill(templateFor(r.pageTemplate, page.language), page.texts, page.numbers);
    return page;
}
