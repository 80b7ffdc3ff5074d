// Finding the way in a book end to end under a real X server: a fresh profile's book, made by a
// `mutool run` script (six pages, contents entries on pages 1 and 5 with children, a link on
// page 1 to page 3, a word that only page 4 holds), opens at launch in the paged layout. With the
// pane's bars shown, the script clicks the link (where a first run found it at the page's scale),
// taps the contents entry of page 5, searches the word and picks its hit, then presses back three
// times: the trace's history counts follow every step, each shot shows the page it should, and
// page 1 is the page stored after quitting. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their
// paths are printed).
#include "support/AppRun.h"
#include "support/SeedBook.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/store/Context.h"

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kFile = QStringLiteral("Way Book.pdf");
const QString kTopic = QStringLiteral("E2E-HISTORY-1");
// The reader announces its place in the history as it opens a book.
const QString kOpen = QStringLiteral("browseHistoryChanged");

// Six 600 x 800 pages: a title line ("First page" .. "Sixth page", page 4 adding "quokka") and a
// black bar along the bottom, 80 points long per page number, so a shot tells the pages apart.
const char *const kScript = R"(
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Helvetica"), "Latin");
var words = ["First", "Second", "Third", "Fourth", "Fifth", "Sixth"];
var pages = [];
for (var i = 0; i < 6; ++i) {
  var text = words[i] + " page" + (i == 3 ? " quokka" : "");
  var res = doc.addObject({ Font: { F1: font } });
  var content = "BT /F1 36 Tf 60 700 Td (" + text + ") Tj ET 0 0 0 rg 60 60 " + (80 * (i + 1)) + " 40 re f";
  doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, res, content));
}
for (var i = 0; i < 6; ++i) pages.push(doc.findPage(i));
function dest(n) { return [pages[n], doc.newName("Fit")]; }
var link = doc.addObject({ Type: doc.newName("Annot"), Subtype: doc.newName("Link"),
  Rect: [100, 250, 500, 550], Border: [0, 0, 0], Dest: dest(2) });
pages[0].put("Annots", [link]);
var outlines = doc.addObject({ Type: doc.newName("Outlines") });
function item(title, n) { return doc.addObject({ Title: doc.newString(title), Parent: outlines, Dest: dest(n) }); }
var one = item("Part one", 0), oneA = item("Section 1.1", 1), two = item("Part two", 4), twoA = item("Section 2.1", 5);
oneA.put("Parent", one); twoA.put("Parent", two);
one.put("First", oneA); one.put("Last", oneA); one.put("Count", 1); one.put("Next", two);
two.put("First", twoA); two.put("Last", twoA); two.put("Count", 1); two.put("Prev", one);
outlines.put("First", one); outlines.put("Last", two); outlines.put("Count", 4);
doc.getTrailer().get("Root").put("Outlines", outlines);
doc.save(scriptArgs[0]);
)";

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the book with mutool and checks it as MuPDF reads it.
void makeBook(vltest::AppRun &app, const QString &path)
{
    const QString script = app.outputPath("way-book.js");
    ASSERT_TRUE(app.writeFile(script, kScript));
    ASSERT_TRUE(app.writeFile(path, {})); // the folder
    run("mutool", { "run", script, path });
    const QString outline = run("mutool", { "show", path, "outline" });
    for (const char *entry : { "\"Part one\"\t#page=1", "\"Section 1.1\"\t#page=2", "\"Part two\"\t#page=5",
             "\"Section 2.1\"\t#page=6" })
        EXPECT_TRUE(outline.contains(QString::fromLatin1(entry))) << outline.toStdString();
    for (int page = 1; page <= 6; ++page) {
        const QString text
            = run("mutool", { "draw", "-q", "-F", "txt", "-o", "-", path, QString::number(page) });
        EXPECT_EQ(text.contains("quokka"), page == 4) << "page " << page << ": " << text.toStdString();
    }
    const QString annots = run("mutool", { "show", "-g", path, "pages/1/Annots" });
    EXPECT_TRUE(annots.contains("R")) << "page 1 holds the link";
}

// A profile whose library holds the book, read in its notebook and opened at launch with pages
// side by side.
QString seedProfile(vltest::AppRun &app)
{
    const QString bookPath = app.documentsFolder() + "/" + kFile;
    makeBook(app, bookPath);
    return vltest::seedBookInNotebook(app, bookPath, kTopic, QStringLiteral("Ways"), 0);
}

// Where the shown page lies in a shot and at what scale, read from its white area (the pane
// around it is grey).
struct PageFrame
{
    double left = 0, top = 0, scale = 0;
    // A point of the page (y up) in window coordinates.
    QPointF toWindow(double x, double y) const { return { left + x * scale, top + (800 - y) * scale }; }
};

bool white(const QImage &shot, int x, int y)
{
    return shot.pixel(x, y) == qRgb(255, 255, 255);
}

PageFrame pageFrame(const QImage &shot)
{
    const int row = shot.height() / 2;
    int left = 0, right = shot.width() - 1, top = 0;
    while (left < shot.width() && !white(shot, left, row))
        ++left;
    while (right > left && !white(shot, right, row))
        --right;
    while (top < row && !white(shot, left + 2, top))
        ++top;
    return { double(left), double(top), (right - left + 1) / 600.0 };
}

// The band of the page's title line ("First page", "Third page", ...): two shots of the same page
// hold the same pixels there.
QImage titleBand(const QImage &shot, const PageFrame &frame)
{
    const QPointF from = frame.toWindow(40, 760), to = frame.toWindow(560, 680);
    return shot.copy(QRectF(from, to).toRect());
}

QStringList historyCounts(const vltest::AppRun::Result &result)
{
    QStringList counts;
    for (const QJsonObject &line : result.trace)
        if (line.value("name").toString() == "browseHistoryChanged") {
            const QJsonObject info = line.value("info").toObject();
            counts << QStringLiteral("%1/%2")
                          .arg(info.value("count_back").toInt())
                          .arg(info.value("count_forw").toInt());
        }
    return counts;
}

// The script's lines joined into a script.
QString script(const QStringList &lines)
{
    return lines.join('\n') + '\n';
}

} // namespace

TEST(DisplayHistory, ALinkAContentsEntryAndASearchHitAreUndoneByBack)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString md5real = seedProfile(app);

    // A first run measures where page 1 lies (the pane's bars show at launch), so the link is
    // clicked at the page's real scale.
    const QString measured = app.outputPath("history-measured.png");
    const auto measuring = app.run(
        {}, script({ "waitfor " + kOpen + " 30000", "wait 2500", "shot " + measured, "quit" }), 60000);
    ASSERT_FALSE(measuring.timedOut);
    ASSERT_EQ(measuring.exitCode, 0) << measuring.stderrText.toStdString();
    const PageFrame one = pageFrame(QImage(measured));
    ASSERT_GT(one.scale, 0.3) << "page 1 shows";
    // The link's rectangle is 100..500 x 250..550: its visible upper part.
    const double linkY = std::min(540.0, 800 - (QImage(measured).height() - 80 - one.top) / one.scale);
    const QPointF link = one.toWindow(300, linkY);

    const QString opened = app.outputPath("history-opened.png");
    const QString linked = app.outputPath("history-linked.png");
    const QString back = app.outputPath("history-back.png");
    // The contents open beside the page (the window is wide); their second tab searches, its field
    // below the contents' bar; the one hit is the first cell of the grid below it. Closing
    // the contents brings the document back alone.
    const auto result = app.run({},
        script({ "waitfor " + kOpen + " 30000", "wait 2500", "shot " + opened,
            QStringLiteral("click %1 %2").arg(qRound(link.x())).arg(qRound(link.y())), "wait 2000",
            "shot " + linked, "tap Table of Contents", "wait 1000", "tap Part two", "wait 2000",
            "click 205 62", "wait 1000", "click 200 106", "wait 300", "type quokka", "key Return",
            "waitfor SearchOver 20000", "wait 1000", "click 228 186", "wait 1500", "tap Close", "wait 1500",
            "tap Back", "wait 1000", "tap Back", "wait 1000", "tap Back", "wait 1500", "shot " + back,
            "quit" }),
        120000);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "history shots: " << measured.toStdString() << " " << opened.toStdString() << " "
              << linked.toStdString() << " " << back.toStdString() << std::endl;

    // The opening reports empty lists; the link, the contents entry and the hit each push a place;
    // each back moves one to the forward list.
    EXPECT_EQ(historyCounts(result), (QStringList { "0/0", "1/0", "2/0", "3/0", "2/1", "1/2", "0/3" }));
    const QImage first = titleBand(QImage(opened), one);
    EXPECT_NE(titleBand(QImage(linked), one), first) << "the link left page 1";
    EXPECT_EQ(titleBand(QImage(back), one), first) << "three times back: page 1 again";

    QProcess sqlite;
    // The identity is the test's own hash of its own file, never outside input.
    sqlite.start("sqlite3",
        { app.dataFolder() + "/Vellorances.sqlite",
            "SELECT currpage FROM e_BookConfig WHERE md5long = '" + md5real + "'" });
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), "1")
        << "page 1 stored on quitting";
}
