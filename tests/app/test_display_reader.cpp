// The reader end to end under a real X server: a fresh profile whose library holds one PDF with a
// stored page, zoom and crop reopens that book at launch in the reader pane; a script moves the
// slider, scrolls, zooms, switches the layout and zooms again, and its shots show the page in both
// layouts. After quitting and starting again the page, zoom and crop the first run left are back
// (read with sqlite3 and through the store). Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are
// printed).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/store/Context.h"

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kFile = QStringLiteral("Reader Book.pdf");
const QString kOpen = QStringLiteral("BookViewController::openBook:topicid:noteid:bookLocation:");
const QRectF kCrop(0.05, 0.05, 0.9, 0.9);
constexpr int kPages = 5;
constexpr int kStoredPage = 3;
constexpr double kStoredZoom = 1.5;

// The host view is 1200 x 800; the reader pane's tool bar (44 high) runs along its lower edge:
// the slider from x 12, 1007 wide, with a 28-point thumb; the layout button, as wide as its title,
// at the right end.
constexpr int kBarY = 800 - 22;
int thumbCentreX(int page)
{
    return 12 + (1007 - 28) * (page - 1) / (kPages - 1) + 14;
}

// Pixels darker than mid grey inside `area`: the pages' black squares.
int darkPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 100;
    return n;
}

// Opens the profile's store with the application's own store code while the application is not
// running, lets `use` read or change it and saves what changed.
void withStore(const QString &folder, const std::function<void(CvModelTool &)> &use)
{
    AppStoreServices services(folder);
    AppStoreServices::setCurrent(&services);
    CvModelTool &tool = *CvModelTool::sharedInstance();
    use(tool);
    EXPECT_TRUE(tool.savedb());
    AppStoreServices::setCurrent(nullptr);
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

QList<int> pagesGoneTo(const vltest::AppRun::Result &result)
{
    QList<int> pages;
    for (const QJsonObject &line : result.trace)
        if (line.value("name").toString() == "BookViewController::pdfGotoPage:")
            pages << line.value("info").toObject().value("page").toInt();
    return pages;
}

} // namespace

TEST(DisplayReader, ABookReopensInTheReaderPaneAtItsPageZoomAndCrop)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QString bookPath = app.documentsFolder() + "/" + kFile;
    ASSERT_TRUE(app.writeFile(
        bookPath, QByteArray::fromStdString(vltest::PdfBuilder::simpleDocument(kPages, 800, 480))));
    // The library names a file by its content identity: the record carries it as the scan makes it.
    const QString md5real = BookFileMD5(bookPath);
    ASSERT_EQ(md5real.size(), 64);
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen({ { "corvane_lastbookmd5", md5real } })));
    withStore(app.dataFolder(), [&](CvModelTool &tool) {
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
    // The slider's thumb goes from the stored page to the last, the wheel scrolls, Ctrl with the
    // wheel zooms the column a step in, the layout button switches from the vertical layout to
    // pages side by side, and Ctrl with the wheel zooms the page a step in.
    const QString script = QStringList { "waitfor " + kOpen + " 30000", "wait 2500", "shot " + opened,
        QStringLiteral("drag %1 %2 1040 %2").arg(thumbCentreX(kStoredPage)).arg(kBarY), "wait 800",
        "wheel 600 400 -360", "wait 1500", "shot " + moved, "wheel 600 400 -120 Ctrl", "wait 800",
        "tap Layout", "wait 1500", "shot " + paged, "wheel 600 400 -120 Ctrl", "wait 1500", "shot " + zoomed,
        "quit" }
                               .join('\n')
        + '\n';
    const auto first = app.run({}, script, 90000);
    ASSERT_FALSE(first.timedOut);
    ASSERT_EQ(first.exitCode, 0) << first.stderrText.toStdString();
    std::cout << "reader shots: " << opened.toStdString() << " " << moved.toStdString() << " "
              << paged.toStdString() << " " << zoomed.toStdString() << std::endl;
    ASSERT_FALSE(pagesGoneTo(first).isEmpty());
    EXPECT_EQ(pagesGoneTo(first).first(), kStoredPage) << "opened at the stored page";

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
    EXPECT_EQ(values[0].toInt(), kPages) << "the slider went to the last page";
    // Each Ctrl-wheel step zooms in by 1 / 0.7, in either layout; the switch keeps the zoom.
    EXPECT_NEAR(values[1].toDouble(), kStoredZoom / 0.7 / 0.7, 1e-3) << "both zoom steps are stored";
    withStore(app.dataFolder(), [](CvModelTool &tool) {
        EXPECT_EQ(tool.getUiStatus().value_or(QVariantMap()).value("bookviewmode").toInt(), 0)
            << "the layout switched from vertical to pages side by side";
    });

    // Closed and started again: the same page, zoom and crop.
    const auto second = app.run({}, "waitfor " + kOpen + " 30000\nwait 1500\nquit\n", 60000);
    ASSERT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
    ASSERT_FALSE(pagesGoneTo(second).isEmpty());
    EXPECT_EQ(pagesGoneTo(second).first(), kPages) << "the page of the last run";
    EXPECT_EQ(storedPosition(app.dataFolder(), md5real), afterFirst) << "page and zoom kept";
    withStore(app.dataFolder(), [&](CvModelTool &tool) {
        EXPECT_EQ(tool.getSetting()->uistatus().value("cropmaps").toMap().value(md5real).toRectF(), kCrop)
            << "the crop read back";
    });
}
