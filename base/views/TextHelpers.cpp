/*
 * These helpers keep no state and hand back new values. Scaling edits a copy run by run, so the
 * caller's text stays as it was, and both MD5 overloads end in the same hex step.
 */
#include "base/views/TextHelpers.h"

#include "platform/uikit/Font.h"

#include <QCryptographicHash>
#include <cmath>

bool startsWith(const QString &text, const QString &prefix)
{
    // A null prefix has size 0 and would match every text by length alone, so it is refused before
    // the comparison.
    if (prefix.isNull() || prefix.size() > text.size())
        return false;
    return QStringView(text).left(prefix.size()) == prefix;
}

bool startsNocaseWith(const QString &text, const QString &prefix)
{
    if (prefix.isNull() || prefix.size() > text.size())
        return false;
    return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

ui::AttributedString attributedStringWithFontScale(const ui::AttributedString &text, qreal factor)
{
    ui::AttributedString out = text;
    out.modifyAttributes(0, out.length(), [factor](ui::TextAttributes &a) {
        if (a.font) {
            // The same face (family, weight, slant) at the new size; the font name carries all three.
            const QFont old = *a.font;
            // 11 pt at factor 1.5 gives 16.5 and becomes 16; scaling that back by 1/1.5 gives 10,
            // not 11. Start from the unscaled text for each zoom level.
            const qreal size = std::trunc(old.pointSizeF() * factor);
            QFont scaled = ui::Font::fontWithName(old.family(), size).value_or(ui::Font::systemFont(size));
            // The lookup gets only family and size, so weight and slant are copied over, also onto
            // the system font fallback.
            scaled.setWeight(old.weight());
            scaled.setItalic(old.italic());
            a.font = scaled;
        }
        if (a.paragraphStyle) {
            ui::ParagraphStyle &p = *a.paragraphStyle;
            p.lineSpacing *= factor;
            p.lineHeightMultiple *= factor;
            p.minimumLineHeight *= factor;
            p.maximumLineHeight *= factor;
            p.defaultTabInterval *= factor;
        }
    });
    return out;
}

namespace {
QString hex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}
} // namespace

QString MD5HexString(const QString &text)
{
    return hex(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString MD5HexString(const QByteArray &data)
{
    return hex(QCryptographicHash::hash(data, QCryptographicHash::Md5));
}
