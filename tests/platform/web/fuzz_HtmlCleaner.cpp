#include "platform/web/CorvanePath.h"
#include "platform/xml/HtmlCleaner.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

// Outside HTML through the cleaner, and the same bytes as a corvane URL path: whatever comes in,
// nothing that runs, frames or fetches comes out of the cleaner, and no path segment climbs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    for (const auto remote :
        { ui::HtmlCleaner::RemotePictures::Refused, ui::HtmlCleaner::RemotePictures::Allowed }) {
        const QString out = ui::HtmlCleaner::clean(input, remote).toLower();
        static const QRegularExpression forbiddenElement(
            QStringLiteral("<(script|iframe|object|embed|form|style|link|meta|base|svg|math)[\\s/>]"));
        static const QRegularExpression eventAttribute(QStringLiteral("<[^>]*\\son[a-z]+\\s*="));
        static const QRegularExpression badUrl(
            QStringLiteral("(href|src)=\"\\s*(javascript|data|file|vbscript):"));
        if (out.contains(forbiddenElement) || out.contains(eventAttribute) || out.contains(badUrl))
            std::abort();
    }

    const QString decoded = ui::CorvanePath::decodedSegments(input);
    if (!decoded.isEmpty()) {
        const QStringList segments = decoded.split(QLatin1Char('/'));
        if (segments.contains(QStringLiteral("..")) || segments.contains(QStringLiteral("."))
            || decoded.contains(QLatin1Char('\\')) || decoded.contains(QChar(0)))
            std::abort();
    }
    return 0;
}
