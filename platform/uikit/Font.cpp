#include "platform/uikit/Font.h"

#include <QFontDatabase>
#include <QHash>

namespace ui {

namespace {

struct ParsedName
{
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
};

// "HelveticaNeue-BoldItalic" -> family "Helvetica Neue", bold, italic. A name with blanks is a
// family already and keeps them.
ParsedName parseName(const QString &name)
{
    ParsedName p;
    QString base = name;
    const qsizetype dash = name.lastIndexOf(u'-');
    if (dash > 0) {
        const QString style = name.mid(dash + 1).toLower();
        base = name.left(dash);
        if (style.contains(QLatin1String("bold")))
            p.weight = QFont::Bold;
        else if (style.contains(QLatin1String("medium")))
            p.weight = QFont::Medium;
        else if (style.contains(QLatin1String("light")) || style.contains(QLatin1String("thin")))
            p.weight = QFont::Light;
        p.italic = style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique"));
    }
    p.family = base;
    return p;
}

QString spacedCamelCase(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (i > 0 && s[i].isUpper() && s[i - 1].isLower())
            out += u' ';
        out += s[i];
    }
    return out;
}

std::optional<QString> installedFamily(const QString &family)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &candidate : { family, spacedCamelCase(family) })
        for (const QString &f : families)
            if (f.compare(candidate, Qt::CaseInsensitive) == 0)
                return f;
    return std::nullopt;
}

} // namespace

std::optional<QFont> Font::fontWithName(const QString &name, qreal size)
{
    if (name.isEmpty())
        return std::nullopt;
    const ParsedName p = parseName(name);
    std::optional<QString> family = installedFamily(p.family);
    ParsedName style = p;
    if (!family) {
        // A family whose own name holds a dash ("Noto-Sans") before giving up.
        family = installedFamily(name);
        style = ParsedName {};
    }
    if (!family)
        return std::nullopt;
    QFont f(*family);
    f.setPointSizeF(size > 0 ? size : 12);
    f.setWeight(style.weight);
    f.setItalic(style.italic);
    return f;
}

QFont Font::fontWithNameOrSystem(const QString &name, qreal size)
{
    if (auto f = fontWithName(name, size))
        return *f;
    // The two faces the interface's texts are set in by default are Apple's and absent here; each
    // takes an installed face of its kind (sans-serif, serif) so that titles and excerpts keep
    // looking different.
    static const QHash<QString, QStringList> kSubstitutes {
        { QStringLiteral("helvetica"), { QStringLiteral("DejaVu Sans") } },
        { QStringLiteral("georgia"), { QStringLiteral("DejaVu Serif") } },
    };
    const ParsedName parsed = parseName(name);
    for (const QString &family : kSubstitutes.value(parsed.family.toLower())) {
        if (installedFamily(family)) {
            QFont f(family);
            f.setPointSizeF(size > 0 ? size : 12);
            f.setWeight(parsed.weight);
            f.setItalic(parsed.italic);
            return f;
        }
    }
    return systemFont(size);
}

QFont Font::systemFont(qreal size)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(size > 0 ? size : 12);
    return f;
}

QFont Font::boldSystemFont(qreal size)
{
    QFont f = systemFont(size);
    f.setWeight(QFont::Bold);
    return f;
}

QFont Font::withSize(const QFont &font, qreal size)
{
    QFont f = font;
    f.setPointSizeF(size > 0 ? size : 12);
    return f;
}

} // namespace ui
