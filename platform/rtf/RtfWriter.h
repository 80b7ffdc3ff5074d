#pragma once
// Writes a QTextDocument as RTF: the fonts, sizes, bold, italic, underline, strike-through, colours
// and paragraph alignment that RtfReader reads back. Text outside ASCII is written as \uN escapes
// with a '?' fallback, so the output is 7-bit and independent of any code page.
#include <QByteArray>

#include <QSizeF>
#include <QString>

#include <functional>

class QTextDocument;
class QTextImageFormat;

namespace rtf {

class RtfWriter
{
public:
    // What stands for a picture of the document: RTF to write in its place (an RTFD package's
    // "\\NeXTGraphic" group naming its file), or nothing to leave it out.
    using PictureWriter = std::function<QByteArray(const QTextImageFormat &picture)>;
    static QByteArray write(const QTextDocument &doc, const PictureWriter &pictures = {});
    // The RTFD group that names the picture file `name` beside "TXT.rtf", `size` in points.
    static QByteArray nextGraphic(const QString &name, const QSizeF &size);
};

} // namespace rtf
