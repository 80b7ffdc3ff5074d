/*
 * Converts bytes of legacy code pages to UTF-16 through iconv. codePageForCharset turns an RTF
 * character set number into a code page number, and decode builds a converter name from such a
 * number and converts in a loop until no input is left.
 */
#include "platform/rtf/RtfCodePage.h"

#include <cerrno>
#include <iconv.h>

namespace rtf {

int RtfCodePage::codePageForCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

QString RtfCodePage::decode(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    // Code page 932 asks for "CP932"; 10000 has a converter name that does not follow this
    // pattern.
    const QByteArray name = codePage == 10000 ? QByteArray("MACINTOSH") : "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        cd = iconv_open("UTF-16LE", "CP1252");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return QString::fromLatin1(bytes);
    }
    QString out;
    QByteArray buffer(bytes.size() * 4 + 8, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = size_t(buffer.size());
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // outLeft counts bytes and a QChar takes two. What was converted before an error is kept,
        // since iconv has already moved the input past it.
        const qsizetype produced = (buffer.size() - qsizetype(outLeft)) / 2;
        out.append(QString(reinterpret_cast<const QChar *>(buffer.constData()), produced));
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or truncated sequence: one replacement character per bad byte.
            out.append(QChar(QChar::ReplacementCharacter));
            ++in;
            --inLeft;
            // Puts the converter back in its initial state, so the next byte starts a new
            // sequence. Stepping over one byte per error also guarantees that the loop ends.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace rtf
