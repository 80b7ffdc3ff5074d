#pragma once
// The EPUB package reader over an unpacked book folder: the spine files in reading order, the
// table of contents from the NCX, the cover file, the title, the author and, for books this
// application made from a web page, that page's address.
//
// Reading order: every linear spine entry in spine order, then every non-linear one ("linear" of
// "no", any letter case) in spine order. A page's list position and its spine number (what stored
// notes and positions name, 1-based as a stored page) translate with EpubPackagePageToDB and
// EpubPackagePageToMem.
//
// Elements are found by their local name (the part after the last ":"), so "opf:item" is an
// "item"; attribute names are matched whole. Every href is taken relative to the package
// document's folder and must stay inside the book folder: a spine href that leaves it ("../",
// absolute, a scheme, or a symbolic link out) keeps its spine number but gets an empty page path,
// so it loads as failed; such a cover or NCX counts as none. A package without an NCX does not
// open. Paths keep the percent escapes of their hrefs: callers resolve them.
//
// Titles, authors, manifest values and paths hold at most kEpubMaxValueBytes bytes (the cover
// path kEpubMaxValueBytes UTF-16 units); longer ones are cut at a character boundary.
//
// Thread contract: a package is read on the thread that opens it and does not change afterwards;
// reading one package from several threads is safe, closing it while another reads is not.
#include <QByteArray>
#include <QString>
#include <vector>

struct EpubPackage;

constexpr int kEpubMaxValueBytes = 2047;

// The publisher this application writes into the EPUB books it makes from web pages; a book whose
// publisher contains it gives its "source" as the page's address.
constexpr char kEpubPublisherMarker[] = "vellorance.app";

// One entry of the table of contents: two levels, read from the NCX navMap. A link is the base
// folder joined with the content's src, its "#" fragment and percent escapes kept.
struct EpubTocEntry
{
    QString title;
    QString link;
    std::vector<EpubTocEntry> children; // empty for the second level
};

// Null when the container, the package document or the NCX cannot be read (a failed container or
// package document is logged with its path), or the book has no NCX.
EpubPackage *EpubPackageOpen(const char *folderUtf8);
// Frees a package (null allowed).
void EpubPackageClose(EpubPackage *package);
int EpubPackagePageCount(const EpubPackage *package);
// The full path of the page at list `position`; empty outside 0 .. count-1, and for a spine entry
// whose href leaves the book folder or is not UTF-8.
QString EpubPackagePagePath(const EpubPackage *package, int position);
// The list position of the first page whose file name (last path component) or whole path equals
// that of `pathUtf8`; -1 when none.
int EpubPackageFindPage(const EpubPackage *package, const char *pathUtf8);
// The cover's full path (manifest item "cover" over the guide's "cover" reference); empty when none.
QString EpubPackageCoverPath(const EpubPackage *package);
// Title and author as UTF-8, empty when none (a title of "unknown" counts as none).
QByteArray EpubPackageTitle(const EpubPackage *package);
QByteArray EpubPackageAuthor(const EpubPackage *package);
const std::vector<EpubTocEntry> &EpubPackageToc(const EpubPackage *package);
// Spine number of list position `position`, and list position of spine number `spine`; -1 when none.
int EpubPackagePageToDB(const EpubPackage *package, int position);
int EpubPackagePageToMem(const EpubPackage *package, int spine);
// The web page a book made by this application came from; null when it names none.
QString EpubPackageSourceUrl(const EpubPackage *package);
