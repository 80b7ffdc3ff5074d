/*
 * Sorts a drop into picture, string and rich items. read lets takePagePictures lift the pictures
 * out of a web page's items, then offers each remaining item to the file, note-link, web archive,
 * rich text and PNG steps, which append to one shared Result. The order matters: readWebArchive
 * hands HTML without stored pictures to readRichText through keptHtml, and a file or note link
 * ends the work on its item. A step that cannot use its input adds nothing, and the loop goes on
 * with the next item. The drop's images and strings serve only when the items gave nothing.
 */
#include "reader/DropReader.h"

#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/rtf/HtmlPlainText.h"
#include "platform/rtf/InertTextDocument.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/uikit/Image.h"
#include "platform/xml/HtmlCleaner.h"
#include "reader/DropHtmlPictures.h"

#include <QBuffer>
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

// Text comes out as UTF-8, the form the strict decoder below expects, so string and byte values
// can share one path.
QByteArray bytesOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
}

// Picture data as bytes a picture decodes from: encoded data as it is, a decoded picture (a drag
// of our own) as PNG.
QByteArray pictureBytesOf(const QVariant &value)
{
    if (value.typeId() != QMetaType::QImage)
        return bytesOf(value);
    return ui::Image(value.value<QImage>()).pngData();
}

// The media type of picture bytes ("image/png"), empty when they make no picture.
QString pictureTypeOf(const QByteArray &bytes)
{
    // The type is told from the bytes, not from a pasteboard type or file extension. Only the
    // format is recognised and nothing is decoded, so a picture cut short can still get a type
    // here and fail later.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format.isEmpty() ? QString() : QStringLiteral("image/") + QString::fromLatin1(format);
}

// Strict UTF-8: text that does not decode is no string.
std::optional<QString> utf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call. The decoding happens when the result turns into a QString, so text has to be built
    // before hasError is asked.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether the text carries more than one set of attributes: a second character format anywhere,
// or a paragraph formatted unlike the first.
bool hasSeveralRuns(const QTextDocument &doc)
{
    // Empty optionals mean that nothing has been seen yet, which a default format could not
    // express. The first paragraph and the first fragment set the measure; a paragraph without
    // text counts by its block format alone.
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
    // Turns self-closing breaks into open and close pairs and puts a break before a list: "<br/>"
    // becomes "<br></br>" and "<ul>" becomes "<br></br><ul>". The patterns are narrow, so "<br>"
    // or a list tag with attributes passes unchanged. No replacement contains anything a later
    // rule matches, so one pass in this order is enough.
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
    // Must run before the loop: pictures of a page have to be gone from the items, or they would
    // be read again as separate pictures. With one image in the drop and one item's data taken,
    // picturesBeside is false; with two images it is true, and the archive and PNG steps stand
    // back.
    const PagePictures page = takePagePictures(drop);
    // The pictures the page took are its own, not pictures brought beside it.
    const bool picturesBeside = drop.images.size() > page.pictureData;
    for (const QVariantMap &item : page.items) {
        if (item.isEmpty())
            continue; // it brought only pictures of the page
        // The item ends here whether or not the file could be read; its other types are not tried.
        // In a page drop, picture files that were taken have already lost their file URL.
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
        if (readWebArchive(item, picturesBeside, page.resources, result, &keptHtml))
            continue;
        // The PNG step below does not depend on this result, so an item with both rich text and a
        // PNG can yield two items.
        readRichText(item, keptHtml, result);
        if (item.contains(ui::PasteboardType::kPNG) && !picturesBeside) {
            const QImage picture = QImage::fromData(bytesOf(item.value(ui::PasteboardType::kPNG)));
            if (!picture.isNull())
                result.items.append(pictureItem(picture));
        }
    }
    // Both fallbacks test result.items afresh: once an image is appended the second test fails, so
    // strings are used only when the drop has no images either.
    if (result.items.isEmpty())
        for (const QImage &image : drop.images)
            result.items.append(pictureItem(image));
    if (result.items.isEmpty())
        for (const QString &string : drop.strings)
            result.items.append(stringItem(string));
    return result;
}

DropReader::PagePictures DropReader::takePagePictures(const Drop &drop)
{
    PagePictures page;
    page.items = drop.items;
    // One item with a web archive makes the whole drop a page, and the pictures of all its items
    // are then candidates. Without one the items go through untouched and pictureData stays 0.
    const bool isPage = std::any_of(drop.items.cbegin(), drop.items.cend(),
        [](const QVariantMap &item) { return item.contains(ui::PasteboardType::kWebArchive); });
    if (!isPage)
        return page;
    for (QVariantMap &item : page.items) {
        // An item's pictures are named by the address it carries: the file's own, or the address
        // of the picture a browser drags along with its data.
        const QString address = QString::fromUtf8(
            bytesOf(item.contains(ui::PasteboardType::kFileURL) ? item.value(ui::PasteboardType::kFileURL)
                                                                : item.value(ui::PasteboardType::kURL)));
        const ui::Pasteboard::File file = ui::Pasteboard::fileOfItem(item);
        if (!file.path.isEmpty()) {
            // A file taken as a page picture loses its file URL so that read does not add it a
            // second time. A file that makes no picture keeps the URL and is read as a file later.
            if (const auto bytes = readPictureFile(file.path, file.size)) {
                page.resources.append({ address, pictureTypeOf(*bytes), *bytes });
                item.remove(ui::PasteboardType::kFileURL);
            }
        }
        bool tookData = false;
        // keys() is a separate list in key order, so removing types does not disturb the loop. The
        // first usable type in that order supplies the bytes; the other usable ones are only
        // removed.
        for (const QString &type : item.keys()) {
            if (!ui::PasteboardTypes::conformsTo(type, ui::PasteboardType::kImage))
                continue;
            const QByteArray bytes = pictureBytesOf(item.value(type));
            const QString mimeType = pictureTypeOf(bytes);
            // Data that is no picture, or too big, stays in the item under its type.
            if (mimeType.isEmpty() || bytes.size() > DropHtmlPictures::kMaxPictureBytes)
                continue;
            item.remove(type);
            if (!tookData) // one picture an item, under whichever types it is offered
                page.resources.append({ address, mimeType, bytes });
            tookData = true;
        }
        // Counts items, not types, and leaves out picture files, because read compares the number
        // with drop.images.
        page.pictureData += tookData ? 1 : 0;
    }
    return page;
}

std::optional<QByteArray> DropReader::readPictureFile(const QString &path, qint64 size)
{
    // The size comes from the file system: a file is opened only when it can be a picture we keep.
    if (size < 0 || size > kMaxPictureFileBytes)
        return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!QImageReader(&in).canRead())
        return std::nullopt;
    // canRead may have moved the position while it looked at the header, and the bytes must start
    // at the beginning.
    in.seek(0);
    return in.read(kMaxPictureFileBytes);
}

bool DropReader::readFile(const QVariantMap &item, Result &result)
{
    const ui::Pasteboard::File file = ui::Pasteboard::fileOfItem(item);
    if (file.path.isEmpty() || file.size < 0)
        return false;
    // A file is tried as a picture first. Bytes that pass canRead but do not decode fall through
    // to the text attempt.
    if (const auto bytes = readPictureFile(file.path, file.size)) {
        const QImage picture = QImage::fromData(*bytes);
        if (!picture.isNull()) {
            result.items.append(pictureItem(picture));
            return true;
        }
    }
    QFile in(file.path);
    if (file.size > kMaxStringFileBytes || !in.open(QIODevice::ReadOnly))
        return false;
    // One byte more than allowed is asked for: a file of exactly 65536 bytes is accepted, and
    // 65537 bytes coming back show that it is too long.
    const QByteArray bytes = in.read(kMaxStringFileBytes + 1);
    if (bytes.size() > kMaxStringFileBytes)
        return false; // grew since it was sized
    const auto text = utf8(bytes);
    if (!text)
        return false;
    result.items.append(stringItem(*text));
    return true;
}

bool DropReader::readWebArchive(const QVariantMap &item, bool picturesBeside,
    const QList<DropHtmlPictures::Resource> &pagePictures, Result &result, QString *keptHtml)
{
    if (picturesBeside || !item.contains(ui::PasteboardType::kWebArchive))
        return false;
    const QVariant archiveValue = item.value(ui::PasteboardType::kWebArchive);
    if (archiveValue.typeId() != QMetaType::QVariantMap)
        return false;
    // A missing main resource turns into an empty map with an empty MIME type, so the next test
    // rejects it without a check of its own.
    const QVariantMap main = archiveValue.toMap().value(ui::Pasteboard::kWebMainResource).toMap();
    if (main.value(ui::Pasteboard::kWebResourceMIMEType).toString() != QLatin1String("text/html"))
        return false;
    const auto html = utf8(bytesOf(main.value(ui::Pasteboard::kWebResourceData)));
    if (!html)
        return false;
    // The data: pictures come first in the list, so they lead in medialst and are tried first
    // against each tag.
    const DropHtmlPictures::Result pictures
        = DropHtmlPictures::apply(*html, DropHtmlPictures::dataPictures(*html) + pagePictures);
    // With no picture stored, the HTML as it arrived is handed on, since the rewritten one has
    // lost its img tags.
    if (pictures.medialst.isEmpty()) {
        *keptHtml = *html;
        return false;
    }
    // Cleaning follows the rewrite so that the new en-media elements pass through it too, and the
    // plain text is made from the cleaned HTML so that both agree.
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
    // The page's HTML is preferred to the RTF, but only for an item that offers RTF as well,
    // because of the test above.
    if (!keptHtml.isEmpty())
        doc.setHtml(ui::HtmlCleaner::clean(keptHtml));
    else if (!rtf::RtfReader::read(bytesOf(item.value(ui::PasteboardType::kRTF)), &doc))
        return false;
    // Text in a single format is not worth a rich item; it is left to the PNG step or to the
    // drop's strings.
    if (doc.isEmpty() || !hasSeveralRuns(doc))
        return false;
    // Both forms are written from the same document, so they describe the same text; if either
    // comes out empty the item is given up.
    const QByteArray rtfData = rtf::RtfWriter::write(doc);
    const QString html = ui::HtmlCleaner::clean(doc.toHtml());
    if (rtfData.isEmpty() || html.isEmpty())
        return false;
    result.items.append(richItem({ { QStringLiteral("html"), html }, { QStringLiteral("rtf"), rtfData },
        { QStringLiteral("text"), HtmlPlainText::fromDocument(doc) } }));
    return true;
}
