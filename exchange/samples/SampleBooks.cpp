/*
 * Holds the text of two sample books and turns chapter lists into book files. writePdf() builds
 * the whole document in memory first, because its closing table needs the byte position of each
 * object, and then writes it in one go. writeEpub() hands the archive's entries to a ZipWriter one
 * by one and collects the manifest, the reading order and the contents list on the way. Text
 * passes through pdfString() or xmlEscaped() before it enters the markup. The functions share no
 * state, so they can be called in any order.
 */
#include "exchange/samples/SampleBooks.h"

#include "base/ZipWriter.h"

#include <QFile>

namespace samples {

// Each string is drawn as one line of the PDF, and writePdf() does not wrap. A line must therefore
// fit between x = 72 and the right edge at 612 in 13 point type.
QList<Chapter> noteTakingChapters()
{
    return {
        { QStringLiteral("Why take notes"),
            { QStringLiteral("Reading a chapter once leaves surprisingly little behind. Writing down what"),
                QStringLiteral("mattered, in your own words, makes you decide what you understood."),
                QStringLiteral("A note is a small promise to your future self: this is worth keeping."),
                QStringLiteral("Highlight a passage, then say in one line why you highlighted it.") } },
        { QStringLiteral("Short notes, clear titles"),
            { QStringLiteral("Give every note a title that states its point, not its topic."),
                QStringLiteral("\"Spacing beats cramming\" says more than \"Memory\"."),
                QStringLiteral("Keep one idea per note; link notes instead of making them long."),
                QStringLiteral("An outline of titles should read like a summary of the book.") } },
        { QStringLiteral("Review what you wrote"),
            { QStringLiteral("Turn the notes you want to remember into questions and answers."),
                QStringLiteral("Review them a day later, then a few days later, then weeks later."),
                QStringLiteral("Each time you recall an answer, the next review can wait longer."),
                QStringLiteral("A few minutes of review a day keeps a whole library within reach.") } },
    };
}

// Here each QStringLiteral is a whole paragraph, its adjacent pieces joined by the compiler. The
// EPUB reader wraps the text, so the length is free, unlike the lines of noteTakingChapters().
QList<Chapter> readLaterChapters()
{
    return {
        { QStringLiteral("Save now, read later"),
            { QStringLiteral("Good articles arrive at bad moments. Instead of reading them in a hurry, "
                             "keep them as books in your library and come back when you have time."),
                QStringLiteral("A saved article is read like any other book: highlight, take notes, "
                               "and gather them in a notebook.") } },
        { QStringLiteral("Keep what you read"),
            { QStringLiteral("Notes taken while reading stay with the passage they came from. Open "
                             "a note later and the book opens where you wrote it."),
                QStringLiteral("Arrange the notes of several articles in one mind map to see how "
                               "their ideas meet.") } },
    };
}

namespace {

// A PDF string literal: backslash, parentheses escaped; Latin-1 text.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    // Latin-1 gives one byte per character, which suits the WinAnsiEncoding of the font in
    // writePdf(); text beyond Latin-1 cannot be carried. For example, a(b) becomes (a\(b\)).
    // Without the backslashes an unbalanced parenthesis would end the string in the wrong place.
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

// Replaces <, >, & and the double quote, which is enough for element text and for attribute values
// in double quotes.
QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// An object's number is its position in `objects` plus one, while references such as "2 0 R" are
// written out by hand. Adding or moving an object therefore means changing the references, the 5
// and 6 in the page arithmetic, and the trailer.
bool writePdf(const QString &path, const QString &title, const QList<Chapter> &chapters)
{
    // Objects: 1 catalog, 2 page tree, 3 font, 4 info, then a page and its content per chapter.
    QList<QByteArray> objects;
    const int pages = int(chapters.size());
    QByteArray kids;
    // Page i is object 5 + 2i because each page is followed by its content: three chapters give "5
    // 0 R 7 0 R 9 0 R".
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages) + " >>";
    // Helvetica is one of the standard PDF fonts, so no font file has to be embedded.
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    objects << "<< /Title " + pdfString(title) + " >>";
    for (int i = 0; i < pages; ++i) {
        const Chapter &chapter = chapters.at(i);
        // PDF coordinates start at the bottom left corner and y grows upwards. Each BT resets the
        // text position, so the numbers before Td are absolute places on the page, not steps from
        // the line before.
        QByteArray content = "BT /F1 24 Tf 72 700 Td " + pdfString(chapter.title) + " Tj ET\n";
        // Lines are placed at 650, 624, 598 and so on. There is no page break: the 24th line would
        // stand at 52, and a 25th at 26, below the page number at 40.
        int y = 650;
        for (const QString &line : chapter.paragraphs) {
            content += "BT /F1 13 Tf 72 " + QByteArray::number(y) + " Td " + pdfString(line) + " Tj ET\n";
            y -= 26;
        }
        content += "BT /F1 10 Tf 290 40 Td " + pdfString(QString::number(i + 1)) + " Tj ET\n";
        // The content reference must name the object appended right after this one: for the second
        // chapter the page is object 7 and its content object 8.
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
                + QByteArray::number(6 + 2 * i) + " 0 R >>";
        // Length counts the bytes of `content` alone, without the stream keywords. `content` ends
        // with a newline, so "endstream" starts its own line.
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                + "endstream";
    }
    // The comment of four bytes above 127 marks the file as binary, so that transfer tools do not
    // treat it as text. These two lines take 15 bytes, which makes 15 the offset of object 1.
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Must be read before the object is appended, since the table needs the position of its
        // first byte.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One entry more than there are objects, because entry 0 is the head of the free list: three
    // chapters make 10 objects and 11 entries.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries have a fixed length of 20 bytes, which lets readers jump straight to one; the space
    // before the newline is part of that length. Object 1 becomes "0000000015 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // Size repeats the entry count of the table, and startxref gives the byte position of the word
    // "xref", where readers begin.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pdf) == pdf.size();
}

bool writeEpub(
    const QString &path, const QString &title, const QString &author, const QList<Chapter> &chapters)
{
    ZipWriter zip(path, 0); // stored: "mimetype" must be, the rest is small
    // The EPUB container format wants this entry first in the archive, with exactly this text and
    // no newline, so no other addData() may come before it.
    zip.addData(QStringLiteral("mimetype"), "application/epub+zip");
    // Readers find the package file through this entry. The links inside that file are relative to
    // OEBPS, hence "c1.xhtml" without a folder.
    zip.addData(QStringLiteral("META-INF/container.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles>\n</container>\n");
    // Filled in the chapter loop so that the ids and file names in the three lists match the
    // entries written; they are used after it.
    QString manifest, spine, nav;
    for (int i = 0; i < chapters.size(); ++i) {
        // The letter in front is needed because an XML id may not start with a digit: "c1", "c2".
        const QString id = QStringLiteral("c%1").arg(i + 1);
        const Chapter &chapter = chapters.at(i);
        QString body = QStringLiteral("<h1>%1</h1>\n").arg(xmlEscaped(chapter.title));
        for (const QString &paragraph : chapter.paragraphs)
            body += QStringLiteral("<p>%1</p>\n").arg(xmlEscaped(paragraph));
        // Passing both values to one arg() call replaces them in a single pass, so a "%1" or "%2"
        // within a chapter's text stays as it is.
        zip.addData(QStringLiteral("OEBPS/%1.xhtml").arg(id),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title></head>\n"
                           "<body>\n%2</body></html>\n")
                .arg(xmlEscaped(chapter.title), body)
                .toUtf8());
        manifest += QStringLiteral(
            "    <item id=\"%1\" href=\"%1.xhtml\" media-type=\"application/xhtml+xml\"/>\n")
                        .arg(id);
        spine += QStringLiteral("    <itemref idref=\"%1\"/>\n").arg(id);
        nav += QStringLiteral("      <li><a href=\"%1.xhtml\">%2</a></li>\n")
                   .arg(id, xmlEscaped(chapter.title));
    }
    zip.addData(QStringLiteral("OEBPS/nav.xhtml"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
            "<head><title>%1</title></head>\n<body><nav epub:type=\"toc\"><ol>\n%2    "
            "</ol></nav></body></html>\n")
            .arg(xmlEscaped(title), nav)
            .toUtf8());
    // The spine sets the reading order, here the chapter order. The contents page is in the
    // manifest, marked as "nav", but not in the spine, so it is not part of the reading sequence.
    // The modified date, which EPUB 3 requires, is fixed and does not change between builds.
    zip.addData(QStringLiteral("OEBPS/content.opf"),
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">\n"
            "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "    <dc:identifier id=\"id\">urn:vellorance:sample:read-later</dc:identifier>\n"
            "    <dc:title>%1</dc:title>\n    <dc:creator>%2</dc:creator>\n    "
            "<dc:language>en</dc:language>\n"
            "    <meta property=\"dcterms:modified\">2017-01-12T22:36:45Z</meta>\n  </metadata>\n"
            "  <manifest>\n    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>\n%3  </manifest>\n  <spine>\n%4  </spine>\n</package>\n")
            .arg(xmlEscaped(title), xmlEscaped(author), manifest, spine)
            .toUtf8());
    // The result of finish() alone decides whether the book counts as written.
    return zip.finish();
}

} // namespace samples
