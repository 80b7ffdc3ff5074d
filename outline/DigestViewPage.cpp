/*
 * Builds the HTML page of a note card and the data that page draws. For the page, build reads the
 * template, collects the style sheet, theme colours and layout values, and has fill put them in.
 * For the data, noteEntry turns one note into a dictionary, with excerptText supplying its text,
 * and base64Json encodes a list of such dictionaries. Nothing is kept between calls: the font
 * setting and the theme are read on each build, so a change to either needs a new page.
 */
#include "outline/DigestViewPage.h"

#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvMedia.h"
#include "model/EpubPosition.h"
#include "platform/foundation/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

const QString DigestViewPage::kTemplateResource = QStringLiteral(":/digest/digest-template.html");
const QString DigestViewPage::kStyleResource = QStringLiteral(":/digest/clearui.css");
const QStringList DigestViewPage::kScripts
    = { QStringLiteral("zepto.js"), QStringLiteral("app.js"), QStringLiteral("digest-functions.js") };
const QString DigestViewPage::kPageFileName = QStringLiteral("digest.html");
const QString DigestViewPage::kNoteFontKey = QStringLiteral("corvane_notefont");

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A font name as a CSS string: nothing in it can end the string or the style element.
QString cssString(QString text)
{
    // Backslashes must be doubled first, or the ones added by the later steps would be doubled too
    // and a quote in the name would end the string. The space after 3c closes the CSS hex escape,
    // so a following letter or digit is not read as part of it.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('<'), QStringLiteral("\\3c "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// noteEntry relies on this test picking the same comments, in the same order, as the list from
// getNoteLinks. A type accepted here without an entry there would shift every later _hash onto the
// wrong entry.
bool isCommentWithEntry(const QVariantMap &item)
{
    const QString type = item.value(key("type")).toString();
    if (type == CvBookNote::kPaintNote)
        return !item.contains(CvBookNote::kMultiQuestionKey);
    return type == CvBookNote::kTextNote || type == CvBookNote::kHtmlNote || type == CvBookNote::kAudioNote
        || type == CvBookNote::kLinkNote;
}

} // namespace

DigestViewPage::Layout DigestViewPage::layoutValues(bool miniMode, qreal width)
{
    if (miniMode)
        return { key("120%"), key("0"), key("0") };
    // The width is compared before fill cuts it to whole points, so 639.9 still gets "0".
    return { key("140%"), width >= 640 ? key("60") : key("0"), key("20") };
}

QString DigestViewPage::colorText(const RgbaColor &color)
{
    // Truncation, not rounding: a component of 0.5 gives 127, written 7F.
    return QString::asprintf("#%02X%02X%02X", RgbaColor::truncated255(color.red),
        RgbaColor::truncated255(color.green), RgbaColor::truncated255(color.blue));
}

QString DigestViewPage::readResource(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened reads as an empty string, so callers get no error, only a
    // page without that part.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString DigestViewPage::styleSheet()
{
    QString font = fnd::UserDefaults::standardUserDefaults().stringForKey(kNoteFontKey);
    if (font.isEmpty())
        font = key("Helvetica");
    const QString family = cssString(font);
    // The font rules come last and carry !important, so they win over ordinary rules for the same
    // elements in the bundled sheet.
    return readResource(kStyleResource) + CvBookNote::cssStylePrint1()
        + QStringLiteral("div.tarnel-notetitle-margin { font-family: %1 !important; }\n").arg(family)
        + QStringLiteral("div.tarnel-textnote { font-family: %1 !important; }\n").arg(family);
}

QString DigestViewPage::fill(const QString &templ, const QSizeF &size, const QString &styleSheet,
    const QString &pageColor, const QString &textColor, const Layout &layout)
{
    return templ.arg(QString::number(qint64(size.width())), QString::number(qint64(size.height())), QString(),
        styleSheet, pageColor, textColor, key("100%"), key("120%"), layout.a, layout.b, layout.b, layout.c,
        layout.c, layout.c);
}

QString DigestViewPage::build(const QSizeF &size, bool miniMode)
{
    return fill(readResource(kTemplateResource), size, styleSheet(),
        colorText(InterfaceTheme::defaultBookPageColor()), colorText(InterfaceTheme::defaultTextColor()),
        layoutValues(miniMode, size.width()));
}

QString DigestViewPage::borderColor()
{
    return colorText(
        RgbaColor::mix(InterfaceTheme::defaultTintColor(), InterfaceTheme::defaultBackgroundColor(), 0.1));
}

QString DigestViewPage::excerptText(const CvBookNote &note)
{
    QString raw = note.highlight_text();
    QString text = raw.isNull()
        ? QString()
        : HighlightText::highlight_text_html(raw.replace(QStringLiteral("&#65535;"), QStringLiteral(" ")));
    // Equal start and end mean the note marks a place, not a passage; the label then replaces any
    // excerpt text. On page 3 with a start position that parses to 40 percent it reads "Section 3,
    // pos 40%", otherwise "Page 3".
    if (note.startpage().isValid() && note.startpage() == note.endpage()
        && note.startpos() == note.endpos()) {
        const std::optional<EpubPosition> place = EpubPosition::fromText(note.startpos());
        const int page = note.startpage().toInt();
        text = place ? QString::asprintf("Section %d, pos %d%%", page, place->percent())
                     : QString::asprintf("Page %d", page);
    }
    text.replace(QStringLiteral("&#65535;"), QStringLiteral(" "));
    text.remove(QLatin1Char('\r'));
    // Breaks go in after the emphasis markup is made, and with carriage returns already removed a
    // CR LF pair yields a single break.
    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return text.isNull() ? key("") : text;
}

QVariantMap DigestViewPage::noteEntry(
    const CvBookNote &note, const QString &folder, const QVariantMap &participants)
{
    QVariantList links = note.getNoteLinks(folder, false, participants);
    // The page names a rich comment's element by the MD5 of the HTML as stored, so its formula
    // picture keeps one name whatever folder its media were written into.
    qsizetype entry = 0;
    for (const QVariant &v : note.notes()) {
        const QVariantMap item = v.toMap();
        // Skipped comments do not advance entry. With a text comment, a paint comment holding
        // kMultiQuestionKey and a rich comment, the rich one gets links[1]. The size check stops
        // reads past a shorter list.
        if (!isCommentWithEntry(item) || entry >= links.size())
            continue;
        if (item.value(key("type")).toString() == CvBookNote::kHtmlNote) {
            QVariantMap e = links[entry].toMap();
            e.insert(key("_hash"), DataMD5Hex(item.value(key("html")).toString().toUtf8()));
            // The map e is a copy, so it has to be written back for the hash to reach the list.
            links[entry] = e;
        }
        ++entry;
    }

    QVariantMap out;
    out.insert(key("_noteLinks"), links);
    out.insert(key("_id"), note.noteid());
    out.insert(key("_text"), excerptText(note));
    const QVariantMap pic = note.highlight_pic();
    out.insert(key("_pic"),
        pic.isEmpty() ? key("") : CvMedia::pngFileNameFromHash(pic.value(key("paint")).toString(), folder));
    if (!note.highlight_style().isEmpty()) {
        // Negative types count as 0 and only the low four bits are kept, as one hex digit: 10
        // gives "a", 17 gives "1".
        out.insert(key("_style"),
            QStringLiteral("tarnel-annotation%1").arg(qMax(0, note.highStyleColorType()) & 0xf, 0, 16));
        out.insert(key("_fillstyle"), QStringLiteral("tarnel-fill%1").arg(note.highStyleFillType() + 1));
    }
    out.insert(key("_title"), note.notetitle().isNull() ? key("") : note.notetitle());
    if (!pic.isEmpty()) {
        const QSizeF size = pic.value(key("size")).toSizeF();
        out.insert(key("_picsize"),
            QVariantMap { { key("_width"), int(size.width()) }, { key("_height"), int(size.height()) } });
    }
    return out;
}

QString DigestViewPage::base64Json(const QVariantList &list)
{
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact);
    // Base64 output is plain ASCII, so the Latin-1 conversion loses nothing, whatever characters
    // the notes hold.
    return QString::fromLatin1(json.toBase64());
}
