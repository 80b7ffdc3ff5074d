#pragma once
// Writes a QTextDocument as RTF: the fonts, sizes, bold, italic, underline, strike-through, colours
// and paragraph alignment that RtfReader reads back. Text outside ASCII is written as \uN escapes
// with a '?' fallback, so the output is 7-bit and independent of any code page.
#include <QByteArray>

class QTextDocument;

namespace rtf {

class RtfWriter
{
public:
    static QByteArray write(const QTextDocument &doc);
};

} // namespace rtf
