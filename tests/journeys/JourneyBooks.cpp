/*
 * Turns one JourneyBookSpec into the bytes of a book, as a PDF built object by object or as an
 * EPUB. The PDF reserves numbers for the page tree and pages first, since they refer to each
 * other, and fills them in once their content is known. The EPUB is written to a temporary folder
 * and read back.
 */
#include "journeys/JourneyBooks.h"

#include "support/PdfBuilder.h"
#include "support/TestEpub.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace vltest {

namespace {

// A PDF literal string: backslash and parentheses escaped; the text stays ASCII.
std::string literal(const QString &text)
{
    std::string out = "(";
    for (const char c : text.toLatin1().toStdString()) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// Gives the three operands between 0 and 1 without the operator, which the caller appends; a red
// of 200 comes out as 0.784314.
std::string colour(const QColor &c)
{
    return std::to_string(c.redF()) + " " + std::to_string(c.greenF()) + " " + std::to_string(c.blueF());
}

} // namespace

QByteArray journeyBook(const JourneyBookSpec &spec)
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const std::string resources = "/Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >>";
    const int h = kJourneyPageHeight;
    // Page numbers first: a link names the page it leads to.
    std::vector<int> pages;
    for (int p = 1; p <= spec.pages; ++p)
        pages.push_back(pdf.reserve());
    std::string kids;
    for (int p = 1; p <= spec.pages; ++p) {
        std::string content;
        std::string annots;
        if (p == 1) {
            content = colour(spec.cover) + " rg 40 40 520 720 re f\n1 1 1 rg BT /F1 40 Tf 70 600 Td "
                + literal(spec.title) + " Tj ET";
        } else {
            // PDF measures y upwards from the bottom edge, so distances from the top are
            // subtracted from h: the number's baseline is at 710, the first line's at 640. TL sets
            // the distance each T* moves down.
            content = "0 0 0 rg BT /F1 64 Tf 60 " + std::to_string(h - 90) + " Td "
                + literal(QString::number(p)) + " Tj ET\nBT /F1 28 Tf 60 "
                + std::to_string(h - kJourneyFirstLineTop) + " Td " + std::to_string(kJourneyLineGap)
                + " TL\n";
            for (const QString &line : spec.lines)
                content += literal(line.contains("%1") ? line.arg(p) : line) + " Tj T*\n";
            content += "ET";
            if (spec.linkTo >= 1 && spec.linkTo <= spec.pages) {
                // linkLine counts from 0: the default 2 gives a baseline of 800 - 160 - 96 = 544
                // and a link from 534 to 574. Being 40 points high, it fits within the 48-point
                // line gap.
                const int baseline = h - kJourneyFirstLineTop - spec.linkLine * kJourneyLineGap;
                annots = " /Annots [<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [55 "
                    + std::to_string(baseline - 10) + " 560 " + std::to_string(baseline + 30) + "] /Dest ["
                    + PdfBuilder::ref(pages[spec.linkTo - 1]) + " /XYZ null null null] >>]";
            }
        }
        const int contents = pdf.add(PdfBuilder::stream("", content));
        pdf.set(pages[p - 1],
            "<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 "
                + std::to_string(kJourneyPageWidth) + " " + std::to_string(h) + "] " + resources
                + " /Contents " + PdfBuilder::ref(contents) + annots + " >>");
        kids += PdfBuilder::ref(pages[p - 1]) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(spec.pages) + " >>");
    const int info = pdf.add("<< /Title " + literal(spec.title) + " >>");
    const int catalog = pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>");
    return QByteArray::fromStdString(pdf.build(catalog, "/Info " + PdfBuilder::ref(info)));
}

QByteArray journeyEpub(const JourneyBookSpec &spec, const QString &author)
{
    EpubBookSpec epub;
    epub.title = spec.title;
    epub.author = author;
    epub.cover = spec.cover;
    epub.chapters.clear();
    // Page 1 is the cover, so 12 pages give 11 chapters. linkTo and linkLine are not read here.
    for (int p = 2; p <= spec.pages; ++p) {
        QStringList lines;
        for (const QString &line : spec.lines)
            lines << (line.contains("%1") ? line.arg(p) : line);
        epub.chapters << lines.join(QLatin1Char(' '));
    }
    // The folder goes away with dir on return, so the archive is read into memory first. An empty
    // array means that the folder could not be made or the file not opened.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    writeEpubZip(path, epubBookFiles(epub));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace vltest
