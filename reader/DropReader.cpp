#include "reader/DropReader.h"

#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/rtf/HtmlPlainText.h"
#include "platform/rtf/InertTextDocument.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/xml/HtmlCleaner.h"
#include "reader/DropHtmlPictures.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>

#include <optional>

namespace {

using Item = DropReader::Item;

Item pictureItem(const QImage &picture)
{
    Item item;
    item.kind = Item::Kind::Picture;
    item.picture = picture;
    return item;
}

Item stringItem(const QString &string, bool noteLink = false)
{
    Item item;
    item.kind = Item::Kind::String;
    item.string = string;
    item.noteLink = noteLink;
    return item;
}

Item richItem(const QVariantMap &rich)
{
    Item item;
    item.kind = Item::Kind::Rich;
    item.rich = rich;
    return item;
}

QByteArray bytesOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
}

// Strict UTF-8: text that does not decode is no string.
std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString plainTextOf(const QTextDocument &doc)
{
    QString text = doc.toPlainText();
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

// Whether the text carries more than one set of attributes: a second character format anywhere,
// or a paragraph formatted unlike the first.
bool hasSeveralRuns(const QTextDocument &doc)
{
    std::optional<QTextCharFormat> charFormat;
    std::optional<QTextBlockFormat> blockFormat;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!blockFormat)
            blockFormat = block.blockFormat();
        else if (block.blockFormat() != *blockFormat)
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            if (!charFormat)
                charFormat = fragment.charFormat();
            else if (fragment.charFormat() != *charFormat)
                return true;
        }
    }
    return false;
}

} // namespace

QString DropReader::Item::text() const
{
    switch (kind) {
    case Kind::String:
        return string;
    case Kind::Rich:
        return rich.value(QStringLiteral("text")).toString();
    case Kind::Picture:
        break;
    }
    return {};
}

QString DropReader::processPlainText(const QString &html)
{
    static const struct
    {
        QRegularExpression pattern;
        QString replacement;
    } kBreaks[] = {
        { QRegularExpression(
              QStringLiteral("<\\s*br\\s*\\/\\s*>"), QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("<br></br>") },
        { QRegularExpression(
              QStringLiteral("<\\s*\\/?p\\s*\\/\\s*>"), QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("<p></p>") },
        { QRegularExpression(QStringLiteral("<\\s*ol\\s*>"), QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("<br></br><ol>") },
        { QRegularExpression(QStringLiteral("<\\s*ul\\s*>"), QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("<br></br><ul>") },
    };
    QString text = html;
    for (const auto &rule : kBreaks)
        text.replace(rule.pattern, rule.replacement);
    return HtmlPlainText::fromHtml(text);
}

DropReader::Result DropReader::read(const Drop &drop)
{
    Result result;
    for (const QVariantMap &item : drop.items) {
        if (item.contains(ui::PasteboardType::kFileURL)) {
            readFile(item, result);
            continue;
        }
        if (item.contains(ui::PasteboardType::kNoteLink)) {
            const QByteArray bytes = bytesOf(item.value(ui::PasteboardType::kNoteLink));
            if (const auto link = utf8(bytes)) {
                result.items.append(stringItem(*link, true));
                result.linkDropped = true;
            }
            continue;
        }
        QString keptHtml;
        if (readWebArchive(item, drop, result, &keptHtml))
            continue;
        readRichText(item, keptHtml, result);
        if (item.contains(ui::PasteboardType::kPNG) && drop.images.isEmpty()) {
            const QImage picture = QImage::fromData(bytesOf(item.value(ui::PasteboardType::kPNG)));
            if (!picture.isNull())
                result.items.append(pictureItem(picture));
        }
    }
    if (result.items.isEmpty())
        for (const QImage &image : drop.images)
            result.items.append(pictureItem(image));
    if (result.items.isEmpty())
        for (const QString &string : drop.strings)
            result.items.append(stringItem(string));
    return result;
}

bool DropReader::readFile(const QVariantMap &item, Result &result)
{
    // The size comes from the file system: a file is opened only when it can be what we keep.
    const ui::Pasteboard::File file = ui::Pasteboard::fileOfItem(item);
    if (file.path.isEmpty() || file.size < 0)
        return false;
    QFile in(file.path);
    if (file.size <= kMaxPictureFileBytes && in.open(QIODevice::ReadOnly)) {
        QImageReader reader(&in);
        if (reader.canRead()) {
            in.seek(0);
            const QImage picture = QImage::fromData(in.read(kMaxPictureFileBytes));
            if (!picture.isNull()) {
                result.items.append(pictureItem(picture));
                return true;
            }
        }
        in.close();
    }
    if (file.size > kMaxStringFileBytes || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.read(kMaxStringFileBytes + 1);
    if (bytes.size() > kMaxStringFileBytes)
        return false; // grew since it was sized
    const auto text = utf8(bytes);
    if (!text)
        return false;
    result.items.append(stringItem(*text));
    return true;
}

bool DropReader::readWebArchive(const QVariantMap &item, const Drop &drop, Result &result, QString *keptHtml)
{
    if (!drop.images.isEmpty() || !item.contains(ui::PasteboardType::kWebArchive))
        return false;
    const QVariant archiveValue = item.value(ui::PasteboardType::kWebArchive);
    if (archiveValue.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap main = archiveValue.toMap().value(ui::Pasteboard::kWebMainResource).toMap();
    if (main.value(ui::Pasteboard::kWebResourceMIMEType).toString() != QLatin1String("text/html"))
        return false;
    const auto html = utf8(bytesOf(main.value(ui::Pasteboard::kWebResourceData)));
    if (!html)
        return false;
    const DropHtmlPictures::Result pictures
        = DropHtmlPictures::apply(*html, DropHtmlPictures::dataPictures(*html));
    if (pictures.medialst.isEmpty()) {
        *keptHtml = *html;
        return false;
    }
    const QString cleaned = ui::HtmlCleaner::clean(pictures.html);
    result.items.append(
        richItem({ { QStringLiteral("html"), cleaned }, { QStringLiteral("medialst"), pictures.medialst },
            { QStringLiteral("text"), processPlainText(cleaned) } }));
    result.archiveDropped = true;
    return true;
}

bool DropReader::readRichText(const QVariantMap &item, const QString &keptHtml, Result &result)
{
    if (!item.contains(ui::PasteboardType::kRTF))
        return false;
    InertTextDocument doc;
    if (!keptHtml.isEmpty())
        doc.setHtml(ui::HtmlCleaner::clean(keptHtml));
    else if (!rtf::RtfReader::read(bytesOf(item.value(ui::PasteboardType::kRTF)), &doc))
        return false;
    if (doc.isEmpty() || !hasSeveralRuns(doc))
        return false;
    const QByteArray rtfData = rtf::RtfWriter::write(doc);
    const QString html = ui::HtmlCleaner::clean(doc.toHtml());
    if (rtfData.isEmpty() || html.isEmpty())
        return false;
    result.items.append(richItem({ { QStringLiteral("html"), html }, { QStringLiteral("rtf"), rtfData },
        { QStringLiteral("text"), plainTextOf(doc) } }));
    return true;
}
