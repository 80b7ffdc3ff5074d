// A piece of a web page dropped onto a card of the note line, end to end under a real X server:
// the page's HTML brings two data: pictures and one remote picture (at a loopback server that
// counts the requests it gets); the card's note gets one rich comment whose HTML names both
// pictures as "en-media" and whose media list holds both, each stored under the MD5 of its own
// bytes, the remote picture gone and never asked for. A page whose picture comes as a file beside
// its HTML, dropped on the empty column, gives the new page note the same kind of comment. Run with
// VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/SeedBook.h"

#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
constexpr int kHostW = 1200;
constexpr int kReaderBottom = 800 - 44;
constexpr int kReaderRight = kHostW - 324; // with the note line column open

// One page of 600 x 800 points with two lines of 28-point Times-Roman near its top.
std::string textPage()
{
    vltest::PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const int contents = pdf.add(vltest::PdfBuilder::stream(
        "", "BT /F1 28 Tf 60 700 Td 60 TL (Drop pictures onto this line) Tj T* (And nothing here) Tj ET"));
    const std::string page = vltest::PdfBuilder::ref(pdf.add("<< /Type /Page /Parent "
        + vltest::PdfBuilder::ref(tree) + " /MediaBox [0 0 600 800] /Resources << /Font << /F1 "
        + vltest::PdfBuilder::ref(font) + " >> >> /Contents " + vltest::PdfBuilder::ref(contents) + " >>"));
    pdf.set(tree, "<< /Type /Pages /Kids [" + page + "] /Count 1 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + vltest::PdfBuilder::ref(tree) + " >>"));
}

QByteArray pngOf(QRgb colour)
{
    return vltest::solidPng(QSize(8, 8), QColor::fromRgb(colour));
}

// The first band of dark text rows left of the column: the page's first line.
QRect firstLine(const QImage &shot)
{
    QRect band;
    for (int y = 0; y < kReaderBottom; ++y) {
        int left = -1, last = -1;
        for (int x = 0; x < kReaderRight; ++x)
            if (qGray(shot.pixel(x, y)) < 90) {
                left = left < 0 ? x : left;
                last = x;
            }
        if (left >= 0)
            band = band.isNull() ? QRect(left, y, last - left + 1, 1)
                                 : band.united(QRect(left, y, last - left + 1, 1));
        else if (!band.isNull() && band.height() > 6)
            return band;
        else
            band = QRect();
    }
    return band;
}

QString md5sumOf(const QString &path)
{
    QProcess md5sum;
    md5sum.start("md5sum", { path });
    EXPECT_TRUE(md5sum.waitForFinished(10000));
    return QString::fromLatin1(md5sum.readAllStandardOutput()).section(' ', 0, 0);
}

} // namespace

TEST(DisplayDrop, AWebPagePieceDroppedOnACardBecomesOneRichCommentWithItsTwoPictures)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/Drop Book.pdf";
    ASSERT_TRUE(app.writeFile(bookPath, QByteArray::fromStdString(textPage())));
    vltest::seedBookInNotebook(app, bookPath, QStringLiteral("E2E-DROP"), QStringLiteral("Drops"), 1);

    const QString remote = QStringLiteral("http://127.0.0.1:%1/remote.png").arg(server.serverPort());
    const QString html
        = QStringLiteral("<html><body><p>Two pictures <img src=\"data:image/png;base64,%1\"> and "
                         "<img alt=\"blue\" src=\"data:image/png;base64,%2\"> and a remote one "
                         "<img src=\"%3\"></p></body></html>")
              .arg(QString::fromLatin1(pngOf(qRgb(230, 20, 20)).toBase64()),
                  QString::fromLatin1(pngOf(qRgb(20, 20, 230)).toBase64()), remote);
    const QString htmlFile = app.home() + "/drop.html";
    const QString urlFile = app.home() + "/drop.url";
    ASSERT_TRUE(app.writeFile(htmlFile, html.toUtf8()));
    ASSERT_TRUE(app.writeFile(urlFile, QByteArray("https://example.org/pictures.html")));

    const QStringList start { "waitfor " + kOpen + " 30000", "wait 2500", "click 1188 378",
        "waitfor SwitchNoteLine", "wait 1000" };
    const QString plain = app.outputPath("drop-plain.png");
    auto first = app.run({}, (QStringList(start) << "shot " + plain << "quit").join('\n') + '\n', 90000);
    ASSERT_EQ(first.exitCode, 0) << first.stderrText.toStdString();
    const QRect line = firstLine(QImage(plain));
    ASSERT_FALSE(line.isNull());

    // The sweep makes the line a note whose card stands beside it; the click beside the note's
    // menu closes it; the drop lands on the card.
    const QString card = app.outputPath("drop-card.png");
    const QString dropped = app.outputPath("drop-dropped.png");
    const int y = line.center().y();
    // The column opens again as the first run left it.
    const QStringList steps = QStringList { "waitfor " + kOpen + " 30000", "wait 3500" }
        << "tool 1" << QStringLiteral("drag %1 %2 %3 %2").arg(line.left() + 2).arg(y).arg(line.right() - 2)
        << "wait 500"
        << "waitfor ReloadDigestNotes"
        << "wait 1500"
        << "click 300 650"
        << "wait 800"
        << "shot " + card
        << QStringLiteral("dropdata %1 %2 text/html %3 text/x-moz-url-priv %4")
               .arg(kReaderRight + 120)
               .arg(y + 38) // the card hangs below its anchor
               .arg(htmlFile, urlFile)
        << "waitfor DragToNote"
        << "wait 1500"
        << "shot " + dropped << "quit";
    const auto second = app.run({}, steps.join('\n') + '\n', 90000);
    std::cout << "drop shots: " << plain.toStdString() << " " << card.toStdString() << " "
              << dropped.toStdString() << std::endl;
    ASSERT_FALSE(second.timedOut);
    ASSERT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
    EXPECT_FALSE(server.waitForNewConnection(200))
        << "nothing asked the loopback server for the remote picture";

    AppStoreServices services(app.dataFolder());
    AppStoreServices::setCurrent(&services);
    CvModelTool &tool = *CvModelTool::sharedInstance();
    QVariantList rich;
    for (const auto &note : tool.getTopicNotes(QStringLiteral("E2E-DROP")))
        for (const QVariant &item : note->notes())
            if (item.toMap().value("type") == CvBookNote::kHtmlNote)
                rich << item;
    ASSERT_EQ(rich.size(), 1) << "one rich comment";
    const QVariantMap comment = rich.first().toMap();
    const QString stored = comment.value("html").toString();
    EXPECT_EQ(stored.count("<en-media"), 2) << stored.toStdString();
    EXPECT_FALSE(stored.contains("127.0.0.1")) << "the remote picture is gone";
    EXPECT_FALSE(stored.contains("<img"));
    const QVariantList medialst = comment.value("medialst").toList();
    ASSERT_EQ(medialst.size(), 2);
    int n = 0;
    for (const QVariant &entry : medialst) {
        const QString hash = entry.toMap().value("hash").toString();
        EXPECT_TRUE(stored.contains(hash));
        const QString mediaFile = app.home() + QStringLiteral("/media%1.png").arg(++n);
        ASSERT_TRUE(app.writeFile(mediaFile, tool.getMediaFromHash(hash)));
        EXPECT_EQ(md5sumOf(mediaFile), hash) << "stored under the MD5 of its bytes";
    }
    AppStoreServices::setCurrent(nullptr);
}

// The same page's HTML with its picture as a file of the drop beside it, dropped on an empty part
// of the column: a page note there gets the rich comment, the picture stored and named in it.
TEST(DisplayDrop, APictureFileBesideThePagesHtmlBecomesItsPictureOnANewPageNote)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/Drop Book.pdf";
    ASSERT_TRUE(app.writeFile(bookPath, QByteArray::fromStdString(textPage())));
    vltest::seedBookInNotebook(app, bookPath, QStringLiteral("E2E-DROPFILE"), QStringLiteral("Drops"), 1);

    const QByteArray green = pngOf(qRgb(20, 200, 20));
    const QString pictureFile = app.home() + "/green leaf.png";
    ASSERT_TRUE(app.writeFile(pictureFile, green));
    const QString htmlFile = app.home() + "/drop.html";
    const QString urlFile = app.home() + "/drop.url";
    const QString listFile = app.home() + "/drop.uris";
    ASSERT_TRUE(app.writeFile(htmlFile,
        QByteArray(
            "<html><body><p>A leaf <img alt=\"leaf\" src=\"images/green%20leaf.png\"></p></body></html>")));
    ASSERT_TRUE(app.writeFile(urlFile, QByteArray("https://example.org/leaves.html")));
    ASSERT_TRUE(app.writeFile(listFile, QUrl::fromLocalFile(pictureFile).toEncoded() + "\r\n"));

    const QString dropped = app.outputPath("dropfile-dropped.png");
    const QStringList steps { "waitfor " + kOpen + " 30000", "wait 2500", "click 1188 378",
        "waitfor SwitchNoteLine", "wait 1000",
        QStringLiteral("dropdata %1 500 text/html %2 text/x-moz-url-priv %3 text/uri-list %4")
            .arg(kReaderRight + 150)
            .arg(htmlFile, urlFile, listFile),
        "waitfor DragToNote", "wait 1500", "shot " + dropped, "quit" };
    const auto run = app.run({}, steps.join('\n') + '\n', 90000);
    std::cout << "drop shot: " << dropped.toStdString() << std::endl;
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

    AppStoreServices services(app.dataFolder());
    AppStoreServices::setCurrent(&services);
    CvModelTool &tool = *CvModelTool::sharedInstance();
    QVariantList rich;
    int pictures = 0;
    for (const auto &note : tool.getTopicNotes(QStringLiteral("E2E-DROPFILE")))
        for (const QVariant &item : note->notes()) {
            const QString type = item.toMap().value("type").toString();
            if (type == CvBookNote::kHtmlNote)
                rich << item;
            pictures += type == CvBookNote::kPaintNote;
        }
    EXPECT_EQ(pictures, 0) << "the file is the page's picture, not a picture comment of its own";
    ASSERT_EQ(rich.size(), 1) << "one rich comment";
    const QVariantMap comment = rich.first().toMap();
    const QString stored = comment.value("html").toString();
    EXPECT_EQ(stored.count("<en-media"), 1) << stored.toStdString();
    EXPECT_FALSE(stored.contains("<img"));
    const QVariantList medialst = comment.value("medialst").toList();
    ASSERT_EQ(medialst.size(), 1);
    const QString hash = medialst.first().toMap().value("hash").toString();
    EXPECT_TRUE(stored.contains(hash));
    const QString mediaFile = app.home() + QStringLiteral("/media.png");
    ASSERT_TRUE(app.writeFile(mediaFile, tool.getMediaFromHash(hash)));
    EXPECT_EQ(md5sumOf(mediaFile), hash) << "stored under the MD5 of its bytes";
    EXPECT_EQ(QImage(mediaFile).pixel(0, 0), qRgb(20, 200, 20));
    AppStoreServices::setCurrent(nullptr);
}
