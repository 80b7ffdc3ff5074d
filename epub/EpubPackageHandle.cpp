/*
 * Ties an EPUB package's lifetime to a shared handle and forwards reads to the package functions.
 * Opening yields a handle only for a package that opened, so the other methods use the pointer
 * unchecked. Page and cover paths go through one helper that resolves percent escapes and picks
 * the fallback when they are not UTF-8.
 */
#include "epub/EpubPackageHandle.h"

#include <QStringDecoder>

std::shared_ptr<const EpubPackageHandle> EpubPackageHandle::open(const QString &folder)
{
    EpubPackage *package = EpubPackageOpen(folder.toUtf8().constData());
    if (!package)
        return nullptr;
    // std::make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<const EpubPackageHandle>(new EpubPackageHandle(package));
}

EpubPackageHandle::EpubPackageHandle(EpubPackage *package)
    : m_package(package)
{
}

EpubPackageHandle::~EpubPackageHandle()
{
    EpubPackageClose(m_package);
}

int EpubPackageHandle::pageCount() const
{
    return EpubPackagePageCount(m_package);
}

QString EpubPackageHandle::unescaped(const QString &path)
{
    // Stateless makes a sequence cut off at the end, as in "a%C3", an error instead of a state
    // kept for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs when its result becomes a QString, so hasError() means something only after
    // this line.
    const QString text = utf8.decode(QByteArray::fromPercentEncoding(path.toUtf8()));
    if (utf8.hasError())
        return {};
    return text;
}

QString EpubPackageHandle::resolved(const QString &path, bool strict) const
{
    const QString text = unescaped(path);
    if (!text.isNull())
        return text;
    return strict ? QString() : path;
}

QString EpubPackageHandle::pageUrl(int position, bool strict) const
{
    if (position < 0 || position >= pageCount())
        return {};
    return resolved(EpubPackagePagePath(m_package, position), strict);
}

QString EpubPackageHandle::coverUrl(bool strict) const
{
    const QString cover = EpubPackageCoverPath(m_package);
    if (cover.isEmpty())
        return QStringLiteral("");
    return resolved(cover, strict);
}

int EpubPackageHandle::findUrlIndex(const QString &path) const
{
    if (path.isNull())
        return -1;
    return EpubPackageFindPage(m_package, path.toUtf8().constData());
}

const std::vector<EpubTocEntry> &EpubPackageHandle::toc() const
{
    return EpubPackageToc(m_package);
}

int EpubPackageHandle::transPageToDB(int position) const
{
    return EpubPackagePageToDB(m_package, position);
}

int EpubPackageHandle::transPageToMem(int spine) const
{
    return EpubPackagePageToMem(m_package, spine);
}

QString EpubPackageHandle::sourceUrl() const
{
    return EpubPackageSourceUrl(m_package);
}
