#pragma once
// Byte decoding for the 8-bit and multi-byte code pages that RTF names with \ansicpg and \fcharset.
#include <QByteArray>
#include <QString>

namespace rtf {

class RtfCodePage
{
public:
    // The Windows code page of an RTF font character set (\fcharsetN); 0 when it names none.
    static int codePageForCharset(int charset);
    // Decodes bytes in a Windows code page through the C library's converter. Bytes that do not
    // convert become U+FFFD; an unknown code page decodes as Windows-1252.
    static QString decode(const QByteArray &bytes, int codePage);
};

} // namespace rtf
