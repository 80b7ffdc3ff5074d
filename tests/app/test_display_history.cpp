// Finding the way in a book end to end under a real X server: a fresh profile's book, made by a
// `mutool run` script (six pages, contents entries on pages 1 and 5 with children, a link on
// page 1 to page 3, a word that only page 4 holds), opens at launch in the paged layout. The
// script clicks the link, searches the word and picks its hit, then presses back three times: the
// trace's history counts follow every step, the last shot shows page 1 again, and page 1 is the
// page stored after quitting. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are
// printed).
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
const QString kOpen = QStringLiteral("BookViewController::openBook:topicid:noteid:bookLocation:");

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

// The longest run of dark pixels along the row through the pages' bottom bar: its length tells
// the page (about 76 pixels per page number at the paged layout's scale).
int barLength(const QImage &shot)
{
    int best = 0;
    for (int y = 640; y < 740; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = qGray(shot.pixel(x, y)) < 60 ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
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

} // namespace

// Disabled until its script fits the window: the paged layout shows the page at its width (the
// link lies lower than the click) and the pane's bars, with the search field, are hidden at launch.
TEST(DisplayHistory, DISABLED_ALinkAndASearchHitAreUndoneByBack)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString md5real = seedProfile(app);
    const QString opened = app.outputPath("history-opened.png");
    const QString linked = app.outputPath("history-linked.png");
    const QString hit = app.outputPath("history-hit.png");
    const QString back = app.outputPath("history-back.png");
    // The link covers the page's middle; the search field is the third control of the strip over
    // the reader's top left corner.
    const QString script = QStringList { "waitfor " + kOpen + " 30000", "wait 2500", "shot " + opened,
        "click 600 378", "wait 2000", "shot " + linked, "click 260 16", "wait 300", "type quokka",
        "key Return", "waitfor SearchOver 20000", "wait 500", "tap Page 4", "wait 1500", "shot " + hit,
        "tap Back", "wait 1000", "tap Back", "wait 1000", "tap Back", "wait 1500", "shot " + back, "quit" }
                               .join('\n')
        + '\n';
    const auto result = app.run({}, script, 120000);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "history shots: " << opened.toStdString() << " " << linked.toStdString() << " "
              << hit.toStdString() << " " << back.toStdString() << std::endl;

    // The opening reports empty lists; the link and the hit each push a place; the third back
    // finds the back list empty and its button disabled.
    EXPECT_EQ(historyCounts(result), (QStringList { "0/0", "1/0", "2/0", "1/1", "0/2" }));
    const int one = barLength(QImage(opened));
    EXPECT_GT(one, 50) << "page 1's bar shows";
    EXPECT_NEAR(barLength(QImage(linked)), 3 * one, one / 2) << "the link went to page 3";
    EXPECT_NEAR(barLength(QImage(hit)), 4 * one, one / 2) << "the hit went to page 4";
    EXPECT_NEAR(barLength(QImage(back)), one, one / 2) << "back at page 1";

    QProcess sqlite;
    // The identity is the test's own hash of its own file, never outside input.
    sqlite.start("sqlite3",
        { app.dataFolder() + "/Vellorances.sqlite",
            "SELECT currpage FROM e_BookConfig WHERE md5long = '" + md5real + "'" });
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), "1")
        << "page 1 stored on quitting";
}
