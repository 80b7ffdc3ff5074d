#include "base/ZipExtractor.h"
#include "platform/xml/HtmlText.h"
#include "platform/xml/XmlReader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Every element of the tree, with the plain text of each one's inner XML (topic notes are read
// that way), walked without recursion.
void walk(const xml::XmlElement &root)
{
    std::vector<xml::XmlElement> stack { root };
    while (!stack.empty()) {
        const xml::XmlElement element = stack.back();
        stack.pop_back();
        (void)element.attribute(QStringLiteral("OId"));
        (void)element.text();
        const QString plain = xml::HtmlText::plainText(element.innerXml());
        if (plain.startsWith(QLatin1Char('\n')) || plain.endsWith(QLatin1Char('\n')))
            std::abort(); // no line break is added at the very start or end
        for (const xml::XmlElement &child : element.children())
            stack.push_back(child);
    }
}

void readXml(const QByteArray &bytes)
{
    const xml::XmlReader::Result r = xml::XmlReader::read(bytes);
    if ((r.status == xml::XmlReader::Status::Ok) == r.root.isNull())
        std::abort(); // an element exactly when the read succeeded
    if (!r.root.isNull())
        walk(r.root);
}

} // namespace

// A map package as it comes from outside: its bytes as a zip archive (the index, then the map
// document by name, read in memory), and the same bytes as the map document and as HTML.
// Whatever comes in, nothing is written beside the archive and nothing crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_map_package_%1").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    const QString archive = folder + QStringLiteral("/map.mmap");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = 8 * 1024 * 1024;
    const ZipExtractor::EntryData document
        = ZipExtractor::readEntry(archive, QStringLiteral("Document.xml"), limits);
    if (document.status != ZipExtractor::Status::Ok && !document.data.isEmpty())
        std::abort();
    if (document.status == ZipExtractor::Status::Ok)
        readXml(document.data);
    (void)ZipExtractor::readEntry(archive, QStringLiteral("bin/a.png"), limits);
    if (QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        std::abort(); // reading wrote something

    readXml(bytes);
    (void)xml::HtmlText::plainText(QString::fromUtf8(bytes));
    return 0;
}
