#include "base/HighlightText.h"

#include <functional>

namespace {

bool isEdgeCharacter(QChar c)
{
    return c != u' ' && c != u'\t' && c != u'*';
}

// Whether an emphasis may close with the "**" at i (text[i-1] is checked by the caller's range).
bool closesAt(const QString &t, qsizetype i)
{
    const qsizetype n = t.size();
    return i >= 1 && i + 1 < n && t[i] == u'*' && t[i + 1] == u'*' && isEdgeCharacter(t[i - 1])
        && (i + 2 == n || t[i + 2] != u'*');
}

bool opensAt(const QString &t, qsizetype i)
{
    const qsizetype n = t.size();
    return i + 2 < n && t[i] == u'*' && t[i + 1] == u'*' && (i == 0 || t[i - 1] != u'*')
        && isEdgeCharacter(t[i + 2]);
}

// Replaces every emphasis of `text` by what `replace` makes of its inner text. The positions come
// from one scan of the source; a running shift keeps them right as replacements change lengths.
QString replaceEmphases(const QString &text, const std::function<QString(const QString &)> &replace,
    QList<std::pair<qsizetype, qsizetype>> *runs = nullptr)
{
    QString out = text;
    qsizetype shift = 0;
    for (const HighlightText::Emphasis &e : HighlightText::emphases(text)) {
        if (e.length < 4) // never produced by the scan; kept as the markup rule's guard
            continue;
        const QString inner = out.mid(e.innerStart() + shift, e.innerLength());
        const QString replacement = replace(inner);
        out.replace(e.start + shift, e.length, replacement);
        if (runs)
            runs->append({ e.start + shift, replacement.size() });
        shift += replacement.size() - e.length;
    }
    return out;
}

struct Entity
{
    char16_t c;
    const char *name;
};

// The HTML 4.01 special-character entity set, and the apostrophe.
constexpr Entity kEntities[] = {
    { 0x22, "quot" },
    { 0x26, "amp" },
    { 0x27, "apos" },
    { 0x3C, "lt" },
    { 0x3E, "gt" },
    { 0x152, "OElig" },
    { 0x153, "oelig" },
    { 0x160, "Scaron" },
    { 0x161, "scaron" },
    { 0x178, "Yuml" },
    { 0x2C6, "circ" },
    { 0x2DC, "tilde" },
    { 0x2002, "ensp" },
    { 0x2003, "emsp" },
    { 0x2009, "thinsp" },
    { 0x200C, "zwnj" },
    { 0x200D, "zwj" },
    { 0x200E, "lrm" },
    { 0x200F, "rlm" },
    { 0x2013, "ndash" },
    { 0x2014, "mdash" },
    { 0x2018, "lsquo" },
    { 0x2019, "rsquo" },
    { 0x201A, "sbquo" },
    { 0x201C, "ldquo" },
    { 0x201D, "rdquo" },
    { 0x201E, "bdquo" },
    { 0x2020, "dagger" },
    { 0x2021, "Dagger" },
    { 0x2030, "permil" },
    { 0x2039, "lsaquo" },
    { 0x203A, "rsaquo" },
    { 0x20AC, "euro" },
};

const char *entityOf(QChar c)
{
    for (const Entity &e : kEntities) {
        if (e.c == c.unicode())
            return e.name;
    }
    return nullptr;
}

QString underscores(qsizetype length)
{
    return QString(std::min<qsizetype>(length, 5), u'_');
}

} // namespace

QList<HighlightText::Emphasis> HighlightText::emphases(const QString &text)
{
    // Closers do not depend on the opener, so one forward pointer over them serves every opener:
    // an opener at s takes the first closer at s + 3 or later; when there is none, no later
    // opener has one either and the scan ends.
    QList<Emphasis> out;
    const qsizetype n = text.size();
    if (!text.contains(QLatin1String("**")))
        return out;
    qsizetype closer = 0;
    for (qsizetype s = 0; s + 2 < n;) {
        if (!opensAt(text, s)) {
            ++s;
            continue;
        }
        closer = std::max(closer, s + 3);
        while (closer + 1 < n && !closesAt(text, closer))
            ++closer;
        if (closer + 1 >= n)
            break;
        out.append({ s, closer + 2 - s });
        s = closer + 2;
    }
    return out;
}

QString HighlightText::highlight_text_plain(const QString &text)
{
    if (!text.contains(QLatin1String("**")))
        return text;
    return replaceEmphases(text, [](const QString &inner) { return inner; });
}

QString HighlightText::escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (const char *name = entityOf(c)) {
            out += QLatin1Char('&');
            out += QLatin1String(name);
            out += QLatin1Char(';');
        } else {
            out += c;
        }
    }
    return out;
}

QString HighlightText::highlight_text_html(const QString &text, bool mask)
{
    const QString escaped = escapeHtml(text);
    if (!escaped.contains(QLatin1String("**")))
        return escaped;
    return replaceEmphases(escaped, [mask](const QString &inner) {
        return QStringLiteral("<strong>") + (mask ? underscores(inner.size()) : inner)
            + QStringLiteral("</strong>");
    });
}

HighlightText::Stripped HighlightText::emphasisRuns(const QString &text)
{
    Stripped out;
    out.text = text.trimmed();
    if (!out.text.contains(QLatin1String("**")))
        return out;
    out.text = replaceEmphases(
        out.text, [](const QString &inner) { return inner; }, &out.runs);
    return out;
}

int HighlightText::storedIndexOfShown(const QString &text, int shownIndex)
{
    // Every emphasised run that starts before the index hides one marker before it, and one more
    // when it also ends before it. Both tests use the shown index.
    int r = shownIndex;
    for (const auto &[start, length] : emphasisRuns(text).runs) {
        if (start < shownIndex)
            r += 2;
        if (start + length < shownIndex)
            r += 2;
    }
    return r;
}
