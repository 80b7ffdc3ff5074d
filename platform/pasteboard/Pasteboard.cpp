#include "platform/pasteboard/Pasteboard.h"

#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/rtf/RtfWriter.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

namespace ui {

namespace {

// Converting pasted or copied HTML to RTF must never load what the HTML points at: no remote
// fetches, no local files.
class DetachedTextDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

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
    DetachedTextDocument doc;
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

} // namespace

Pasteboard *Pasteboard::generalPasteboard()
{
    static Pasteboard board;
    return &board;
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
        for (const QString &mt : PasteboardTypes::mimeTypesFor(it.key()))
            mime->setData(mt, data);
    }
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
    // Another application's data: one item from the MIME types we know.
    QVariantMap item;
    for (const QString &mt : mime->formats()) {
        const QString type = PasteboardTypes::pasteboardTypeFor(mt);
        if (!type.isEmpty() && !item.contains(type))
            item.insert(type, mime->data(mt));
    }
    if (mime->hasText() && !item.contains(PasteboardType::kUTF8PlainText))
        item.insert(PasteboardType::kUTF8PlainText, mime->text().toUtf8());
    if (mime->hasImage() && !item.contains(PasteboardType::kPNG))
        item.insert(PasteboardType::kPNG, bytesOf(mime->imageData()));
    if (!item.isEmpty())
        items.append(item);
    return items;
}

void Pasteboard::setItems(const QList<QVariantMap> &items)
{
    QGuiApplication::clipboard()->setMimeData(mimeDataForItems(items));
}

QList<QVariantMap> Pasteboard::items() const
{
    return itemsFromMimeData(QGuiApplication::clipboard()->mimeData());
}

QString Pasteboard::string() const
{
    return QString::fromUtf8(dataForPasteboardType(PasteboardType::kUTF8PlainText));
}

void Pasteboard::setString(const QString &text)
{
    setItems({ QVariantMap { { PasteboardType::kUTF8PlainText, text.toUtf8() } } });
}

QImage Pasteboard::image() const
{
    return QImage::fromData(dataForPasteboardType(PasteboardType::kPNG), "PNG");
}

void Pasteboard::setImage(const QImage &image)
{
    setItems({ QVariantMap { { PasteboardType::kPNG, QVariant::fromValue(image) } } });
}

QStringList Pasteboard::pasteboardTypes() const
{
    const QList<QVariantMap> all = items();
    return all.isEmpty() ? QStringList() : all.first().keys();
}

bool Pasteboard::containsPasteboardTypes(const QStringList &types) const
{
    const QStringList present = pasteboardTypes();
    for (const QString &t : types) {
        if (present.contains(t))
            return true;
    }
    return false;
}

QByteArray Pasteboard::dataForPasteboardType(const QString &type) const
{
    const QList<QVariantMap> all = items();
    return all.isEmpty() ? QByteArray() : all.first().value(type).toByteArray();
}

} // namespace ui
