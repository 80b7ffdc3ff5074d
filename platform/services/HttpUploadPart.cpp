#include "platform/services/HttpUploadPart.h"

namespace services {

QString HttpUploadPart::safeFileName(const QByteArray &raw)
{
    // Browsers on Windows have sent the whole client path ("C:\\Users\\x\\book.pdf"); either slash
    // ends a component.
    const qsizetype cut = std::max(raw.lastIndexOf('/'), raw.lastIndexOf('\\'));
    const QString name = QString::fromUtf8(raw.mid(cut + 1));
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return {};
    }
    return name;
}

} // namespace services
