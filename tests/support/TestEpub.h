/*
 * Makes a book as a list of names and bytes in memory, which can then be packed or written out.
 * One pass over the chapters grows the manifest, the reading order and the navigation list along
 * with the chapter files, so the ids and file names in them agree. The package document and the
 * NCX are put together only after that pass, because they embed the finished lists.
 */
#pragma once
// The files of small EPUB 2 books for tests: a container, a package document and an NCX in
// "OEBPS", a cover page filled with one colour and chapters of plain paragraphs. The files go into
// an archive (writeEpubZip, "mimetype" first) or straight into an unpacked book folder.
#include "support/TestZip.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <vector>

namespace vltest {

// The defaults alone make a complete two-chapter book, so a test sets only the fields it checks.
// Each string in chapters becomes one chapter with a single paragraph, and its place in the list
// gives the chapter's number.
struct EpubBookSpec
{
    QString title = QStringLiteral("A Small Book");
    QString author = QStringLiteral("Ann Writer");
    QColor cover = QColor(40, 120, 200); // the cover page's background
    QStringList chapters = { QStringLiteral("The first chapter begins here."),
        QStringLiteral("The second chapter follows it.") };
};

// Turns markup characters into entities, so a title such as A & B goes in as A &amp; B and the XML
// stays well formed. The bytes are UTF-8, as the files' XML declarations state.
inline QByteArray escapedXml(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The result has no mimetype entry. The container file comes first and names OEBPS/content.opf,
// from which a reader finds everything else.
inline std::vector<ZipEntry> epubBookFiles(const EpubBookSpec &spec)
{
    const QByteArray title = escapedXml(spec.title);
    const QByteArray author = escapedXml(spec.author);
    std::vector<ZipEntry> files;
    files.push_back({ "META-INF/container.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles>\n</container>\n" });
    QByteArray manifest
        = "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
          "    <item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    // The cover opens the reading order but gets no entry in the navigation list.
    QByteArray spine = "    <itemref idref=\"cover\"/>\n";
    QByteArray navPoints;
    for (int i = 0; i < spec.chapters.size(); ++i) {
        // Numbers count from 1: the chapter at index 0 has item c1, file chapter1.xhtml,
        // navigation point n1, heading h1 and paragraph p1. Changing one of these patterns means
        // changing the places that refer to it.
        const QByteArray n = QByteArray::number(i + 1);
        manifest += "    <item id=\"c" + n + "\" href=\"chapter" + n
            + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "    <itemref idref=\"c" + n + "\"/>\n";
        navPoints += "    <navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>Chapter " + n
            + "</text></navLabel><content src=\"chapter" + n + ".xhtml\"/></navPoint>\n";
        // The heading is built from the number, so only the paragraph carries text from the spec.
        files.push_back({ "OEBPS/chapter" + n + ".xhtml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
            "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter "
                + n + "</title></head>\n<body><h1 id=\"h" + n + "\">Chapter " + n + "</h1><p id=\"p" + n
                + "\">" + escapedXml(spec.chapters.at(i)) + "</p></body></html>\n" });
    }
    // The spine's toc attribute must name the manifest id of the NCX. The identifier is fixed, so
    // books made from different specs share it.
    files.push_back({ "OEBPS/content.opf",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"bookid\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "    <dc:title>"
            + title + "</dc:title>\n    <dc:creator opf:role=\"aut\">" + author
            + "</dc:creator>\n    <dc:language>en</dc:language>\n"
              "    <dc:identifier "
              "id=\"bookid\">urn:uuid:0b0e6a52-7f4e-4f55-9d0c-2b1f3f7c2d11</dc:identifier>\n"
              "    <meta name=\"cover\" content=\"cover\"/>\n  </metadata>\n  <manifest>\n"
            + manifest + "  </manifest>\n  <spine toc=\"ncx\">\n" + spine
            + "  </spine>\n  <guide><reference type=\"cover\" title=\"Cover\" "
              "href=\"cover.xhtml\"/></guide>\n"
              "</package>\n" });
    // The dtb:uid value repeats the package's identifier; the two have to stay equal when either
    // is edited.
    files.push_back({ "OEBPS/toc.ncx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
        "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "  <head><meta name=\"dtb:uid\" content=\"urn:uuid:0b0e6a52-7f4e-4f55-9d0c-2b1f3f7c2d11\"/>"
        "<meta name=\"dtb:depth\" content=\"1\"/><meta name=\"dtb:totalPageCount\" content=\"0\"/>"
        "<meta name=\"dtb:maxPageNumber\" content=\"0\"/></head>\n"
        "  <docTitle><text>"
            + title + "</text></docTitle>\n  <docAuthor><text>" + author + "</text></docAuthor>\n  <navMap>\n"
            + navPoints + "  </navMap>\n</ncx>\n" });
    // QColor::name() gives #rrggbb, which CSS reads as it is: the default cover colour becomes
    // #2878c8. Any alpha in the colour is dropped. The full height on html and body lets the
    // colour fill the page even though the title is short.
    files.push_back({ "OEBPS/cover.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Cover</title>\n"
        "<style type=\"text/css\">html, body { margin: 0; height: 100%; background: "
            + spec.cover.name().toLatin1() + "; }</style></head>\n<body><div id=\"cover\"><h1>" + title
            + "</h1></div></body></html>\n" });
    return files;
}

// Writes `files` under `folder` as an unpacked book would lie there.
inline bool writeBookFolder(const QString &folder, const std::vector<ZipEntry> &files)
{
    // Stops at the first failure and leaves the files already written in place. An empty list
    // succeeds without creating the folder.
    for (const ZipEntry &f : files) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(f.name);
        // Entry names contain subfolders such as META-INF, and opening a file for writing does not
        // create them. mkpath() also succeeds when the folder is already there.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile out(path);
        // Truncating keeps the tail of a longer old file from surviving, and a short write counts
        // as a failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.data) != f.data.size())
            return false;
    }
    return true;
}

} // namespace vltest
