#pragma once
// Drops as the desktop hands them over: a browser's piece of a page (its HTML and page address),
// files, rich text and note links, turned into pasteboard items the way a drag's data is read, and
// small pictures as data: URLs.
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "reader/DropReader.h"
#include "support/PngBytes.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace vltest {

// A small picture of one colour as PNG bytes.
inline QByteArray pngOf(QRgb colour, int size = 6)
{
    return vltest::solidPng(QSize(size, size), QColor::fromRgba(colour), QImage::Format_ARGB32);
}

inline QString dataUrlOf(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The drop of a MIME data object as the pasteboard over it reads it.
inline DropReader::Drop dropOfMime(const QMimeData &mime)
{
    const ui::Pasteboard board(&mime);
    return { board.items(), board.images(), board.strings() };
}

// A browser's drag of a piece of a page: its HTML, its plain text and the page's address.
inline DropReader::Drop webDrop(const QString &html, const QString &text = QStringLiteral("page text"))
{
    QMimeData mime;
    mime.setHtml(html);
    mime.setText(text);
    mime.setData(ui::PasteboardTypes::kSourceUrlMime, QByteArrayLiteral("https://example.org/page.html"));
    return dropOfMime(mime);
}

inline DropReader::Drop stringDrop(const QString &text)
{
    return { { QVariantMap { { ui::PasteboardType::kUTF8PlainText, text.toUtf8() } } }, {}, { text } };
}

} // namespace vltest
