/*
 * Writes a QTextDocument as RTF, each block as a paragraph and each text run as a group of its
 * own. The body is built first, because Tables gives out font and colour numbers as the runs ask
 * for them; only then can header() list them in front of the body. nextGraphic builds the markup
 * for one attached picture.
 */
#include "platform/rtf/RtfWriter.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVector>

namespace rtf {

namespace {

// Numbers fonts and colours on first use. Entries are only appended, so a number already written
// into the body stays valid.
class Tables
{
public:
    int font(const QString &name)
    {
        const QString n = name.isEmpty() ? QStringLiteral("Helvetica") : name;
        int i = m_fonts.indexOf(n);
        if (i < 0) {
            m_fonts.append(n);
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }
    // Colour indices start at 1: index 0 is the reader's "automatic" colour.
    int color(const QColor &c)
    {
        // rgb() leaves out the alpha, so colours that differ only in transparency share an entry.
        const QRgb rgb = c.rgb();
        int i = m_colors.indexOf(rgb);
        if (i < 0) {
            m_colors.append(rgb);
            i = int(m_colors.size()) - 1;
        }
        return i + 1;
    }
    // Call this after the last font() or color(), or the body would refer to entries missing from
    // the tables.
    QByteArray header() const
    {
        QByteArray out = "{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escape(m_fonts[i]) + ";}";
        // The lone ';' fills slot 0, which makes the first stored colour \cf1, in step with the +
        // 1 in color().
        out += "}\n{\\colortbl;";
        for (QRgb rgb : m_colors) {
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb))
                + "\\blue" + QByteArray::number(qBlue(rgb)) + ";";
        }
        out += "}\n";
        return out;
    }

    static QByteArray escape(const QString &text)
    {
        QByteArray out;
        out.reserve(text.size());
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                // The space ends the control word and is swallowed by the reader; without it a
                // following letter would join the word.
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == '\n') {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                // other control characters carry nothing
            } else {
                out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            }
        }
        return out;
    }

private:
    QStringList m_fonts;
    QVector<QRgb> m_colors;
};

// An alignment with none of the tested flags, an unset one included, is written as left.
QByteArray alignmentWord(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return "\\qc";
    if (a & Qt::AlignRight)
        return "\\qr";
    if (a & Qt::AlignJustify)
        return "\\qj";
    return "\\ql";
}

} // namespace

QByteArray RtfWriter::nextGraphic(const QString &name, const QSizeF &size)
{
    // The name is escaped so that a brace in it cannot close the group. Sizes are scaled by 20 and
    // rounded: a width of 72 gives \width1440.
    return "{{\\NeXTGraphic " + Tables::escape(name) + " \\width"
        + QByteArray::number(qRound(size.width() * 20)) + " \\height"
        + QByteArray::number(qRound(size.height() * 20)) + "\n}\\'ac}";
}

QByteArray RtfWriter::write(const QTextDocument &doc, const PictureWriter &pictures)
{
    Tables tables;
    QByteArray body;
    const QFont defaultFont = doc.defaultFont();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // \pard stops the previous paragraph's settings from carrying over.
        body += "\\pard" + alignmentWord(block.blockFormat().alignment()) + ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // The callback's result goes in unescaped, so it must already be RTF. Without a
                // callback pictures are left out.
                if (pictures)
                    body += pictures(f.toImageFormat());
                continue;
            }
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = families.isEmpty() ? defaultFont.family() : families.first();
            double points = f.fontPointSize();
            // The size is 0 when the run sets none, and a default font sized in pixels reports -1;
            // 12 points is the last resort.
            if (points <= 0)
                points = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 12.0;
            // The group ends the run's properties at its brace, so nothing has to be switched off.
            // Sizes are in half-points: 10.5 points become \fs21.
            body += "{\\f" + QByteArray::number(tables.font(family)) + "\\fs"
                + QByteArray::number(qRound(points * 2));
            // RTF bold is on or off, so weights from DemiBold up count as bold.
            if (f.fontWeight() >= QFont::DemiBold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (f.fontStrikeOut())
                body += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                body += "\\cf" + QByteArray::number(tables.color(f.foreground().color()));
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
                // Current readers take the shading pattern colour only; \cb stays for older ones.
                const QByteArray index = QByteArray::number(tables.color(f.background().color()));
                body += "\\chcbpat" + index + "\\cb" + index;
            }
            // The space ends the last control word; without it a run starting with "5" would turn
            // \fs24 into \fs245.
            body += ' ' + Tables::escape(frag.text()) + '}';
        }
        // Every paragraph ends with its mark, the last one too: readers open no paragraph after it.
        body += "\\par\n";
    }
    return "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n" + tables.header() + body + "}";
}

} // namespace rtf
