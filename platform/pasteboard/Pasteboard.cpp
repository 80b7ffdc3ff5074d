#include "platform/pasteboard/Pasteboard.h"

#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/rtf/InertTextDocument.h"
#include "platform/rtf/RtfWriter.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>

namespace ui {

namespace {

QByteArray bytesOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    if (v.typeId() == QMetaType::QUrl)
        return v.toUrl().toEncoded();
    if (v.canConvert<QImage>()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        v.value<QImage>().save(&buffer, "PNG");
        return png;
    }
    return v.toByteArray();
}

QByteArray rtfFromHtml(const QByteArray &html)
{
    // Converting pasted or copied HTML to RTF must never load what the HTML points at.
    InertTextDocument doc;
    doc.setHtml(QString::fromUtf8(html));
    return rtf::RtfWriter::write(doc);
}

QByteArray encodeItems(const QList<QVariantMap> &items)
{
    QCborArray list;
    for (const QVariantMap &item : items) {
        QCborMap m;
        for (auto it = item.constBegin(); it != item.constEnd(); ++it)
            m.insert(it.key(), bytesOf(it.value()));
        list.append(m);
    }
    return QCborValue(list).toCbor();
}

// Reads our own list back. Anything that is not exactly a list of maps from text to bytes, or is
// past the limits, is refused as a whole.
bool decodeItems(const QByteArray &data, QList<QVariantMap> *items)
{
    if (data.size() > Pasteboard::kMaxListBytes)
        return false;
    QCborParserError error;
    const QCborValue v = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !v.isArray())
        return false;
    const QCborArray list = v.toArray();
    if (list.size() > Pasteboard::kMaxItems)
        return false;
    QList<QVariantMap> out;
    for (const QCborValue &entry : list) {
        if (!entry.isMap())
            return false;
        QVariantMap item;
        const QCborMap map = entry.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!it.key().isString() || !it.value().isByteArray())
                return false;
            item.insert(it.key().toString(), it.value().toByteArray());
        }
        out.append(item);
    }
    *items = out;
    return true;
}

// Text bytes of a foreign MIME type: charset-less text is taken as UTF-8 when it is valid UTF-8,
// else as Latin-1 (what X11's STRING means); a named character set decodes through Qt's converters
// and an unknown one gives a null string.
QString decodeText(const QByteArray &bytes, const QString &charset)
{
    if (charset.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        return utf8.hasError() ? QString::fromLatin1(bytes) : text;
    }
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return {};
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

QString charsetOf(const QString &mimeType)
{
    for (const QString &param : mimeType.split(QLatin1Char(';')).mid(1)) {
        const QString p = param.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            return p.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    return {};
}

// The plain text of foreign data, from its best text type: UTF-8 by name first, then another named
// character set, then charset-less text, then whatever Qt itself reads as text.
QString plainTextOf(const QMimeData *mime)
{
    QString best;
    int bestRank = 4;
    for (const QString &mt : mime->formats()) {
        if (PasteboardTypes::pasteboardTypeFor(mt) != PasteboardType::kUTF8PlainText)
            continue;
        const QString charset = charsetOf(mt);
        const bool x11Utf8 = mt.compare(QLatin1String("UTF8_STRING"), Qt::CaseInsensitive) == 0;
        const bool utf8 = x11Utf8 || charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
            || charset.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
        const int rank = utf8 ? 0 : (!charset.isEmpty() ? 1 : 2);
        if (rank >= bestRank)
            continue;
        const QString text = decodeText(mime->data(mt), utf8 ? QStringLiteral("UTF-8") : charset);
        if (text.isNull())
            continue;
        best = text;
        bestRank = rank;
    }
    if (bestRank == 4 && mime->hasText())
        best = mime->text();
    return best;
}

// A uri-list line (or a browser's page address, which may be UTF-16) as one URL; null when it is
// not an absolute URL.
QUrl firstUrlOf(const QByteArray &bytes)
{
    // Browsers write the page address in UTF-16, usually without a byte-order mark.
    const auto encoding = QStringConverter::encodingForData(bytes, u'h');
    const QString text = encoding ? QStringDecoder(*encoding)(bytes) : decodeText(bytes, {});
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QUrl url(line, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}

// A file URL names a file of this machine only without a host (or with "localhost" or our own
// name); "file://otherhost/x" would otherwise turn into the local path "//otherhost/x".
bool isLocalFileUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host == QLatin1String("localhost") || host == QSysInfo::machineHostName();
}

// The local path of a file URL item value, or "" when it names no local file.
QString localPathOf(const QVariant &value)
{
    const QUrl url = QUrl::fromEncoded(bytesOf(value));
    return isLocalFileUrl(url) ? url.toLocalFile() : QString();
}

bool hasTypeConformingTo(const QVariantMap &item, const QString &parent)
{
    for (auto it = item.constBegin(); it != item.constEnd(); ++it) {
        if (PasteboardTypes::conformsTo(it.key(), parent))
            return true;
    }
    return false;
}

QImage firstImageOf(const QVariantMap &item)
{
    for (auto it = item.constBegin(); it != item.constEnd(); ++it) {
        if (!PasteboardTypes::conformsTo(it.key(), PasteboardType::kImage))
            continue;
        const QImage image = QImage::fromData(bytesOf(it.value()));
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace

const QString Pasteboard::kWebMainResource = QStringLiteral("WebMainResource");
const QString Pasteboard::kWebResourceData = QStringLiteral("WebResourceData");
const QString Pasteboard::kWebResourceURL = QStringLiteral("WebResourceURL");
const QString Pasteboard::kWebResourceMIMEType = QStringLiteral("WebResourceMIMEType");
const QString Pasteboard::kWebResourceTextEncodingName = QStringLiteral("WebResourceTextEncodingName");

Pasteboard *Pasteboard::generalPasteboard()
{
    static Pasteboard board;
    board.m_general = true;
    // Counts every change of the clipboard. The clipboard object belongs to the application
    // object, so a new application (tests make several) is followed by a new connection.
    static QPointer<QClipboard> watched;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard != watched) {
        watched = clipboard;
        QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++board.m_changeCount;
        });
    }
    return &board;
}

Pasteboard::Pasteboard(const QMimeData *data)
    : m_data(data)
{
}

const QMimeData *Pasteboard::mimeData() const
{
    if (!m_general)
        return m_data;
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QString Pasteboard::decodeHtml(const QByteArray &html)
{
    if (const auto encoding = QStringConverter::encodingForData(html, u'<'))
        return QStringDecoder(*encoding)(html);
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (!decoder.isValid())
        return decodeText(html, {});
    return decoder(html);
}

QMimeData *Pasteboard::mimeDataForItems(const QList<QVariantMap> &items)
{
    auto *mime = new QMimeData;
    if (items.isEmpty())
        return mime;
    mime->setData(PasteboardTypes::kItemListMime, encodeItems(items));
    const QVariantMap &first = items.first();
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        const QByteArray data = bytesOf(it.value());
        if (it.key() == PasteboardType::kFlatRTFD || it.key() == PasteboardType::kHTML) {
            mime->setData(QStringLiteral("text/html"), data);
            if (!mime->hasFormat(QStringLiteral("text/rtf")))
                mime->setData(QStringLiteral("text/rtf"), rtfFromHtml(data));
            continue;
        }
        if (it.key() == PasteboardType::kFileURL || it.key() == PasteboardType::kURL)
            continue; // one uri-list for the URLs of every item, below
        for (const QString &mt : PasteboardTypes::mimeTypesFor(it.key()))
            mime->setData(mt, data);
    }
    QByteArray uriList;
    for (const QVariantMap &item : items) {
        for (const QString &type : { PasteboardType::kFileURL, PasteboardType::kURL }) {
            const QByteArray url = bytesOf(item.value(type)).trimmed();
            if (!url.isEmpty() && !url.contains('\n') && !url.contains('\r'))
                uriList += url + "\r\n";
        }
    }
    if (!uriList.isEmpty())
        mime->setData(QStringLiteral("text/uri-list"), uriList);
    return mime;
}

QList<QVariantMap> Pasteboard::itemsFromMimeData(const QMimeData *mime)
{
    if (!mime)
        return {};
    QList<QVariantMap> items;
    if (mime->hasFormat(PasteboardTypes::kItemListMime)
        && decodeItems(mime->data(PasteboardTypes::kItemListMime), &items)) {
        return items;
    }
    // Another application's data: one item from the MIME types we know, and one more for every
    // further URL of its uri-list.
    QVariantMap item;
    const QStringList formats = mime->formats();
    for (const QString &mt : formats) {
        const QString type = PasteboardTypes::pasteboardTypeFor(mt);
        if (type.isEmpty() || item.contains(type) || type == PasteboardType::kUTF8PlainText
            || mt == QLatin1String("text/uri-list"))
            continue;
        if (mt == QLatin1String("text/html"))
            item.insert(type, decodeHtml(mime->data(mt)).toUtf8());
        else
            item.insert(type, mime->data(mt));
    }
    const QString text = plainTextOf(mime);
    if (!text.isNull())
        item.insert(PasteboardType::kUTF8PlainText, text.toUtf8());
    if (mime->hasFormat(QStringLiteral("text/html")) && mime->hasFormat(PasteboardTypes::kSourceUrlMime)) {
        // A piece of a web page: its HTML and the address it came from, as a web archive.
        const QUrl page = firstUrlOf(mime->data(PasteboardTypes::kSourceUrlMime));
        if (!page.isEmpty()) {
            const QVariantMap resource {
                { kWebResourceData, decodeHtml(mime->data(QStringLiteral("text/html"))).toUtf8() },
                { kWebResourceURL, page.toString(QUrl::FullyEncoded) },
                { kWebResourceMIMEType, QStringLiteral("text/html") },
                { kWebResourceTextEncodingName, QStringLiteral("UTF-8") },
            };
            item.insert(PasteboardType::kWebArchive, QVariantMap { { kWebMainResource, resource } });
        }
    }
    if (!hasTypeConformingTo(item, PasteboardType::kImage) && mime->hasImage())
        item.insert(PasteboardType::kPNG, bytesOf(mime->imageData()));
    if (!item.isEmpty())
        items.append(item);
    const QList<QUrl> urls = mime->hasUrls() ? mime->urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        if (!url.isValid() || url.isRelative())
            continue;
        // A file URL of another machine is no local path: it stays a plain URL.
        const QString type = isLocalFileUrl(url) ? PasteboardType::kFileURL : PasteboardType::kURL;
        if (items.isEmpty())
            items.append(QVariantMap());
        QVariantMap *target = &items.last();
        if (target->contains(PasteboardType::kFileURL) || target->contains(PasteboardType::kURL)) {
            items.append(QVariantMap());
            target = &items.last();
        }
        target->insert(type, url.toEncoded());
    }
    return items;
}

void Pasteboard::setItems(const QList<QVariantMap> &items)
{
    if (!m_general)
        return; // drag data is read only
    QGuiApplication::clipboard()->setMimeData(mimeDataForItems(items));
}

QList<QVariantMap> Pasteboard::items() const
{
    return itemsFromMimeData(mimeData());
}

QString Pasteboard::string() const
{
    const QStringList all = strings();
    return all.isEmpty() ? QString() : all.first();
}

QStringList Pasteboard::strings() const
{
    QStringList out;
    for (const QVariantMap &item : items()) {
        for (const QString &type : { PasteboardType::kUTF8PlainText, PasteboardType::kPlainText }) {
            if (item.contains(type)) {
                out.append(QString::fromUtf8(bytesOf(item.value(type))));
                break;
            }
        }
    }
    return out;
}

void Pasteboard::setString(const QString &text)
{
    setItems({ QVariantMap { { PasteboardType::kUTF8PlainText, text.toUtf8() } } });
}

QImage Pasteboard::image() const
{
    const QList<QVariantMap> all = items();
    return all.isEmpty() ? QImage() : firstImageOf(all.first());
}

QList<QImage> Pasteboard::images() const
{
    QList<QImage> out;
    for (const QVariantMap &item : items()) {
        const QImage image = firstImageOf(item);
        if (!image.isNull())
            out.append(image);
    }
    return out;
}

void Pasteboard::setImage(const QImage &image)
{
    setItems({ QVariantMap { { PasteboardType::kPNG, QVariant::fromValue(image) } } });
}

Pasteboard::File Pasteboard::fileOfItem(const QVariantMap &item)
{
    const QString path = localPathOf(item.value(PasteboardType::kFileURL));
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return { path, info.exists() ? info.size() : -1 };
}

QList<Pasteboard::File> Pasteboard::files() const
{
    QList<File> out;
    for (const QVariantMap &item : items()) {
        const File file = fileOfItem(item);
        if (!file.path.isEmpty())
            out.append(file);
    }
    return out;
}

qint64 Pasteboard::sizeOfItem(int index, const QString &type) const
{
    const QList<QVariantMap> all = items();
    if (index < 0 || index >= all.size() || !all[index].contains(type))
        return -1;
    const QVariant value = all[index].value(type);
    if (type == PasteboardType::kFileURL)
        return fileOfItem(all[index]).size;
    return bytesOf(value).size();
}

QStringList Pasteboard::pasteboardTypes() const
{
    const QList<QVariantMap> all = items();
    return all.isEmpty() ? QStringList() : all.first().keys();
}

bool Pasteboard::containsPasteboardTypes(const QStringList &types) const
{
    for (const QVariantMap &item : items()) {
        for (const QString &t : types) {
            if (hasTypeConformingTo(item, t))
                return true;
        }
    }
    return false;
}

QByteArray Pasteboard::dataForPasteboardType(const QString &type) const
{
    const QList<QVariantMap> all = items();
    return all.isEmpty() ? QByteArray() : bytesOf(all.first().value(type));
}

} // namespace ui
