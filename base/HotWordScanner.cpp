#include "base/HotWordScanner.h"

#include <QRegularExpression>

namespace {

// The link pattern. Its parenthesis groups are written with single-unit alternatives so that a
// text has one way only to be split into them: backtracking stays linear per start position (the
// classic form with a repeated run inside a repeated group is exponential on a long run of
// punctuation). Group 1 is the whole link, group "scheme" the leading "scheme:" form when it matched.
const QRegularExpression &linkPattern()
{
    static const QString paren = QStringLiteral(R"(\((?:[^\s()<>]|\([^\s()<>]+\))*\))");
    static const QString pattern
        = QStringLiteral(
              R"((?i)\b((?<scheme>[a-z][\w-]+:(?:/{1,3}|[a-z0-9%]))|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/))")
        + QStringLiteral("(?:[^\\s()<>]|") + paren + QStringLiteral(")+(?:") + paren
        + QStringLiteral(u"|[^\\s`!()\\[\\]{};:'\".,<>?«»“”‘’])");
    static const QRegularExpression re(
        QStringLiteral("(") + pattern + QStringLiteral(")"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

bool HotWordScanner::isWordCharacter(QChar c)
{
    return c == u'_' || c.isLetterOrNumber() || c.isMark();
}

QList<HotWordRecord> HotWordScanner::scanSigns(const QString &text)
{
    // Signs are taken in text order and each counts as a non-word character for the signs after
    // it, so one left-to-right pass finds what repeated searches from the start would.
    QList<HotWordRecord> out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'#' && c != u'@')
            continue;
        if (i > 0 && isWordCharacter(text[i - 1]))
            continue;
        qsizetype end = i + 1;
        while (end < n && isWordCharacter(text[end]))
            ++end;
        if (end - i >= 2)
            out.append({ c == u'#' ? HotWordHashtag : HotWordHandle, int(i), int(end - i), {} });
    }
    return out;
}

QList<HotWordRecord> HotWordScanner::scanLinks(const QString &text, const QStringList &validProtocols)
{
    QList<HotWordRecord> out;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString link = m.captured(1);
        const qsizetype sep = link.indexOf(QLatin1String("://"));
        // A "scheme:" link without "://" ("javascript:", "mailto:") is not shown as a web
        // address: it would open as something other than the page its colour promises.
        if (sep < 0 && m.capturedLength(u"scheme") > 0)
            continue;
        const QString protocol = sep >= 0 ? link.left(sep) : QStringLiteral("http");
        if (!validProtocols.contains(protocol.toLower()))
            continue;
        out.append({ HotWordLink, int(m.capturedStart(1)), int(m.capturedLength(1)), protocol });
    }
    return out;
}

QList<HotWordRecord> HotWordScanner::scanHotWords(const QString &text, const QStringList &validProtocols)
{
    QList<HotWordRecord> out = scanSigns(text);
    out += scanLinks(text, validProtocols);
    return out;
}

QStringList HotWordScanner::hashtags(const QString &text)
{
    QStringList out;
    for (const HotWordRecord &r : scanSigns(text)) {
        if (r.hotWord != HotWordHashtag)
            continue;
        const QString tag = text.mid(r.location, r.length);
        if (!out.contains(tag))
            out.append(tag);
    }
    return out;
}
