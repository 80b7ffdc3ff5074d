#pragma once
// One open EPUB package shared by a book's document or search and the pass thread that walks it:
// page addresses with their percent escapes resolved, the cover, the contents, and the translation
// between list positions (reading order) and spine numbers. The package stays open as long as
// anyone holds the handle, so a pass thread let go never reads a closed package.
// Thread contract: made on one thread, then read-only; any thread may read it.
#include "epub/EpubPackage.h"

#include <QString>
#include <memory>
#include <vector>

class EpubPackageHandle
{
public:
    // Null when the folder is no readable package.
    static std::shared_ptr<const EpubPackageHandle> open(const QString &folder);
    ~EpubPackageHandle();
    EpubPackageHandle(const EpubPackageHandle &) = delete;
    EpubPackageHandle &operator=(const EpubPackageHandle &) = delete;

    int pageCount() const;
    // The page's path with its escapes resolved as UTF-8; escapes that are no UTF-8 give the path
    // as stored, or null when `strict`. Null outside the list.
    QString pageUrl(int position, bool strict = false) const;
    // The cover's path resolved the same way; empty when the book has none.
    QString coverUrl(bool strict = false) const;
    // The list position of a page path (file name or whole path); -1 when none.
    int findUrlIndex(const QString &path) const;
    const std::vector<EpubTocEntry> &toc() const;
    // List position -> spine number, and back; -1 when none.
    int transPageToDB(int position) const;
    int transPageToMem(int spine) const;
    // The web page a book made by this application came from; null when none.
    QString sourceUrl() const;

    // Percent escapes resolved as UTF-8; null when they are no UTF-8.
    static QString unescaped(const QString &path);

private:
    explicit EpubPackageHandle(EpubPackage *package);
    QString resolved(const QString &path, bool strict) const;
    EpubPackage *m_package;
};
