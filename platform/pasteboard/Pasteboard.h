#pragma once
// A pasteboard: the general one over the desktop clipboard, or one over the data of a single drag
// (any QMimeData). An item is a map from pasteboard type (see PasteboardTypes) to its data
// (QByteArray, or QString for text types; a web archive is a map, see kWebArchive below). The first
// item is also offered under ordinary MIME types so other applications can paste it; all items
// travel together in one private MIME type so that several notes survive a copy and paste inside
// the system.
//
// Data from other programs is read as data: text is converted to UTF-8 from the character set it
// names (HTML from its byte-order mark), every URL of a uri-list becomes an item of its own, file
// URLs stay paths (never opened, run or resolved further than a size query), pictures are decoded
// only when asked for.
//
// Thread contract: main thread only (the clipboard belongs to the GUI thread; drag data lives in
// the drag's event).
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QMimeData;

namespace ui {

class Pasteboard
{
public:
    static Pasteboard *generalPasteboard();
    // A pasteboard over `data`, which the caller keeps alive as long as this reads it. It only
    // reads: the writing calls leave the data unchanged.
    explicit Pasteboard(const QMimeData *data);

    bool isGeneral() const { return m_general; }

    void setItems(const QList<QVariantMap> &items);
    QList<QVariantMap> items() const;
    int numberOfItems() const { return int(items().size()); }

    // The first item's text and picture (any picture type), and every item's.
    QString string() const;
    void setString(const QString &text);
    QImage image() const;
    void setImage(const QImage &image);
    QStringList strings() const;
    QList<QImage> images() const;

    // A local file an item names, with its size on disk (-1 when it cannot be read) taken without
    // reading the file.
    struct File
    {
        QString path;
        qint64 size = -1;
        friend bool operator==(const File &, const File &) = default;
    };
    QList<File> files() const;
    // The local file an item names under "public.file-url", sized the same way; an empty path
    // when it names none.
    static File fileOfItem(const QVariantMap &item);
    // The size in bytes of item `index`'s data of `type` without decoding it; for a file URL the
    // size of the file it names (-1 when the item, the type or the file is missing).
    qint64 sizeOfItem(int index, const QString &type) const;

    // Types of the first item.
    QStringList pasteboardTypes() const;
    // Whether any item holds a type that conforms to one of `types` ("public.image" is held by an
    // item with a JPEG).
    bool containsPasteboardTypes(const QStringList &types) const;
    QByteArray dataForPasteboardType(const QString &type) const;

    // Goes up whenever the clipboard's contents change, by this program or any other (the desktop
    // tells us of a new owner). Always 0 for a pasteboard over drag data.
    int changeCount() const { return m_changeCount; }

    // Conversion used by the clipboard and by drags. The caller owns the returned object.
    static QMimeData *mimeDataForItems(const QList<QVariantMap> &items);
    static QList<QVariantMap> itemsFromMimeData(const QMimeData *mime);
    // HTML bytes as text: UTF-16 or UTF-32 by byte-order mark (or a leading "<" in UTF-16), else
    // the character set the document declares, else UTF-8.
    static QString decodeHtml(const QByteArray &html);

    // Limits for an item list read back from the clipboard, which any application can write.
    static constexpr int kMaxItems = 10000;
    static constexpr qsizetype kMaxListBytes = 256 * 1024 * 1024;

    // Keys of a web archive value (a QVariantMap under PasteboardType::kWebArchive): the page's
    // HTML as UTF-8 bytes and the address it came from.
    static const QString kWebMainResource;
    static const QString kWebResourceData;
    static const QString kWebResourceURL;
    static const QString kWebResourceMIMEType;
    static const QString kWebResourceTextEncodingName;

private:
    Pasteboard() = default;
    const QMimeData *mimeData() const;

    const QMimeData *m_data = nullptr;
    bool m_general = false;
    int m_changeCount = 0;
};

} // namespace ui
