#pragma once
// The EPUB package reader over an unpacked book folder: title, author, cover page and pages in
// reading order. A stand-in until the EPUB reader is built: it records its calls (CallTrace) and
// answers the package a test gives for the folder; without one, a folder holding
// "META-INF/container.xml" opens as a package with no title, author, cover or pages.
// Thread contract: a package belongs to the thread that opened it; the stand-in's contents hook is
// set before use and read from any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct EpubPackage
{
    QByteArray title; // UTF-8
    QByteArray author; // UTF-8
    QString coverPath; // full path, empty when the package names no cover
    QStringList pagePaths; // full paths in reading order

    // Stand-in: the package of an unpacked folder, or nullopt when it cannot be read.
    using Contents = std::function<std::optional<EpubPackage>(const QString &folder)>;
    static void setStandInContents(Contents contents);
};

// Null when the container or package document cannot be read.
EpubPackage *EpubPackageOpen(const char *folderUtf8);
// Frees a package (null allowed).
void EpubPackageClose(EpubPackage *package);
// Title and author as UTF-8, empty when none.
QByteArray EpubPackageTitle(const EpubPackage *package);
QByteArray EpubPackageAuthor(const EpubPackage *package);
// The cover page's full path (guide reference "cover", else the manifest item "cover"); empty when
// none.
QString EpubPackageCoverPath(const EpubPackage *package);
// The full path of the page at `position` in reading order; empty outside the spine.
QString EpubPackagePagePath(const EpubPackage *package, int position);
