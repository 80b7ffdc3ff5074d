/*
 * Builds one-page PDFs, has outside tools encrypt or draw them, and boils the comparison of two
 * pictures down to a number or a yes or no. File paths link the steps: the writers return one, and
 * encryptedCopy and mutoolDraw take one. When a tool fails, the caller gets an empty path or a
 * null image, and the two difference measures turn a null image into their worst value, not a
 * match.
 */
#include "reader/PageFixtures.h"

#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QColor>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace vltest {

namespace {

// False covers a program that could not start, one still running after 60 seconds, a crash and a
// nonzero exit code.
bool runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QString tempPath(const std::string &name)
{
    // Made on the first call and kept for the process, so a second file of the same name replaces
    // the first.
    static const std::string dir = makeTempDir("reader");
    return QString::fromStdString(dir + "/" + name);
}

} // namespace

QString writePage(const std::string &name, const std::string &content, const std::string &mediaBox,
    const std::string &pageExtra)
{
    PdfBuilder pdf;
    // The page must name its parent before the tree can list the page, so the tree's number is
    // reserved here and its content set afterwards.
    const int pages = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const int contents = pdf.add(PdfBuilder::stream("", content));
    const std::string box = mediaBox.empty() ? std::string() : " /MediaBox " + mediaBox;
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(pages) + box + " " + pageExtra
        + " /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
        + PdfBuilder::ref(contents) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    const QString path = tempPath(name);
    pdf.write(path.toStdString(), pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>"));
    return path;
}

QString writeTextPage(const std::string &name, int w, int h, int rotate)
{
    // With h = 800 the bar is 266 high and the baselines run from 740 down to 614. The bar ends at
    // x 60 and the text starts at 72, so they never touch.
    std::string content = "0 0 0 rg 20 20 40 " + std::to_string(h / 3) + " re f\nBT /F1 14 Tf 72 "
        + std::to_string(h - 60) + " Td 18 TL\n";
    for (int line = 1; line <= 8; ++line)
        content += "(Line " + std::to_string(line) + ": a quick brown fox, 0123456789.) Tj T*\n";
    content += "ET";
    return writePage(name, content, "[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]",
        "/Rotate " + std::to_string(rotate));
}

QString encryptedCopy(const QString &plain, const std::string &name)
{
    const QString out = tempPath(name);
    // qpdf also exits nonzero when it merely warns, so a warning counts as failure.
    if (!runTool("qpdf", { "--encrypt", "user", "owner", "256", "--", plain, out }))
        return {};
    return out;
}

QImage mutoolDraw(const QString &path, int page, double dpi)
{
    // Gives each drawing its own file, so drawing a page again leaves the earlier output alone.
    static int counter = 0;
    const QString out = tempPath("mutool" + std::to_string(++counter) + ".ppm");
    if (!runTool(
            "mutool", { "draw", "-q", "-r", QString::number(dpi), "-o", out, path, QString::number(page) }))
        return {};
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

double differingShare(const QImage &a, const QImage &b, int threshold)
{
    // Two null images have equal sizes; without the second test the division below would be 0 by
    // 0.
    if (a.size() != b.size() || a.isNull())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // The largest channel difference decides and alpha is ignored: reds 250 and 180 with
            // equal green and blue give 70, which counts at threshold 64.
            const int d = std::max({ std::abs(qRed(p[col]) - qRed(q[col])),
                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col])) });
            differing += d > threshold;
        }
    }
    return double(differing) / (qint64(x.width()) * x.height());
}

double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Black against white sums to 765 a pixel, hence 255, the same as the value for unequal sizes.
    return sum / (3.0 * x.width() * x.height());
}

bool allNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    // QRect's bottom and right are the last row and column inside it, hence <=. An empty area
    // passes without a look at the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > tolerance
                || std::abs(c.green() - colour.green()) > tolerance
                || std::abs(c.blue() - colour.blue()) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace vltest
