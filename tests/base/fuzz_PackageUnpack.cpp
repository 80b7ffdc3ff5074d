#include "base/ZipExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <unistd.h>

namespace {

const QByteArray kKeep = "the library's own book";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

// A notebook package with books as it comes from outside, unpacked into a library folder that
// already holds a book and sits beside a folder of someone else's. Whatever the archive holds:
// nothing is written outside the library, the library's book keeps its bytes, every file the
// unpacking names lies inside the library, and nothing crashes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString root = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_package_unpack_%1").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    const QString library = root + QStringLiteral("/library");
    const QString beside = root + QStringLiteral("/beside");
    QDir(library).removeRecursively();
    QDir(beside).removeRecursively();
    QDir().mkpath(library);
    QDir().mkpath(beside);
    writeAll(library + QStringLiteral("/Book.pdf"), kKeep);
    writeAll(beside + QStringLiteral("/x.pdf"), kKeep);
    const QString archive = root + QStringLiteral("/in.vellorapkg");
    writeAll(archive, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    ZipExtractor::Limits limits;
    limits.maxEntryBytes = 4 * 1024 * 1024;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    const ZipExtractor::Result result
        = ZipExtractor::extract(archive, library, limits, ZipExtractor::Existing::KeepOthers);

    if (readAll(library + QStringLiteral("/Book.pdf")) != kKeep)
        std::abort(); // a different entry replaced the library's file
    if (QDir(beside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        != QStringList { QStringLiteral("x.pdf") })
        std::abort(); // something was written beside the library
    if (QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 3)
        std::abort(); // or next to it
    if (result.filesWritten != result.written.size())
        std::abort();
    for (const QString &path : result.written)
        if (!path.startsWith(library + QLatin1Char('/')) || !QFileInfo(path).isFile())
            std::abort(); // a file named that is not in the library
    QDirIterator it(library, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().contains(QStringLiteral("/.unpacking-")))
            std::abort(); // a half-placed entry stayed behind
    return 0;
}
