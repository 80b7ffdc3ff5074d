// The journeys' EPUB book counted and searched on a real X display: the counted ranges match what
// page views shown in a window count, and the first hit's picture shows the searched word.
#include "base/ZipExtractor.h"
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "epub/EpubSearch.h"
#include "epub/EpubSearchOwner.h"
#include "journeys/JourneyBooks.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts finished loads whether they succeeded or not; the test compares the count with the one
// taken just before each load.
class ShownCounter : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool) override { ++loads; }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    int loads = 0;
};

class WordReader : public EpubSearchOwner
{
public:
    QString searchText() const override { return QStringLiteral("quinces"); }
    void searchProgress(bool shown, double) override { this->shown = shown; }
    bool shown = false;
};

// The folder the shots of this run go to ($VL_JOURNEY_SHOTS, else the temporary folder).
QString shotPath(const QString &name)
{
    // An unset variable and an empty one both read as empty here, so either leads to the temporary
    // folder.
    QString folder = qEnvironmentVariable("VL_JOURNEY_SHOTS");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

} // namespace

TEST(EpubPassesOnDisplay, TheJourneyBookIsCountedAsShownViewsCountItAndSearchedInPictures)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("journey.epub"));
    {
        vltest::JourneyBookSpec spec;
        spec.title = QStringLiteral("Quiet Reading");
        spec.pages = 6;
        // The file lives in this inner block so that it is closed, and its bytes written out,
        // before the extractor opens the archive.
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vltest::journeyEpub(spec, QStringLiteral("Ann Writer")));
    }
    const QString folder = dir.filePath(QStringLiteral("book"));
    ASSERT_EQ(ZipExtractor::extract(archive, folder).status, ZipExtractor::Status::Ok);

    // Counting, the shown views and the search all use this size and the font size 160. Page
    // counts depend on both, so a change in one place alone would make the comparison meaningless.
    const QSizeF size(700, 500);
    auto doc = EPubDocument::initWithFilename(folder, nullptr);
    ASSERT_TRUE(doc);
    doc->refreshPages(size, 160, QString(), 0, 0);
    ASSERT_TRUE(vltest::waitUntil([&] { return doc->pageRangeOK(); }, 120000));
    ASSERT_EQ(doc->pageRangeLst().size(), doc->pageCount());

    ui::HostWidget host;
    host.resize(int(size.width()), int(size.height()));
    host.show();
    ShownCounter counter;
    for (int i = 0; i < doc->pageCount(); ++i) {
        SCOPED_TRACE(i);
        auto shown = std::make_shared<EPubWebView>(QRectF(QPointF(), size));
        shown->setFontSize(160);
        shown->setBookFolder(folder);
        host.window()->addSubview(shown);
        host.syncNow();
        shown->setControllerThatObserves(&counter);
        // Taken after the delegate is set and before the load starts, so that only a load reported
        // from here on ends the wait.
        const int before = counter.loads;
        const QString url = doc->getPageUrl(i);
        shown->loadUrl(url, url == doc->getCoverUrl() ? 1 : 0);
        ASSERT_TRUE(vltest::waitUntil([&] { return counter.loads > before; }, 60000));
        // The counted range's length is the chapter's number of pages, which must equal what the
        // view in the window arrives at.
        EXPECT_EQ(unsigned(doc->pageRangeLst()[i].length), shown->pageCount());
        shown->setControllerThatObserves(nullptr);
        shown->removeFromSuperview();
    }

    WordReader reader;
    auto search = EpubSearch::initWithFilename(folder, nullptr);
    ASSERT_TRUE(search);
    search->setOwner(&reader);
    QByteArray first;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The address of first serves as the observer's key, for removal below. Later hits are ignored
    // once a picture has arrived, so the image checked is the first one that is not empty.
    center.addObserver(&first, notif::kAppendSearchResult, search.get(), [&](const fnd::Notification &n) {
        if (first.isEmpty())
            first = n.value(QStringLiteral("image")).toByteArray();
    });
    search->refreshPages(size, 160, QString(), 0, 0);
    ASSERT_TRUE(vltest::waitUntil([&] { return !first.isEmpty(); }, 120000));
    // The observer goes before first does, since the callback writes to it. The search is stopped
    // before its owner is taken away, so it does not go on working without one.
    center.removeObserver(&first);
    search->stopRefresh();
    search->setOwner(nullptr);
    const QImage picture = QImage::fromData(first, "PNG");
    ASSERT_EQ(picture.size(), QSize(700, 154));
    ASSERT_TRUE(picture.save(shotPath(QStringLiteral("epub-search-first-hit.png"))));
    // The word sits in the middle under the mark's colour, with dark glyphs over it.
    int mark = 0;
    int ink = 0;
    // Rows 40 to 113 and columns 250 to 449 are the middle of the 700 by 154 picture, 14800 pixels
    // in all, around its centre at 350, 77.
    for (int y = 40; y < 114; ++y) {
        for (int x = 250; x < 450; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // This takes a light yellow: white, with blue at 255, fails the upper bound on blue,
            // so plain paper does not count as marked.
            if (c.red() > 245 && c.green() > 240 && c.blue() > 160 && c.blue() < 200)
                ++mark;
            if (c.lightness() < 90)
                ++ink;
        }
    }
    EXPECT_GT(mark, 200);
    EXPECT_GT(ink, 50);
}
