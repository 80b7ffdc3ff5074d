// A notebook exported as a PDF file end to end under a real X server with a small window manager:
// a fresh profile whose notebook holds one five-page PDF book with highlighted cards on pages 2
// and 5 (the note line shown beside every page) opens the book in the reader pane; the pane's
// export command draws the pages, and the desktop's save panel is answered from outside the
// process (xdotool: Return takes the name and folder it offers). The saved file is read by
// independent tools (pdfinfo, qpdf, pdftotext, pdfimages, mutool, pdftoppm): the notebook
// pages (the mind map's, then the outline's) come before the book pages, and the reader's shot and
// settings are as before.
// Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/PopplerTools.h"
#include "support/SeedBook.h"
#include "support/ShotChecks.h"
#include "support/WindowManager.h"

#include "model/CvBookConfig.h"
#include "platform/foundation/ArchiveCodec.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using vltest::darkPixels;
using vltest::runPopplerTool;
using vltest::scriptOf;
using vltest::tintedPixels;

const QString kFile = QStringLiteral("Orchard Book.pdf");
const QString kTopic = QStringLiteral("E2E-EXPORT-1");
const QString kNotebook = QStringLiteral("Orchard Notes");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");
// The export closes the note line as it starts and gives it back when the file is written.
const QString kNoteLine = QStringLiteral("SwitchNoteLine");
constexpr int kPages = 5;
constexpr int kLinesPerPage = 3;

struct Card
{
    int page;
    const char *title;
};
const Card kCards[] = { { 2, "Quince review card" }, { 5, "Fifth page summary" } };

// The first line of every page, as the builder writes it (Times-Roman 11, baseline 760 points up).
QString firstLine(int page)
{
    return QStringLiteral("Page %1 line 1: the quick brown fox jumps over the lazy dog, again and again.")
        .arg(page);
}

// The book and notebook, opened at launch at the first card's page in the vertical layout with the
// note line closed; a text highlight (fill only, yellow) over the first line of each card's page, titled so
// its card shows. The export options ask for the note line beside the pages; the theme and the two hiding
// switches hold values of the user's own.
QString seedProfile(vltest::AppRun &app)
{
    const QString bookPath = app.documentsFolder() + "/" + kFile;
    EXPECT_TRUE(app.writeFile(
        bookPath, QByteArray::fromStdString(vltest::PdfBuilder::textDocument(kPages, kLinesPerPage))));
    const QString md5real = vltest::seedBookInNotebook(app, bookPath, kTopic, kNotebook, 1);
    vltest::withProfileStore(app, [&](CvModelTool &tool) {
        tool.getBookConfigFromMd5(md5real)->setValue(attr::kCurrpage, kCards[0].page);
        int n = 0;
        for (const Card &card : kCards) {
            auto note = tool.managedObjectContext()->insertNewObject(entity::kBookNote);
            note->setValue(attr::kNoteid, QStringLiteral("E2E-EXPORT-NOTE-%1").arg(++n));
            note->setValue(attr::kTopicid, kTopic);
            note->setValue(attr::kBookmd5, md5real);
            note->setValue(attr::kStartpage, card.page);
            note->setValue(attr::kEndpage, card.page);
            // Page points, y upwards: across the first line, at the middle of its letters.
            note->setValue(attr::kStartpos, QStringLiteral("57.000000,763.000000"));
            note->setValue(attr::kEndpos, QStringLiteral("420.000000,763.000000"));
            note->setValue(attr::kHighlightText, firstLine(card.page));
            note->setValue(attr::kHighlightStyle, QStringLiteral("tarnel-annotation10"));
            note->setValue(attr::kNotetitle, QString::fromLatin1(card.title));
            note->setValue(attr::kZindex, n);
            note->setValue(attr::kHighlightDate, QDateTime::fromSecsSinceEpoch(1'700'000'000 + n));
            note->setValue(attr::kNoteDate, QDateTime::fromSecsSinceEpoch(1'700'000'000 + n));
        }
    });
    const QVariantMap options { { "ExportHighlightedPages", true }, { "ExportMindMap", true },
        { "ExportOutline", true }, { "ExportMargin", true } };
    EXPECT_TRUE(app.seedDefaults(
        { { "corvane_exportpdfsetting", fnd::ArchiveCodec::encode(options) }, { "corvane_uitheme", "Gray" },
            { "corvane_hidehighlights", false }, { "corvane_hidelinks", false } }));
    return md5real;
}

// A file manager of the test's own for the folder the saved file is revealed in (the desktop opens
// a folder with the default application of "inode/directory"): it writes what it was given to
// `log`.
void installFileManager(const vltest::AppRun &app, const QString &log)
{
    const QString script = app.home() + "/bin/reveal.sh";
    ASSERT_TRUE(app.writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\n"));
    QFile(script).setPermissions(QFile::permissions(script) | QFile::ExeOwner);
    ASSERT_TRUE(app.writeFile(app.dataHome() + "/applications/vltest-files.desktop",
        "[Desktop Entry]\nType=Application\nName=Test Files\nExec=" + script.toUtf8()
            + " %f\nMimeType=inode/directory;\n"));
    ASSERT_TRUE(app.writeFile(app.configHome() + "/mimeapps.list",
        "[Default Applications]\ninode/directory=vltest-files.desktop\n"));
}

// Answers the save panel as a user would: once its window shows it is made active and Return
// accepts the name and folder it offers. True once `expected` exists; `log` says what was seen.
bool answerSavePanel(const QString &expected, int timeoutMs, QStringList &log)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (const quintptr panel = vltest::windowNamed(QStringLiteral("Save As"))) {
            const QString id = QString::number(panel);
            vltest::xdotool({ "windowactivate", "--sync", id });
            vltest::xdotool({ "windowfocus", "--sync", id });
            log << QStringLiteral("panel %1, active %2, focus %3")
                       .arg(
                           id, vltest::xdotool({ "getactivewindow" }), vltest::xdotool({ "getwindowfocus" }));
            vltest::xdotool({ "key", "--clearmodifiers", "Return" });
            QDeadlineTimer written(3000);
            while (!written.hasExpired() && !QFileInfo::exists(expected))
                QThread::msleep(100);
            if (QFileInfo::exists(expected))
                return true;
        }
        QThread::msleep(200);
    }
    log << QStringLiteral("visible windows: ")
            + vltest::xdotool({ "search", "--onlyvisible", "--name", "." }).split('\n').join(' ');
    return false;
}

// Rows of `image` (inside `columns`) where the highlight's tint covers at least a third of them.
QRect tintedBand(const QImage &image, const QRect &columns)
{
    QRect band;
    for (int y = columns.top(); y <= columns.bottom(); ++y) {
        const QRect row(columns.left(), y, columns.width(), 1);
        if (tintedPixels(image, row) > columns.width() / 3)
            band = band.isNull() ? row : band.united(row);
    }
    return band;
}

// The words pdftotext finds on `page` with their boxes (points, y downwards).
QList<QPair<QString, QRectF>> wordBoxes(const QString &pdf, int page)
{
    const QString html = runPopplerTool(
        "pdftotext", { "-f", QString::number(page), "-l", QString::number(page), "-bbox", pdf, "-" });
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<QPair<QString, QRectF>> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({ m.captured(5),
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())) });
    }
    return out;
}

QRectF boxOf(const QList<QPair<QString, QRectF>> &words, const QString &text)
{
    for (const auto &w : words)
        if (w.first == text)
            return w.second;
    return {};
}

// The outline's page drawn by pdftoppm: each row's title in dark letters, and beside it, at the
// row's right end, its page badge drawn over the row's ground.
void checkOutlinePage(const vltest::AppRun &app, const QString &pdf, double height)
{
    const QString prefix = app.outputPath("export-outline");
    const QString png = prefix + ".png";
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", { "-f", "2", "-l", "2", "-r", "72", "-singlefile", "-png", pdf, prefix });
    ASSERT_TRUE(pdftoppm.waitForFinished(30000));
    ASSERT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    std::cout << "outline page drawn by pdftoppm: " << png.toStdString() << std::endl;
    const QImage page(png);
    ASSERT_EQ(page.width(), 1024);
    ASSERT_NEAR(page.height(), height, 1.0);
    const auto words = wordBoxes(pdf, 2);
    const QRgb ground = page.pixel(page.width() / 2, page.height() - 2);
    for (const Card &card : kCards) {
        SCOPED_TRACE(card.title);
        const QRect title = boxOf(words, QString::fromLatin1(card.title).section(' ', 0, 0)).toAlignedRect();
        ASSERT_FALSE(title.isNull()) << "the title is text on the page";
        EXPECT_GT(darkPixels(page, title & page.rect()), 10) << "and drawn";
        // The badge's page number, left of the colour strip along the row's right edge.
        const QRect badge = QRect(page.width() - 60, title.top() - 6, 40, title.height() + 12) & page.rect();
        int drawn = 0;
        for (int y = badge.top(); y <= badge.bottom(); ++y)
            for (int x = badge.left(); x <= badge.right(); ++x)
                drawn += std::abs(qGray(page.pixel(x, y)) - qGray(ground)) > 40;
        EXPECT_GT(drawn, 8) << "the badge at the row's end";
    }
}

} // namespace

TEST(DisplayPdfExport, ANotebookWithItsCardsExportsFromTheReaderPaneThroughTheSavePanel)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    for (const char *tool : { "xdotool", "qpdf", "mutool", "pdfinfo", "pdfimages" })
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << ": scripts/install-deps";
    vltest::WindowManager wm;
    ASSERT_TRUE(wm.start()) << "scripts/install-deps installs the window manager";

    vltest::AppRun app;
    seedProfile(app);
    const QString revealed = app.home() + "/revealed.txt";
    installFileManager(app, revealed);
    // The panel offers the documents folder (nothing was saved before) and the notebook's file name.
    const QString documents = app.documentsHome();
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString saved = documents + "/" + kNotebook + "_withVellorances.pdf";

    const QString before = app.outputPath("export-before.png");
    const QString after = app.outputPath("export-after.png");
    const QStringList script { "waitfor " + kOpen + " 30000", "wait 2500", "shot " + before, "export",
        "waitfor " + kNoteLine + " 90000", "waitfor " + kNoteLine + " 90000", "wait 5000", "shot " + after,
        "quit" };
    bool answered = false;
    QStringList panelLog;
    const auto result
        = app.run({}, scriptOf(script), 150000, [&] { answered = answerSavePanel(saved, 90000, panelLog); });
    wm.stop();
    ASSERT_FALSE(result.timedOut);
    ASSERT_TRUE(answered) << "the save panel showed and took Return: " << panelLog.join("; ").toStdString()
                          << "\n"
                          << result.stderrText.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "export shots: " << before.toStdString() << " " << after.toStdString()
              << "\nexported file: " << saved.toStdString() << std::endl;

    QDeadlineTimer revealWait(10000);
    while (!revealWait.hasExpired() && !QFileInfo::exists(revealed))
        QThread::msleep(100);
    QFile revealLog(revealed);
    ASSERT_TRUE(revealLog.open(QIODevice::ReadOnly)) << "the desktop was asked to show the file";
    EXPECT_EQ(QString::fromUtf8(revealLog.readAll()).trimmed(), documents) << "its folder";

    // pdfinfo: the map's page, the outline's page as tall as its two rows, then the two pages with
    // cards, each as large as the pane during the run.
    const QString info = runPopplerTool("pdfinfo", { "-f", "1", "-l", "9", saved });
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+4\n)"))) << info.toStdString();
    for (int page : { 1, 3, 4 })
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral(R"(Page\s+%1 size:\s+1024 x 1366 pts)").arg(page))))
            << page << info.toStdString();
    const QRegularExpressionMatch outlineSize
        = QRegularExpression(R"(Page\s+2 size:\s+1024 x ([\d.]+) pts)").match(info);
    ASSERT_TRUE(outlineSize.hasMatch()) << info.toStdString();
    const double outlineHeight = outlineSize.captured(1).toDouble();
    EXPECT_GT(outlineHeight, 60) << "two rows";
    EXPECT_LT(outlineHeight, 1366) << "no taller than its rows";

    QProcess qpdf;
    qpdf.start("qpdf", { "--check", saved });
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString()
                                  << qpdf.readAllStandardError().toStdString();

    // The map's page: both cards' titles, and a link over each node's badge to its note.
    const QString mapText = runPopplerTool("pdftotext", { "-f", "1", "-l", "1", saved, "-" }).simplified();
    QProcess json;
    json.start("qpdf", { "--json", saved });
    ASSERT_TRUE(json.waitForFinished(30000));
    const QString objects = QString::fromUtf8(json.readAllStandardOutput());
    // The outline's page: the rows' titles as text, and a link over each row's badge.
    const QString outlineText
        = runPopplerTool("pdftotext", { "-f", "2", "-l", "2", saved, "-" }).simplified();
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(mapText.contains(QString::fromLatin1(kCards[n - 1].title), Qt::CaseInsensitive))
            << mapText.toStdString();
        EXPECT_TRUE(outlineText.contains(QString::fromLatin1(kCards[n - 1].title), Qt::CaseInsensitive))
            << outlineText.toStdString();
        EXPECT_EQ(objects.count(QStringLiteral("revuvivudivud://note/E2E-EXPORT-NOTE-%1\"").arg(n)), 2)
            << n << ": on the map's page and on the outline's";
    }
    checkOutlinePage(app, saved, outlineHeight);

    // pdftotext: each book page holds its page's text and its card's title, beside the page.
    for (int out = 3; out <= 4; ++out) {
        SCOPED_TRACE(out);
        const Card &card = kCards[out - 3];
        const QString text = runPopplerTool(
            "pdftotext", { "-f", QString::number(out), "-l", QString::number(out), saved, "-" })
                                 .simplified();
        EXPECT_TRUE(text.contains(firstLine(card.page))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(card.title))) << text.toStdString();
        for (int other = 1; other <= kPages; ++other)
            if (other != card.page)
                EXPECT_FALSE(text.contains(QStringLiteral("Page %1 line").arg(other))) << other;
        const auto words = wordBoxes(saved, out);
        const QRectF lineEnd = boxOf(words, "again.");
        const QRectF cardWord = boxOf(words, QString::fromLatin1(card.title).section(' ', 0, 0));
        ASSERT_FALSE(lineEnd.isNull());
        ASSERT_FALSE(cardWord.isNull());
        EXPECT_GT(cardWord.left(), lineEnd.right()) << "the card stands right of the page's text";
        EXPECT_LT(cardWord.left(), 1024);
        EXPECT_LT(std::abs(cardWord.center().y() - lineEnd.center().y()), 200) << "beside its line";
    }

    // pdfimages: no picture as large as a page (the pages are vector drawing, not screen images).
    const QString images = runPopplerTool("pdfimages", { "-list", saved });
    ASSERT_FALSE(images.startsWith("FAILED")) << images.toStdString();
    for (const QString &line : images.split('\n').mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 14)
            continue;
        const double wPt = f.at(3).toDouble() * 72 / std::max(1.0, f.at(12).toDouble());
        const double hPt = f.at(4).toDouble() * 72 / std::max(1.0, f.at(13).toDouble());
        EXPECT_LT(wPt * hPt, 1024.0 * 1366.0 / 4) << "a page-sized picture: " << line.toStdString();
    }

    // mutool draw: the first line dark under its highlight's tint, the card's text in the column.
    const QString drawn = app.outputPath("export-page3.png");
    QProcess mutool;
    mutool.start("mutool", { "draw", "-q", "-r", "72", "-o", drawn, saved, "3" });
    ASSERT_TRUE(mutool.waitForFinished(30000));
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
    std::cout << "exported page 3 drawn by mutool: " << drawn.toStdString() << std::endl;
    const QImage page(drawn);
    ASSERT_EQ(page.size(), QSize(1024, 1366));
    const auto words = wordBoxes(saved, 3);
    const QRectF lineStart = boxOf(words, "Page");
    const QRectF lineEnd = boxOf(words, "again.");
    const QRect line = QRectF(lineStart.topLeft(), lineEnd.bottomRight()).toAlignedRect();
    const QRect band
        = tintedBand(page, QRect(line.left(), line.top() - 10, line.width(), line.height() + 20));
    ASSERT_FALSE(band.isNull()) << "the highlight's tint over the first line";
    EXPECT_GT(darkPixels(page, band.adjusted(0, -2, 0, 2)), line.width() / 2)
        << "the line's letters stay dark under the highlight (multiplied, not covered)";
    const QRectF cardWord = boxOf(words, QString::fromLatin1(kCards[0].title).section(' ', 0, 0));
    const QRect cardArea = cardWord.toAlignedRect().adjusted(-4, -4, 200, 4) & page.rect();
    EXPECT_GT(tintedPixels(page, cardArea), 40) << "the card's title band is drawn in the column";
    EXPECT_EQ(tintedPixels(page, QRect(line.left(), line.bottom() + 40, line.width(), 100)), 0)
        << "the lines below stay plain";

    // The reader afterwards: the same shot as before the run, the settings as the user had them.
    const QImage shotBefore(before), shotAfter(after);
    ASSERT_FALSE(shotBefore.isNull());
    ASSERT_EQ(shotAfter.size(), shotBefore.size());
    int changed = 0;
    QRect where;
    for (int y = 0; y < shotBefore.height(); ++y)
        for (int x = 0; x < shotBefore.width(); ++x)
            if (shotBefore.pixel(x, y) != shotAfter.pixel(x, y)) {
                ++changed;
                where = where.united(QRect(x, y, 1, 1));
            }
    EXPECT_EQ(changed, 0) << "the reader shows as before; changed within (" << where.x() << ", " << where.y()
                          << ", " << where.width() << " x " << where.height() << ")";
    EXPECT_GT(darkPixels(shotAfter, QRect(0, 0, 1200, 756)), 500) << "with the book's page";
    const QVariantMap defaults = app.readDefaults();
    EXPECT_EQ(defaults.value("corvane_uitheme").toString(), "Gray");
    EXPECT_FALSE(defaults.value("corvane_hidehighlights").toBool());
    EXPECT_FALSE(defaults.value("corvane_hidelinks").toBool());
}
