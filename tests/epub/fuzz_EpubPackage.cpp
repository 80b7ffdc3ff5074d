// An unpacked EPUB book as it comes from outside: the input is split at "\n----\n" into the
// container, the package document, the NCX and a chapter, written into a book folder and opened;
// every answer of the package is read, and every part is also read as a fragment text map.
// Whatever comes in, nothing crashes, nothing grows without bound, and every page path stays in
// the book.
#include "epub/EpubPackage.h"
#include "epub/EpubXML.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cstdlib>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void walk(const std::vector<EpubTocEntry> &entries, int level)
{
    if (level > 2 && !entries.empty())
        std::abort(); // two levels only
    for (const EpubTocEntry &e : entries) {
        (void)e.title.size();
        walk(e.children, level + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QString book = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/fuzz_epub_package_%1/book").arg(::getpid());
        QDir().mkpath(path + QStringLiteral("/META-INF"));
        QDir().mkpath(path + QStringLiteral("/OEBPS"));
        return path;
    }();
    QList<QByteArray> parts = bytes.split('\n');
    QList<QByteArray> files { QByteArray() };
    for (const QByteArray &line : parts) {
        if (line == "----")
            files << QByteArray();
        else
            files.last() += line + '\n';
    }
    while (files.size() < 4)
        files << QByteArray();
    writeFile(book + QStringLiteral("/META-INF/container.xml"), files.at(0));
    writeFile(book + QStringLiteral("/OEBPS/content.opf"), files.at(1));
    writeFile(book + QStringLiteral("/OEBPS/toc.ncx"), files.at(2));
    writeFile(book + QStringLiteral("/OEBPS/chapter.xhtml"), files.at(3));

    if (EpubPackage *p = EpubPackageOpen(QFile::encodeName(book).constData())) {
        if (EpubPackageTitle(p).size() > kEpubMaxValueBytes
            || EpubPackageAuthor(p).size() > kEpubMaxValueBytes
            || EpubPackageCoverPath(p).size() > kEpubMaxValueBytes)
            std::abort();
        for (int i = 0; i < EpubPackagePageCount(p); ++i) {
            const QString path = EpubPackagePagePath(p, i);
            if (!path.isEmpty() && !path.startsWith(book + QLatin1Char('/')))
                std::abort(); // every page lies in the book
            if (EpubPackagePageToMem(p, EpubPackagePageToDB(p, i)) != i)
                std::abort();
            (void)EpubPackageFindPage(p, path.toUtf8().constData());
        }
        walk(EpubPackageToc(p), 1);
        (void)EpubPackageSourceUrl(p);
        EpubPackageClose(p);
    }
    const auto chapter = EpubXML::initWithFile(book + QStringLiteral("/OEBPS/chapter.xhtml"));
    for (const QString &text : chapter->fragmentMap())
        if (text.size() > EpubXML::kMaxFragmentChars + files.at(3).size())
            std::abort(); // a piece past the cap is the most one element takes
    for (const QByteArray &file : files)
        (void)EpubXML::initWithString(QString::fromUtf8(file));
    return 0;
}
