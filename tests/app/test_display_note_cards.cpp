// Note cards end to end under a real X server: a PDF whose first page links to its second, and a
// note on the first page with a title, a text comment, a picture and a recording. With the note
// line open the note's card shows its tinted title band, the text, the picture and the speaker
// beside the page, and the link's card the top of the page it links to; a click on the card's text
// opens the card editor. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"
#include "support/WavBytes.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kOpen = QStringLiteral("browseHistoryChanged");
constexpr int kHostW = 1200;
constexpr int kColumnLeft = kHostW - 300; // with the note line column open
const QColor kPicture(40, 160, 60);

// Two 600 x 800 pages: the first with a line of text and a link to the second; the second black
// over its top 300 points.
std::string linkedPages()
{
    vltest::PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int second = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    const int text
        = pdf.add(vltest::PdfBuilder::stream("", "BT /F1 28 Tf 60 700 Td (The orchard in spring) Tj ET"));
    const int dark = pdf.add(vltest::PdfBuilder::stream("", "0 0 0 rg 0 500 600 300 re f"));
    const std::string link = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [60 600 300 630] /Dest ["
        + vltest::PdfBuilder::ref(second) + " /XYZ 0 800 0] >>";
    const int first = pdf.add("<< /Type /Page /Parent " + vltest::PdfBuilder::ref(tree)
        + " /MediaBox [0 0 600 800] /Resources << /Font << /F1 " + vltest::PdfBuilder::ref(font)
        + " >> >> /Contents " + vltest::PdfBuilder::ref(text) + " /Annots [" + link + "] >>");
    pdf.set(second,
        "<< /Type /Page /Parent " + vltest::PdfBuilder::ref(tree) + " /MediaBox [0 0 600 800] /Contents "
            + vltest::PdfBuilder::ref(dark) + " >>");
    pdf.set(tree,
        "<< /Type /Pages /Kids [" + vltest::PdfBuilder::ref(first) + " " + vltest::PdfBuilder::ref(second)
            + "] /Count 2 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + vltest::PdfBuilder::ref(tree) + " >>"));
}

QByteArray png(const QColor &colour)
{
    return vltest::solidPng(QSize(200, 100), colour);
}

int pixelsNear(const QImage &shot, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect a = area & shot.rect();
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                    + qAbs(c.blue() - colour.blue())
                < 40;
        }
    return n;
}

} // namespace

TEST(DisplayNoteCards, ANotesCardShowsItsTextPictureAndSpeakerAndALinksCardItsTargetPage)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/Card Book.pdf";
    ASSERT_TRUE(app.writeFile(bookPath, QByteArray::fromStdString(linkedPages())));
    const QString md5
        = vltest::seedBookInNotebook(app, bookPath, QStringLiteral("E2E-CARDS"), QStringLiteral("Cards"), 1);
    const QByteArray picture = png(kPicture), voice = vltest::wavBytes(3000);
    vltest::withProfileStore(app, [&](CvModelTool &tool) {
        tool.setMedia(picture, DataMD5Hex(picture));
        tool.setMedia(voice, DataMD5Hex(voice));
        auto note = tool.managedObjectContext()->insertNewObject(entity::kBookNote);
        note->setValue(QStringLiteral("noteid"), QStringLiteral("n1"));
        note->setValue(QStringLiteral("topicid"), QStringLiteral("E2E-CARDS"));
        note->setValue(QStringLiteral("bookmd5"), md5.left(32));
        note->setValue(QStringLiteral("notetitle"), QStringLiteral("Quince notes"));
        note->setValue(QStringLiteral("highlight_style"), QStringLiteral("tarnel-annotation1"));
        for (const char *key : { "startpage", "endpage" })
            note->setValue(QString::fromLatin1(key), 1);
        // A point above the link, in page points with y upwards: the page is drawn to the reader's
        // width (about twice its size), so only its top 380 points or so are in view, and the note
        // line makes cards for what is in view only.
        for (const char *key : { "startpos", "endpos" })
            note->setValue(QString::fromLatin1(key), QStringLiteral("300,660"));
        note->setValue(QStringLiteral("zindex"), 0);
        note->setValue(QStringLiteral("highlight_date"), QDateTime::fromSecsSinceEpoch(1'700'000'000));
        note->setValue(QStringLiteral("notes"),
            QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "Foxes under the lamp" } },
                QVariantMap {
                    { "type", "PaintNote" }, { "paint", DataMD5Hex(picture) }, { "size", QSizeF(200, 100) } },
                QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(voice) } } });
    });

    const QString cards = app.outputPath("note-cards.png");
    const QString editor = app.outputPath("note-cards-editor.png");
    const QStringList steps { "waitfor " + kOpen + " 30000", "wait 2500", "click 1188 378",
        "waitfor SwitchNoteLine", "wait 2500", "shot " + cards, "tap Foxes under the lamp",
        "waitfor PopupEditNote", "wait 1500", "shot " + editor, "quit" };
    const auto run = app.run({}, steps.join('\n') + '\n', 120000);
    std::cout << "shots: " << cards.toStdString() << " " << editor.toStdString() << std::endl;
    ASSERT_EQ(run.exitCode, 0) << "the text's click opened the card editor (PopupEditNote): "
                               << run.stderrText.toStdString();

    const QImage shot(cards);
    ASSERT_FALSE(shot.isNull());
    const QRect column(kColumnLeft, 0, kHostW - kColumnLeft, shot.height() - 50);
    EXPECT_GT(pixelsNear(shot, column, kPicture), 2000) << "the picture beside the page";
    EXPECT_GT(vltest::tintedPixels(shot, column) - pixelsNear(shot, column, kPicture), 300)
        << "the tinted title band and the speaker";
    EXPECT_GT(vltest::darkPixels(shot, column), 1500)
        << "the text and the link card's thumbnail of the dark page top";
    EXPECT_EQ(vltest::sqliteRows(app.dataFolder(), "select notetitle from e_BookNote where noteid = 'n1'"),
        QStringList { "Quince notes" });
}
