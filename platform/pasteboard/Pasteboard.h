#pragma once
// The general pasteboard over the desktop clipboard. An item is a map from pasteboard type (see
// PasteboardTypes) to its data (QByteArray, or QString for text types). The first item is also
// offered under ordinary MIME types so other applications can paste it; all items travel together
// in one private MIME type so that several notes survive a copy and paste inside the system.
//
// Thread contract: main thread only (the clipboard belongs to the GUI thread).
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

    void setItems(const QList<QVariantMap> &items);
    QList<QVariantMap> items() const;
    int numberOfItems() const { return int(items().size()); }

    QString string() const;
    void setString(const QString &text);
    QImage image() const;
    void setImage(const QImage &image);

    // Types of the first item.
    QStringList pasteboardTypes() const;
    bool containsPasteboardTypes(const QStringList &types) const;
    QByteArray dataForPasteboardType(const QString &type) const;

    // Conversion used by the clipboard and by drags. The caller owns the returned object.
    static QMimeData *mimeDataForItems(const QList<QVariantMap> &items);
    static QList<QVariantMap> itemsFromMimeData(const QMimeData *mime);

    // Limits for an item list read back from the clipboard, which any application can write.
    static constexpr int kMaxItems = 10000;
    static constexpr qsizetype kMaxListBytes = 256 * 1024 * 1024;

private:
    Pasteboard() = default;
};

} // namespace ui
