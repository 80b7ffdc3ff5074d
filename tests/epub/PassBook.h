/*
 * Builds the whole book in memory as a list of entries, a name and its bytes, which a caller then
 * lays out as a folder or packs for the checker. Both forms come from such a list, so the unpacked
 * book and the archive can hold the same files. Manifest, spine and navigation are collected in
 * one pass over the chapters and pasted into the package and navigation documents afterwards,
 * which keeps their ids and hrefs in step. Nothing is kept between calls, and equal chapters give
 * equal bytes, since even the book's identifier is a constant.
 */
#pragma once
// A small EPUB 2 book for the passes over a whole book (page counting, search and skim): a cover
// page read last (non-linear), and chapters of plain paragraphs whose file names may need percent
// escapes in their hrefs. Written unpacked for the document and as an archive for epubcheck.
#include "support/OutsideTools.h"
#include "support/TestZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <vector>

namespace passbook {

// Input of files(): the place in the vector gives a chapter its number, its ids and its reading
// order, so the file name need not carry any of them.
struct Chapter
{
    // Raw and not percent-escaped: the entry name and the path on disk use it as it stands, while
    // the links to it pass through href().
    QString file; // as it lies in "OEBPS"
    QString text; // the paragraphs' words
    // How often `text` is repeated, which sets the chapter's length; 0 leaves the body without
    // paragraphs.
    int paragraphs = 1;
    // False marks the spine entry as non-linear; the chapter keeps its manifest item and its
    // navigation point.
    bool linear = true;
};

inline QByteArray chapterHtml(const Chapter &c, int n)
{
    QByteArray body;
    for (int i = 0; i < c.paragraphs; ++i)
        body += "<p>" + c.text.toHtmlEscaped().toUtf8() + "</p>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
           "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Part "
        + QByteArray::number(n) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

// Encodes the name's UTF-8 bytes, so "a b.xhtml" becomes "a%20b.xhtml".
inline QByteArray href(const QString &file)
{
    // The slash is kept out of the encoding so that a chapter in a subfolder keeps its path.
    return QUrl::toPercentEncoding(file, "/-._");
}

// The files of the book: "OEBPS/cover.xhtml" first in the spine (non-linear), then `chapters`.
inline std::vector<vltest::ZipEntry> files(const std::vector<Chapter> &chapters)
{
    std::vector<vltest::ZipEntry> out;
    // A reader finds the package document through full-path, so it has to equal the entry name
    // given to content.opf below.
    out.push_back({ "META-INF/container.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n" });
    QByteArray manifest
        = "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
          "    <item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    // The cover gets a spine entry but no navigation point, so the first chapter is also the first
    // point of the navigation.
    QByteArray spine = "    <itemref idref=\"cover\" linear=\"no\"/>\n";
    QByteArray nav;
    int order = 0;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const Chapter &c = chapters[i];
        // Chapter 0 of the vector becomes "1", hence c1 in the manifest and spine and n1 in the
        // navigation. The letter is needed because an XML id may not begin with a digit.
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        manifest += "    <item id=\"c" + n + "\" href=\"" + href(c.file)
            + "\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "    <itemref idref=\"c" + n + "\"" + (c.linear ? "" : " linear=\"no\"") + "/>\n";
        nav += "    <navPoint id=\"n" + n + "\" playOrder=\"" + QByteArray::number(++order)
            + "\"><navLabel><text>Part " + n + "</text></navLabel><content src=\"" + href(c.file)
            + "\"/></navPoint>\n";
        out.push_back({ "OEBPS/" + c.file.toUtf8(), chapterHtml(c, int(i + 1)) });
    }
    // Used in both the package and the navigation document, whose identifiers have to agree.
    const QByteArray uid = "urn:uuid:5d7c1a0e-2b1e-4c7e-9a55-3c1f0e6d9b21";
    out.push_back({ "OEBPS/content.opf",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"bookid\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "    <dc:title>A Counted Book</dc:title>\n    <dc:creator opf:role=\"aut\">Ann Writer</dc:creator>\n"
        "    <dc:language>en</dc:language>\n    <dc:identifier id=\"bookid\">"
            + uid
            + "</dc:identifier>\n    <meta name=\"cover\" content=\"cover\"/>\n  </metadata>\n  <manifest>\n"
            + manifest + "  </manifest>\n  <spine toc=\"ncx\">\n" + spine
            + "  </spine>\n  <guide><reference type=\"cover\" title=\"Cover\" "
              "href=\"cover.xhtml\"/></guide>\n"
              "</package>\n" });
    out.push_back({ "OEBPS/toc.ncx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
        "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "  <head><meta name=\"dtb:uid\" content=\""
            + uid
            + "\"/><meta name=\"dtb:depth\" content=\"1\"/><meta name=\"dtb:totalPageCount\" content=\"0\"/>"
              "<meta name=\"dtb:maxPageNumber\" content=\"0\"/></head>\n"
              "  <docTitle><text>A Counted Book</text></docTitle>\n  <navMap>\n"
            + nav + "  </navMap>\n</ncx>\n" });
    out.push_back({ "OEBPS/cover.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Cover</title></head>\n"
        "<body><h1>A Counted Book</h1></body></html>\n" });
    return out;
}

// Stops with false at the first file that cannot be opened or fully written; files written before
// it stay on disk.
inline bool writeFolder(const QString &folder, const std::vector<vltest::ZipEntry> &entries)
{
    for (const vltest::ZipEntry &f : entries) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(f.name);
        // Names such as "META-INF/container.xml" carry a folder, and QFile does not create missing
        // folders when it opens a file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.data) != f.data.size())
            return false;
    }
    return true;
}

// epubcheck's verdict on the book packed as an archive at `epub`.
inline vltest::ToolRun epubcheck(const QString &epub, const std::vector<vltest::ZipEntry> &entries)
{
    vltest::writeEpubZip(epub, entries);
    return vltest::runOutsideTool(QStringLiteral("java"),
        { QStringLiteral("-jar"), QStringLiteral("/usr/share/java/epubcheck.jar"), epub });
}

} // namespace passbook
