// The reader's render documents (a page drawn twice swaps to the spare, the next spare is opened
// in the background 0.2 s later, a protected file's spare is unlocked, a late spare for another
// file is dropped), the insets that keep zoomed-out vertical pages centred after a resize, the
// note line refreshes dropped when the badges close, and the file listing of a folder.
#include "reader/NoteLineRefresh.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderScrollFixture.h"

#include "model/AsyncTaskManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/pdfkit/PdfDocument.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

using namespace vltest;

namespace {

// Runs the background task thread dry: a marker queued behind everything sent so far comes back
// to the main thread after their main-thread halves.
void drainBackgroundTasks()
{
    AsyncTaskManager *tasks = AppStoreServices::current()->asyncTaskManager();
    bool done = false;
    tasks->performBlock([tasks, &done] { tasks->performBlockOnMain([&done] { done = true; }); });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
}

// This delegate names the view to zoom and leaves the other callbacks at their defaults, so the
// reader is not told about zooms or scrolls. Insets seen in the test can then come only from the
// layout pass.
struct ColumnZoom : ui::ScrollViewDelegate
{
    std::shared_ptr<ui::View> column;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return column.get(); }
};

} // namespace

TEST_F(ReaderScrollTest, APageDrawnTwiceSwapsToTheSpareAndANewSpareComesAFifthOfASecondLater)
{
    // The first view of page 1 enters the page in the set of pages drawn from this document. The
    // second view finds it there, which triggers the swap, and the set starts again with page 1
    // for the new document.
    reader->document().setRenderDocument(pdfkit::PdfDocument::open(m_path));
    const auto first = reader->document().renderDocument();
    auto one = pageView(1);
    auto again = pageView(1);
    const auto second = reader->document().renderDocument();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "the page views draw from the spare";
    EXPECT_EQ(reader->document().renderPageSet(), (QSet<qint64> { 1 })) << "the page set started again";
    EXPECT_FALSE(reader->document().spareRenderDocument()) << "the old document is let go, not kept";

    // Two waits are needed here: the fake clock releases the delayed call, and the drain then lets
    // the real background thread open the file and hand it over. Checking after only one of them
    // could miss a spare that came too early.
    advance(0.19);
    drainBackgroundTasks();
    EXPECT_FALSE(reader->document().spareRenderDocument()) << "not before 0.2 s";
    advance(0.01);
    drainBackgroundTasks();
    ASSERT_TRUE(reader->document().spareRenderDocument());
    EXPECT_NE(reader->document().spareRenderDocument(), second);
    const auto spare = reader->document().spareRenderDocument();

    // Page 1 is already in the set of the second document, so one more view of it swaps again,
    // this time to the spare that is ready.
    auto third = pageView(1);
    EXPECT_EQ(reader->document().renderDocument(), spare) << "the ready spare takes over";
    deliverPageImages();
    // A pixel of the drawn page is read to show that the swapped-in document really renders, not
    // merely that the pointers changed.
    EXPECT_EQ(third->cachedImage().qimage().pixelColor(100, 700), QColor(Qt::black));
}

TEST_F(ReaderScrollTest, TheSpareOfAProtectedFileIsUnlockedWithThePasswordTypedAtTheOpen)
{
    const QString locked = encryptedCopy(m_path, "render-secret.pdf");
    if (locked.isEmpty())
        FAIL() << "qpdf could not encrypt";
    reader->document().setUrl(QUrl::fromLocalFile(locked));
    struct Case
    {
        const char *why;
        const char *password;
        bool background;
        bool locked;
    } cases[] = {
        { "no password kept: it stays locked", "", false, true },
        { "the kept password unlocks it", "user", false, false },
        { "also when opened in the background", "user", true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The password is kept per file and has to be set before the spare is prepared, since
        // unlocking is part of preparing it.
        services.setPasswordForFile(locked, QString::fromLatin1(c.password));
        reader->document().swapRenderDocument(); // takes the spare, leaving none
        // The swap itself schedules a new spare for 0.2 s later. Cancelling that call leaves the
        // explicit one below as the only source of the spare under test.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(reader.get()));
        // True opens the spare within the call, false sends the work to the background thread. The
        // drain afterwards matters only for the background row.
        reader->document().prepareSpare(!c.background);
        drainBackgroundTasks();
        // A spare that could not be unlocked is still kept, so the first row finds one in place
        // and merely locked.
        ASSERT_TRUE(reader->document().spareRenderDocument());
        EXPECT_EQ(reader->document().spareRenderDocument()->isLocked(), c.locked);
    }
}

TEST_F(ReaderScrollTest, ASpareThatArrivesForAnotherFileOrAfterOneIsReadyIsDropped)
{
    reader->document().prepareSpare(false);
    // The address changes while the background open is under way. The result reaches the main
    // thread only during the drain below, so the reader is already on the other file when it
    // arrives.
    reader->document().setUrl(QUrl::fromLocalFile(m_path + QStringLiteral(".other")));
    drainBackgroundTasks();
    EXPECT_FALSE(reader->document().spareRenderDocument()) << "the reader shows another file now";

    reader->document().setUrl(QUrl::fromLocalFile(m_path));
    reader->document().prepareSpare(false);
    // The background open is sent first, then a spare is opened directly and fills the place. The
    // background one arrives during the drain, and comparing pointers shows that it did not
    // replace the spare already there.
    reader->document().prepareSpare(true);
    const auto ready = reader->document().spareRenderDocument();
    ASSERT_TRUE(ready);
    drainBackgroundTasks();
    EXPECT_EQ(reader->document().spareRenderDocument(), ready) << "a spare in place is kept";
}

TEST_F(ReaderScrollTest, ZoomedOutVerticalPagesStayCentredAfterAResizeAndZoomOneHasNoInsets)
{
    reader->setViewmode(1);
    // The scroll view also serves as the reader's own view, so hiding it near the end makes the
    // reader itself hidden.
    reader->setView(scroll);
    ColumnZoom zoom;
    zoom.column = std::make_shared<ui::View>(QRectF(0, 0, 800, 2400));
    scroll->addSubview(zoom.column);
    scroll->setContentSize(QSizeF(800, 2400));
    scroll->setDelegate(&zoom); // the column zooms without the reader hearing of it
    scroll->setMinimumZoomScale(0.25);
    scroll->setMaximumZoomScale(4);
    // The column is 800 wide, so at zoom 0.5 it takes 400. A width of 1000 leaves 600, or 300 on
    // each side, and a width of 600 leaves 200, or 100 on each side. At zoom 1 there are no insets
    // even though a width of 900 leaves 100 to spare.
    struct Case
    {
        const char *why;
        qreal zoom;
        qreal width;
        ui::EdgeInsets inset;
    } cases[] = {
        { "zoomed out to 0.5 in a wider window", 0.5, 1000, { 0, 300, 0, 300 } },
        { "and narrower again", 0.5, 600, { 0, 100, 0, 100 } },
        { "zoom 1: no insets", 1, 900, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        scroll->setZoomScale(c.zoom);
        // The horizontal offset starts off centre on purpose. With insets of 300 but the offset
        // still at -50, the room would be 50 on the left and 550 on the right, so the offset has
        // to be moved along with the insets.
        scroll->setContentOffset(QPointF(-50, 120));
        scroll->setFrame(QRectF(0, 0, c.width, 600));
        reader->viewWillLayoutSubviews();
        advance(0.49);
        // This check has force because each row expects other insets than the row before left
        // behind.
        EXPECT_NE(scroll->contentInset(), c.inset) << "0.5 s after the last layout pass";
        // A second layout pass at 0.49 s restarts the wait, so the insets arrive 0.99 s after the
        // first pass and 0.5 s after this one.
        reader->viewWillLayoutSubviews();
        advance(0.5);
        EXPECT_EQ(scroll->contentInset(), c.inset);
        if (c.zoom < 1) {
            const qreal left = zoom.column->frame().left() - scroll->contentOffset().x();
            const qreal right = c.width - (zoom.column->frame().right() - scroll->contentOffset().x());
            EXPECT_EQ(left, right) << "as much room on either side";
        }
        EXPECT_EQ(scroll->contentOffset().y(), 120) << "the vertical position is kept";
    }
    // The last row left no insets. Zoom 0.5 in a width of 900 would call for 250 on each side, so
    // insets that stay at zero show that the hidden reader did nothing.
    scroll->setHidden(true);
    scroll->setZoomScale(0.5);
    reader->viewWillLayoutSubviews();
    advance(1);
    EXPECT_EQ(scroll->contentInset(), ui::EdgeInsets {}) << "a hidden reader waits for its next layout";
    // The delegate is a local object and the scroll view outlives it, so it is detached before it
    // goes out of scope.
    scroll->setDelegate(nullptr);
}

TEST_F(ReaderScrollTest, ClosingTheBadgesDropsTheActiveReadersPendingNoteLineRefreshes)
{
    const QVariant params[] = { QVariant(), QVariantMap { { QStringLiteral("inScroll"), true } },
        QVariantMap { { QStringLiteral("NotesDirty"), true } },
        QVariantMap { { QStringLiteral("pageLoaded"), true } } };
    const void *self = &reader->noteLineRefresh(); // the pending refreshes are its delayed calls
    pane->noteMode = 1; // refreshes are scheduled only while the note line shows
    struct Case
    {
        const char *why;
        bool active;
        int left;
    } cases[] = {
        { "the active reader keeps only the unrelated refresh", true, 1 },
        { "another reader keeps them all", false, 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ActiveReader::setReader(c.active ? reader : nullptr);
        // Refreshes with different parameters wait side by side instead of replacing one another,
        // which is why the inactive row still counts 4.
        for (const QVariant &p : params)
            reader->refreshNotelineAsync(p, 0.5);
        reader->noteLineRefresh().dropPending();
        EXPECT_EQ(fnd::DelayedCalls::pendingCount(self), c.left);
        // Whatever a row leaves pending is cancelled, so the next count starts from zero.
        fnd::DelayedCalls::cancelAll(self);
    }
}

// In spite of its name, arrayOfFoldersInFolder returns the full paths of files, collected through
// all levels of sub-folders.
TEST_F(ReaderScrollTest, TheFilesOfAFolderAreListedWithTheirSubFolders)
{
    const QString root = QString::fromStdString(makeTempDir("epubfiles"));
    const QStringList files = { "a.png", "OEBPS/b.xhtml", "OEBPS/images/c.jpg", "OEBPS/.hidden.gif" };
    for (const QString &f : files) {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir(root).mkpath(QFileInfo(root + "/" + f).path());
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A branch made of folders alone must add nothing to the list.
    QDir(root).mkpath(QStringLiteral("empty/deeper"));
    QStringList listed = BookViewController::arrayOfFoldersInFolder(root);
    // Both lists are sorted, so the test does not depend on the order in which the files are
    // found.
    listed.sort();
    QStringList expected;
    for (const QString &f : files)
        expected << root + "/" + f;
    expected.sort();
    EXPECT_EQ(listed, expected) << "files only, hidden ones too, folders never";
    EXPECT_TRUE(BookViewController::arrayOfFoldersInFolder(root + "/missing").isEmpty());
}
