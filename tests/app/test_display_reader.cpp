// The reader end to end under a real X server: a fresh profile whose library holds one PDF with a
// stored page, zoom and crop reopens that book at launch in the reader pane; a script moves the
// slider, scrolls, zooms, switches the layout and zooms again, and its shots show the page in both
// layouts. After quitting and starting again the page, zoom and crop the first run left are back
// (read with sqlite3 and through the store). Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are
// printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"

#include "base/BookIdentity.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

using vltest::darkPixels;
using vltest::scriptOf;
using vltest::sqliteRows;
using vltest::tintedPixels;

const QString kFile = QStringLiteral("Reader Book.pdf");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
const QRectF kCrop(0.05, 0.05, 0.9, 0.9);
constexpr int kPages = 5;
constexpr int kStoredPage = 3;
constexpr double kStoredZoom = 1.5;

// The host view is 1200 x 800; the reader pane's tool bar (44 high) runs along its lower edge,
// its page slider across the whole width straddling the bar's top edge, with a 28-point thumb.
constexpr int kBarY = 800 - 44;
int thumbCentreX(int page)
{
    return (1200 - 28) * (page - 1) / (kPages - 1) + 14;
}

// "currpage|fontScale" of the book's settings row, as sqlite3 prints it.
QString storedPosition(const QString &dataFolder, const QString &md5real)
{
    QProcess sqlite;
    // The identity is the test's own 64 hex characters, never outside input.
    sqlite.start("sqlite3",
        { dataFolder + "/Vellorances.sqlite",
            "SELECT currpage, fontScale FROM e_BookConfig WHERE md5long = '" + md5real + "'" });
    EXPECT_TRUE(sqlite.waitForFinished(20000));
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(DisplayReader, ABookReopensInTheReaderPaneAtItsPageZoomAndCrop)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/" + kFile;
    ASSERT_TRUE(app.writeFile(
        bookPath, QByteArray::fromStdString(vltest::PdfBuilder::simpleDocument(kPages, 800, 480))));
    // The library names a file by its content identity: the record carries it as the scan makes it.
    const QString md5real = BookFileMD5(bookPath);
    ASSERT_EQ(md5real.size(), 64);
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_lastbookmd5", md5real } })));
    vltest::withProfileStore(app, [&](CvModelTool &tool) {
        auto book = store::recordCast<CvBook>(tool.managedObjectContext()->insertNewObject(entity::kBook));
        ASSERT_TRUE(book);
        book->setMd5(md5real.left(32));
        book->setMd5long(md5real);
        book->setFile(kFile);
        book->setString(attr::kPath, QStringLiteral(""));
        book->setBookurl(bookPath);
        auto config = tool.getBookConfigFromMd5(md5real);
        ASSERT_TRUE(config);
        config->setValue(attr::kCurrpage, kStoredPage);
        config->setValue(attr::kFontScale, kStoredZoom);
        auto setting = tool.getSetting();
        // The vertical layout; the crop under the book's identity.
        setting->setUistatus({ { "bookviewmode", 1 }, { "cropmaps", QVariantMap { { md5real, kCrop } } } });
    });

    const QString opened = app.outputPath("reader-opened.png");
    const QString moved = app.outputPath("reader-moved.png");
    const QString paged = app.outputPath("reader-paged.png");
    const QString zoomed = app.outputPath("reader-paged-zoomed.png");
    // The slider's thumb goes from the stored page to the last (the drag starts where the thumb of
    // a reader opened at the stored page stands), the wheel scrolls, Ctrl with the wheel zooms the
    // column a step in, the layout button switches from the vertical layout to pages side by side,
    // and Ctrl with the wheel zooms the page a step in.
    const QString script = QStringList { "waitfor " + kOpen + " 30000", "wait 2500", "shot " + opened,
        QStringLiteral("drag %1 %2 1199 %2").arg(thumbCentreX(kStoredPage)).arg(kBarY), "wait 800",
        "wheel 600 400 -360", "wait 1500", "shot " + moved, "wheel 600 400 120 Ctrl", "wait 800",
        "tap Layout", "wait 1500", "shot " + paged, "wheel 600 400 120 Ctrl", "wait 1500", "shot " + zoomed,
        "quit" }
                               .join('\n')
        + '\n';
    const auto first = app.run({}, script, 90000);
    ASSERT_FALSE(first.timedOut);
    ASSERT_EQ(first.exitCode, 0) << first.stderrText.toStdString();
    std::cout << "reader shots: " << opened.toStdString() << " " << moved.toStdString() << " "
              << paged.toStdString() << " " << zoomed.toStdString() << std::endl;
    const QImage shot(opened);
    ASSERT_FALSE(shot.isNull());
    // The page fills the reader's height; its lower-left quarter is black.
    const QRect readerArea(0, 0, 1200, 756);
    EXPECT_GT(darkPixels(shot, readerArea), 20000) << "the page's black square shows";
    EXPECT_GT(darkPixels(QImage(moved), readerArea), 2000) << "a page shows after the moves";
    EXPECT_GT(darkPixels(QImage(paged), readerArea), 20000) << "the page shows after the layout switch";
    EXPECT_GT(darkPixels(QImage(zoomed), readerArea), 20000) << "and after zooming it";

    const QString afterFirst = storedPosition(app.dataFolder(), md5real);
    const QStringList values = afterFirst.split('|');
    ASSERT_EQ(values.size(), 2) << afterFirst.toStdString();
    EXPECT_EQ(values[0].toInt(), kPages)
        << "opened at the stored page, the slider went to the last, kept by the layout switch and the zoom";
    // Each Ctrl-wheel step zooms in by 1 / 0.7, in either layout; the switch keeps the zoom.
    EXPECT_NEAR(values[1].toDouble(), kStoredZoom / 0.7 / 0.7, 1e-3) << "both zoom steps are stored";
    vltest::withProfileStore(app, [](CvModelTool &tool) {
        EXPECT_EQ(tool.getUiStatus().value_or(QVariantMap()).value("bookviewmode").toInt(), 0)
            << "the layout switched from vertical to pages side by side";
    });

    // Closed and started again: the same page, zoom and crop.
    const auto second = app.run({}, "waitfor " + kOpen + " 30000\nwait 1500\nquit\n", 60000);
    ASSERT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
    EXPECT_EQ(storedPosition(app.dataFolder(), md5real), afterFirst)
        << "opened at the page and zoom of the last run, which it keeps";
    vltest::withProfileStore(app, [&](CvModelTool &tool) {
        EXPECT_EQ(tool.getSetting()->uistatus().value("cropmaps").toMap().value(md5real).toRectF(), kCrop)
            << "the crop read back";
    });
}

namespace {

const QString kHighlightFile = QStringLiteral("Highlight Book.pdf");
const QString kTopic = QStringLiteral("E2E-NOTEBOOK-1");
// The reader pane's 44-point tool bar runs along the 1200 x 800 host view's lower edge.
constexpr int kHostW = 1200;
constexpr int kReaderBottom = 800 - 44;
const char *const kLines[]
    = { "Vellum quinces judge the foxes", "Second line waits below", "A third line closes the page" };

// Two pages of 600 x 800 points, three lines of 28-point Times-Roman near the top of each.
std::string textPages()
{
    vltest::PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (int p = 1; p <= 2; ++p) {
        std::string content = "BT /F1 28 Tf 60 700 Td 60 TL\n";
        for (const char *line : kLines)
            content += std::string("(") + line + ") Tj T*\n";
        content += "ET";
        const int contents = pdf.add(vltest::PdfBuilder::stream("", content));
        kids += vltest::PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + vltest::PdfBuilder::ref(tree)
                    + " /MediaBox [0 0 600 800] /Resources << /Font << /F1 " + vltest::PdfBuilder::ref(font)
                    + " >> >> /Contents " + vltest::PdfBuilder::ref(contents) + " >>"))
            + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + vltest::PdfBuilder::ref(tree) + " >>"));
}

// A fresh profile whose library holds the book, read in its notebook and opened at launch in the
// vertical layout.
QString seedProfile(vltest::AppRun &app)
{
    const QString bookPath = app.documentsFolder() + "/" + kHighlightFile;
    EXPECT_TRUE(app.writeFile(bookPath, QByteArray::fromStdString(textPages())));
    vltest::seedBookInNotebook(
        app, bookPath, kTopic, QStringLiteral("Highlights"), 1); // pages one under another
    return bookPath;
}

// The lines of page 1 as MuPDF's own text extraction reads them.
QStringList mutoolLines(const QString &pdf)
{
    QProcess mutool;
    mutool.start("mutool", { "draw", "-q", "-F", "txt", "-o", "-", pdf, "1" });
    EXPECT_TRUE(mutool.waitForFinished(20000));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(mutool.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    return lines;
}

class DisplayHighlight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
            << "needs X (ctest runs it under Xvfb with the xvfb label)";
        bookPath = seedProfile(app);
    }
    // Runs the application once: it opens the book, `steps` follow, then it quits.
    vltest::AppRun::Result run(const QStringList &steps)
    {
        QStringList lines { "waitfor " + kOpen + " 30000", "wait 2500" };
        lines << steps << "wait 1500"
              << "quit";
        const auto result = app.run({}, scriptOf(lines), 90000);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
        return result;
    }
    // The first line's band in a shot of the reader (`right`: where the reader area ends).
    QRect firstLine(const QString &shot, int right)
    {
        const QList<QRect> bands = vltest::textBands(QImage(shot), QRect(0, 0, right, kReaderBottom), 6);
        EXPECT_GE(bands.size(), 3) << "the three lines of the page show";
        return bands.value(0);
    }
    // The column opens with its pane switch at the reader pane's right edge; the runs after that
    // find it open, as the user left it.
    const QStringList openColumn { "click 1188 378", "waitfor SwitchNoteLine", "wait 1000" };
    const QStringList columnLeftOpen { "wait 1000" };
    // Where the reader area ends while the column is open.
    static constexpr int kReaderRightWithColumn = kHostW - 324;
    // Opens the column, shoots the reader as `shotName` and answers its first line's band there.
    QRect firstLineWithColumnOpen(const char *shotName)
    {
        const QString plain = app.outputPath(QString::fromLatin1(shotName));
        run(QStringList(openColumn) << "shot " + plain);
        return firstLine(plain, kReaderRightWithColumn);
    }
    QString sweep(const QRect &line) const
    {
        const int y = line.center().y();
        return QStringLiteral("drag %1 %2 %3 %2").arg(line.left() + 2).arg(y).arg(line.right() - 2);
    }

    vltest::AppRun app;
    QString bookPath;
};

} // namespace

TEST_F(DisplayHighlight, ASweepWithTheTextToolHighlightsTheLineAndStoresItsText)
{
    const QString plain = app.outputPath("highlight-before.png");
    const QString highlighted = app.outputPath("highlight-after.png");
    run({ "shot " + plain });
    const QRect line = firstLine(plain, kHostW);
    ASSERT_FALSE(line.isNull());

    run({ "tool 1", sweep(line), "wait 1500", "shot " + highlighted });
    std::cout << "highlight shots: " << plain.toStdString() << " " << highlighted.toStdString() << std::endl;
    const QImage after(highlighted);
    ASSERT_FALSE(after.isNull());
    const QRect band = line.adjusted(0, -4, 0, 4);
    EXPECT_EQ(tintedPixels(QImage(plain), band), 0) << "no colour over the line before";
    EXPECT_GT(tintedPixels(after, band), band.width() * band.height() / 3)
        << "the highlight colour covers it";
    const QRect below(band.left(), band.bottom() + 30, band.width(), band.height());
    EXPECT_LT(tintedPixels(after, below), band.width() * band.height() / 20) << "the next line stays plain";

    const QStringList texts = sqliteRows(app.dataFolder(), "SELECT highlight_text FROM e_BookNote");
    ASSERT_EQ(texts.size(), 1) << "one note";
    const QStringList extracted = mutoolLines(bookPath);
    ASSERT_FALSE(extracted.isEmpty());
    EXPECT_EQ(texts.first().simplified(), extracted.first()) << "the excerpt is the swept line";
}

TEST_F(DisplayHighlight, TheNewHighlightsCardStandsInTheNoteLineBesideIt)
{
    const QString plain = app.outputPath("noteline-before.png");
    const QRect line = firstLineWithColumnOpen("noteline-before.png");
    const int readerRight = kReaderRightWithColumn;
    ASSERT_FALSE(line.isNull());

    const QString card = app.outputPath("noteline-card.png");
    const QString scrolled = app.outputPath("noteline-scrolled.png");
    const QString narrowed = app.outputPath("noteline-narrowed.png");
    const QString placed = app.outputPath("noteline-placed.png");
    // Half a second after the highlight its card opens for inline typing, which closes the note's
    // menu; the card shot is taken then. Escape ends that editing (which holds the cards still)
    // before the wheel scrolls.
    const auto result = run(QStringList(columnLeftOpen) << "tool 1" << sweep(line) << "wait 500"
                                                        << "waitfor ReloadDigestNotes"
                                                        << "wait 1500"
                                                        << "shot " + card << "key Escape"
                                                        << "wait 1000"
                                                        << "shot " + placed << "wheel 400 400 -240"
                                                        << "wait 1500"
                                                        << "shot " + scrolled << "tap W-"
                                                        << "wait 1500"
                                                        << "shot " + narrowed);
    std::cout << "note line shots: " << plain.toStdString() << " " << card.toStdString() << " "
              << scrolled.toStdString() << " " << narrowed.toStdString() << std::endl;
    const QImage before(plain), withCard(card);
    ASSERT_FALSE(withCard.isNull());
    // The card beside the line: something new in the column at the line's height.
    const QRect column(readerRight, line.top() - 40, 300, line.height() + 120);
    int changed = 0;
    for (int y = column.top(); y <= column.bottom(); ++y)
        for (int x = column.left(); x <= column.right(); ++x)
            changed += before.pixel(x, y) != withCard.pixel(x, y);
    EXPECT_GT(changed, 500) << "a card appears in the column beside the highlight";

    // Scrolling moves the card with its line: the top of the card's band, in the note's colour,
    // and the line's band shift alike.
    auto isTinted = [](QRgb pixel) {
        const QColor c = QColor::fromRgb(pixel);
        return c.hsvSaturation() > 60 && c.value() > 80;
    };
    auto firstCardRow = [&](const QImage &shot, int left) {
        const int from = left + 16, to = kHostW - 16;
        for (int y = 0; y < kReaderBottom; ++y) {
            int n = 0;
            for (int x = from; x < to; ++x)
                n += isTinted(shot.pixel(x, y));
            if (n > (to - from) / 2)
                return y;
        }
        return -1;
    };
    const QImage afterScroll(scrolled);
    ASSERT_FALSE(afterScroll.isNull());
    const QRect scrolledLine
        = vltest::textBands(afterScroll, QRect(0, 0, readerRight, kReaderBottom), 6).value(0);
    const int lineShift = line.bottom() - scrolledLine.bottom();
    EXPECT_GT(lineShift, 20) << "the wheel scrolled the page";
    const QImage beforeScroll(placed);
    ASSERT_FALSE(beforeScroll.isNull());
    // The highlight's own band on the page: the first row mostly in the note's colour.
    auto highlightTop = [&](const QImage &shot) {
        for (int y = 0; y < kReaderBottom; ++y) {
            int n = 0;
            for (int x = line.left(); x <= line.right(); ++x)
                n += isTinted(shot.pixel(x, y));
            if (n > line.width() / 2)
                return y;
        }
        return -1;
    };
    const int pageShift = highlightTop(beforeScroll) - highlightTop(afterScroll);
    EXPECT_NEAR(pageShift, lineShift, 12) << "the highlight moved with its line";
    ASSERT_GE(firstCardRow(beforeScroll, readerRight), 0) << "the card's band is in the column";
    EXPECT_NEAR(
        firstCardRow(beforeScroll, readerRight) - firstCardRow(afterScroll, readerRight), pageShift, 3)
        << "the card follows its line";

    // W- takes its click (the column's own tap leaves it to the button): the column asks for the
    // narrow step and the 140 points it gives up show the reader instead of the column.
    const bool asked = std::any_of(result.trace.begin(), result.trace.end(), [](const QJsonObject &line) {
        return line.value("name").toString() == "SwitchNoteLine"
            && line.value("info").toObject().value("refreshmargin").toDouble() == 1;
    });
    EXPECT_TRUE(asked) << "the width button asked the pane to re-lay the column";
    const QImage afterNarrowing(narrowed);
    ASSERT_FALSE(afterNarrowing.isNull());
    const QRect givenUp(readerRight + 30, 200, 110, 400);
    const QRgb columnColour = afterScroll.pixel(givenUp.center());
    auto columnShare = [&](const QImage &shot) {
        int n = 0;
        for (int y = givenUp.top(); y <= givenUp.bottom(); ++y)
            for (int x = givenUp.left(); x <= givenUp.right(); ++x)
                n += shot.pixel(x, y) == columnColour;
        return double(n) / (givenUp.width() * givenUp.height());
    };
    EXPECT_GT(columnShare(afterScroll), 0.95) << "the wide column covers the strip";
    EXPECT_LT(columnShare(afterNarrowing), 0.05) << "the narrowed column has left it";

    // The card is made again at the narrow width: its band starts at the narrowed column's edge
    // and fills it, instead of keeping the wide card's place half under the reader.
    const int narrowLeft = givenUp.right() + 1;
    const int bandRow = firstCardRow(afterNarrowing, narrowLeft);
    ASSERT_GE(bandRow, 0) << "the card is in the narrowed column";
    int leftmostBand = kHostW, bandPixels = 0;
    for (int x = readerRight; x < kHostW; ++x)
        if (isTinted(afterNarrowing.pixel(x, bandRow + 2))) {
            leftmostBand = std::min(leftmostBand, x);
            ++bandPixels;
        }
    EXPECT_GE(leftmostBand, narrowLeft - 1) << "the card starts in the narrowed column";
    EXPECT_GT(bandPixels, (kHostW - narrowLeft) / 2) << "the card fills the narrowed column";
}

TEST_F(DisplayHighlight, AHighlightsCardOpensTheWebEditorAndDoneHandsTheCommentOver)
{
    const QRect line = firstLineWithColumnOpen("comment-before.png");
    ASSERT_FALSE(line.isNull());

    // With the column open, the new highlight's card opens for inline typing and closes its menu;
    // Escape ends that, and a click on the passage opens the note's menu again, below the line's
    // end. Its card item opens the card editor beside the column (a 760 x 600 card at (115, 100)),
    // whose comment button, at the left end of the toolbar, opens the web editor above the
    // toolbar. The editor's one row of buttons starts with Bold; the editing area lies below it. A
    // click into the page gives it the keys.
    const QString opened = app.outputPath("comment-card.png");
    const QString typed = app.outputPath("comment-editor.png");
    QStringList steps = columnLeftOpen;
    steps << "tool 1" << sweep(line) << "wait 1500";
    steps << "key Escape"
          << "wait 500";
    steps << QStringLiteral("click %1 %2").arg(line.center().x()).arg(line.center().y()) << "wait 1000";
    // The menu's card item, its second, 124 points below the passage's middle.
    steps << QStringLiteral("click 810 %1").arg(line.center().y() + 124);
    steps << "waitfor NoteEditPopup 10000";
    steps << "wait 2000";
    steps << "shot " + opened;
    steps << "click 147 680"; // the comment button
    steps << "waitfor ShowHUD 5000"; // the comment editor opens with its key hint
    steps << "wait 5000";
    steps << "click 475 520"; // into the editing area: the page takes the keys
    steps << "wait 500";
    steps << "click 137 380"; // Bold
    steps << "type word";
    steps << "wait 1000";
    steps << "shot " + typed;
    steps << "click 147 680"; // Done
    steps << "waitfor SaveTextNote 5000";
    const auto result = run(steps);
    std::cout << "comment shots: " << opened.toStdString() << " " << typed.toStdString() << std::endl;

    ASSERT_FALSE(result.timedOut);
    // What the profile keeps: the highlight's note holds the typed word as its one rich comment.
    QVariantList comments;
    QString commentText;
    vltest::withProfileStore(app, [&](CvModelTool &tool) {
        const auto notes = tool.managedObjectContext()->fetchObjects(store::FetchRequest(entity::kBookNote));
        ASSERT_EQ(notes.size(), 1) << "the highlight's note";
        const auto note = store::recordCast<CvBookNote>(notes.first());
        ASSERT_TRUE(note);
        comments = note->notes();
        commentText = note->notes_text();
    });
    ASSERT_EQ(comments.size(), 1) << "a new comment of the highlight's note";
    const QVariantMap saved = comments.first().toMap();
    EXPECT_EQ(saved.value("type").toString(), "HtmlNote");
    EXPECT_EQ(saved.value("text").toString(), "word") << "the typed word";
    EXPECT_TRUE(commentText.contains("word")) << "the comment text the search reads";
    const QString html = saved.value("html").toString();
    EXPECT_TRUE(html.contains("<strong>word</strong>")) << "typed in bold: " << html.toStdString();
    const QSizeF size = saved.value("htmlSize").toSizeF();
    EXPECT_GT(size.width(), 300) << "the rendered size of the rich comment";
    EXPECT_GT(size.height(), 40);
    const QString htmlFile = app.outputPath("comment.html");
    ASSERT_TRUE(app.writeFile(htmlFile, html.toUtf8()));
    QProcess lint;
    lint.start("xmllint", { "--html", "--noout", htmlFile });
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0);
    EXPECT_EQ(lint.readAllStandardError(), QByteArray()) << "the comment's HTML is well formed";

    // The shot: the card over the dimmed reader, its arrow reaching the column at the note's
    // card, and the web editor above the card's toolbar.
    const QImage shot(typed);
    ASSERT_FALSE(shot.isNull());
    const QColor dimmed = shot.pixelColor(60, 400), card = shot.pixelColor(495, 250);
    EXPECT_LT(dimmed.value(), card.value()) << "the card stands out of the dimmed reader";
    // The arrow: bright pixels between the card's right edge and the column, beside the card.
    int arrow = 0;
    for (int y = 200; y < 360; ++y)
        arrow += shot.pixelColor(882, y).value() > dimmed.value() + 20 ? 1 : 0;
    EXPECT_GT(arrow, 10) << "the arrow beside the card";
    EXPECT_GT(darkPixels(shot, QRect(120, 365, 220, 30)), 150) << "the editor's buttons";
    EXPECT_LT(darkPixels(QImage(opened), QRect(120, 365, 220, 30)), 20) << "not there before";
    EXPECT_LT(darkPixels(shot, QRect(345, 365, 480, 30)), 20) << "one short row";
    EXPECT_GT(darkPixels(shot, QRect(125, 415, 100, 30)), 40) << "the typed word";
}
