#include "platform/xml/StyleInliner.h"
#include "platform/xml/XmlReader.h"

#include <QString>
#include <cstdlib>

// A rich note's HTML as it comes from a synced or imported note: whatever its sheet and body, the
// inliner answers one well-formed "div" after a line break, and never crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString block = xml::StyleInliner::stringByReplaceStyles(html);
    if (!block.startsWith(QStringLiteral("\n<div")))
        std::abort();
    if (xml::XmlReader::read(block.toUtf8()).status != xml::XmlReader::Status::Ok)
        std::abort(); // the block is well-formed XML
    return 0;
}
