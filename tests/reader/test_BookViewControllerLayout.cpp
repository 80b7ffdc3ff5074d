// The reader's page layout: which page containers the tiling pass keeps and which page it makes
// current, slot geometry of the vertical layout under zoom, the position kept across a relayout,
// the layout switch and where it is stored, the notes of a page by book identity, and the highlight
// and blur modes.
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "model/CvModelTool.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeReaderPane.h"

#include <algorithm>

using namespace vltest;

namespace {

// A pane that places its reader where the test says and tells how many readers it holds.
struct FakePane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    // The same frame goes to whichever reader asks, so a test resizes its reader by assigning
    // frame and then calling layoutBookView().
    QRectF frameForBookViewController(const BookViewController *) override { return frame; }
    int bookViewControllerCount() const override { return count; }
    void drawingPenChanged(bool drawing) override { pen << drawing; }

    // At 800 points wide, a paged slot starts at 800 times the page index, so page 3 (index 2)
    // lies at offset 1600. The offsets written out in the tests build on this size.
    QRectF frame { 0, 0, 800, 600 };
    // The layout switch is stored only while this is 1, and a test sets 2 to play two readers side
    // by side.
    int count = 1;
    // One entry per call, in order. An empty list therefore means the pane was not told, which is
    // different from being told false.
    QList<bool> pen;
};

// Counts highlightModeChanged posts by the reader.
struct ModeChanges
{
    // The handler compares the sender itself, so posts by another reader do not count. It captures
    // this, so an instance must stay where it was built until its destructor runs.
    explicit ModeChanges(const void *reader)
    {
        token = fnd::NotificationCenter::defaultCenter().addHandler(notif::kHighlightModeChanged, nullptr,
            [this, reader](const fnd::Notification &n) { posts += n.sender() == reader; });
    }
    // Without the removal, a later post would run the handler on a counter that no longer exists.
    ~ModeChanges() { fnd::NotificationCenter::defaultCenter().removeObserverById(token); }
    int posts = 0;
    fnd::NotificationCenter::ObserverId token = 0;
};

// Sorted, so that a comparison tells which pages are held and not the order in which tiling made
// them. The order is checked separately, through first() on the unsorted list.
QList<quint64> indices(const QList<std::shared_ptr<PDFPageScrollView>> &pages)
{
    QList<quint64> out;
    for (const auto &page : pages)
        out << page->index();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// A reader over six 600 x 800 pages in a pane that gives it 800 x 600 points, its view loaded and
// laid out in the paged layout.
class LayoutTest : public PageViewTest
{
protected:
    // The base set-up runs first because tool() and reader are used right after it. The status is
    // cleared before a test loads the view, so the first layout is already the paged one.
    void SetUp() override
    {
        PageViewTest::SetUp();
        tool()->setUiStatus({}); // the paged layout, whatever an earlier test switched to
        pane = std::make_shared<FakePane>();
        reader->setReaderPane(pane);
    }
    void TearDown() override
    {
        pane.reset();
        PageViewTest::TearDown();
    }
    // Loads the reader's view and lays it out in the pane's frame.
    CvUIBookScrollView &load()
    {
        reader->view();
        // Forced, because an unforced layout ignores a frame that is unchanged or narrower than
        // 200 points.
        reader->layout().layoutBookView(true);
        auto *scroll = dynamic_cast<CvUIBookScrollView *>(reader->view());
        EXPECT_NE(scroll, nullptr) << "the paging scroll view is the reader's view";
        return *scroll;
    }
    std::shared_ptr<FakePane> pane;
};

TEST_F(LayoutTest, TilingKeepsHalfASlotEitherSideAndMakesTheCentrePageCurrent)
{
    // At offset 1600 the view shows 1600 to 2400, and half a slot on each side widens that to 1200
    // to 2800, which touches indices 1, 2 and 3. At 2000 the widened span is 1600 to 3200, which
    // touches only 2 and 3. The part shown there, 2000 to 2800, already covers both, so the last
    // row gives the same pages with or without the margin.
    const struct
    {
        const char *why;
        double offset;
        bool lowMemory;
        QList<quint64> pages;
        // Counted from 1, while pages holds indices counted from 0. At offset 2000 the quotient
        // 2000 / 800 = 2.5 has to count as index 2, which is page 3.
        int currPage;
        qint64 firstConfigured;
    } cases[] = {
        { "page 3 shown exactly: its neighbours are half a slot away on both sides", 1600, false, { 1, 2, 3 },
            3, 2 },
        { "low memory keeps only the pages of a PDF that show", 1600, true, { 2 }, 3, 2 },
        { "half a slot on: page 2 leaves; the centre truncates, so page 3 stays current", 2000, false,
            { 2, 3 }, 3, 2 },
    };
    CvUIBookScrollView &scroll = load();
    // The offsets in the table only mean what their rows say if the view really is 800 points
    // wide, so a different size stops the test here.
    ASSERT_EQ(scroll.bounds().size(), QSizeF(800, 600));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.lowMemory)
            fnd::NotificationCenter::defaultCenter().post(fnd::MemoryPressureWatcher::kMemoryWarningName);
        // Containers left from the row before would hide whether this pass makes the right ones,
        // and would also spoil the check of which one comes first.
        reader->layout().clearPages();
        scroll.setContentOffset({ c.offset, 0 });
        reader->layout().tilePages();
        EXPECT_EQ(indices(reader->layout().visiblePages()), c.pages);
        EXPECT_EQ(reader->currPage(), c.currPage);
        // An empty list has to stop the test here, because first() below needs an element.
        ASSERT_FALSE(reader->layout().visiblePages().isEmpty());
        EXPECT_EQ(qint64(reader->layout().visiblePages().first()->index()), c.firstConfigured)
            << "the page at the leading edge is placed, and starts rendering, first";
        for (const auto &page : reader->layout().visiblePages())
            EXPECT_EQ(page->frame(), QRectF(page->index() * 800.0, 0, 800, 600)) << "slots abut";
    }
}

TEST_F(LayoutTest, WithNoBookTilingMakesNoContainer)
{
    // The book is taken away before the view loads, so the first layout already runs with no pages
    // and cannot leave a container behind for the later checks to find.
    reader->document().setHandle(nullptr);
    load();
    reader->layout().tilePages();
    EXPECT_EQ(reader->imageCount(), 0);
    EXPECT_TRUE(reader->layout().visiblePages().isEmpty());
    EXPECT_FALSE(reader->layout().isDisplayingPageForIndex(0));
}

TEST_F(LayoutTest, VerticalZoomScalesTheContentButNotTheSlots)
{
    CvUIBookScrollView &scroll = load();
    reader->layout().transLayoutDir();
    // About 1066.67 points, so index 2 starts at 2133.33 and six slots make a column of 6400.
    const double h = 800 * 4.0 / 3.0; // slot height: the view's width times the page ratio
    ASSERT_EQ(reader->layout().frameForPageAtIndex(2), QRectF(0, 2 * h, 800, h));
    EXPECT_EQ(reader->layout().contentSize(), QSizeF(800, 6 * h));

    scroll.setZoomScale(2);
    ASSERT_DOUBLE_EQ(scroll.zoomScale(), 2);
    EXPECT_EQ(reader->layout().contentSize(), QSizeF(1600, 12 * h)) << "both directions double";
    EXPECT_EQ(reader->layout().frameForPageAtIndex(2), QRectF(0, 2 * h, 800, h)) << "slots stay unzoomed";

    // Page 3's top at zoom 2: the 300 unzoomed points shown hold the top of page 3 only. Without
    // converting into the zoom view, tiling would pick pages 4 to 5.
    reader->layout().clearPages();
    // The offset is in zoomed points, 4266.67, which is 2133.33 in the column's own points, and
    // the view then reaches to 2433.33. Index 1 ends exactly at 2133.33, so the margin above
    // brings it in, while index 3 starts only at 3200 and stays out.
    scroll.setContentOffset({ 0, 2 * h * 2 });
    reader->layout().tilePages();
    EXPECT_EQ(indices(reader->layout().visiblePages()), (QList<quint64> { 1, 2 }));
    EXPECT_EQ(reader->currPage(), 3);
}

TEST_F(LayoutTest, ARelayoutKeepsThePageAndIgnoresUnchangedOrNarrowFramesUnlessForced)
{
    // The expected offset is twice the expected width, since page 3 has two slots before it: 1600
    // at 800, 2000 at 1000 and 300 at 150. An ignored frame must leave both width and offset as
    // they were.
    const struct
    {
        const char *why;
        QRectF frame;
        bool force;
        double width;
        double offset;
    } cases[] = {
        { "an unchanged frame does nothing", { 0, 0, 800, 600 }, false, 800, 1600 },
        { "a frame narrower than 200 points is ignored", { 0, 0, 150, 600 }, false, 800, 1600 },
        { "a wider frame keeps page 3 in view", { 0, 0, 1000, 600 }, false, 1000, 2000 },
        { "forced, even a narrow frame is taken, still at page 3", { 0, 0, 150, 600 }, true, 150, 300 },
    };
    CvUIBookScrollView &scroll = load();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        pane->frame = { 0, 0, 800, 600 };
        // Each row starts again from 800 points at page 3. The forced layout brings back that
        // width even after a row that changed it, so the order of the rows does not matter.
        reader->layout().layoutBookView(true);
        reader->layout().setPageAtIndex(2);
        ASSERT_EQ(reader->currPage(), 3);
        pane->frame = c.frame;
        reader->layout().layoutBookView(c.force);
        EXPECT_EQ(scroll.frame().width(), c.width);
        EXPECT_EQ(scroll.contentOffset(), QPointF(c.offset, 0));
        // Tiling works out the current page from the new offset, so the check below does not
        // merely read the number set before the relayout.
        reader->layout().tilePages();
        EXPECT_EQ(reader->currPage(), 3);
    }
}

TEST_F(LayoutTest, TheLayoutSwitchKeepsThePageAndIsStoredOnlyForAReaderAlone)
{
    const struct
    {
        const char *why;
        int readers;
        // An invalid QVariant equals what QVariantMap::value() gives for a missing key, so the
        // second row demands that nothing was stored at all, not that a zero was.
        QVariant stored;
    } cases[] = {
        { "a reader alone sets the default layout", 1, 1 },
        { "side by side each reader keeps its own layout", 2, QVariant() },
    };
    load();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        tool()->setUiStatus({});
        // The row before ends in the vertical layout, so this goes back to the paged one. It is
        // itself a layout switch and may store the mode.
        if (reader->viewmode() != 0)
            reader->layout().transLayoutDir();
        // Replacing the status after the switch back removes any mode which that switch stored.
        // What is found at the end can then come only from the switch under test.
        tool()->setUiStatus({ { QStringLiteral("other"), 7 } });
        reader->layout().setPageAtIndex(2);
        pane->count = c.readers;
        reader->layout().transLayoutDir();
        EXPECT_EQ(reader->viewmode(), 1);
        EXPECT_EQ(reader->currPage(), 3) << "the vertical layout opens at the same page";
        const QVariantMap status = tool()->getUiStatus().value_or(QVariantMap());
        EXPECT_EQ(status.value(QStringLiteral("bookviewmode")), c.stored);
        // The switch has to add its key to the status it finds. Writing a new map with the mode
        // alone would lose this entry.
        EXPECT_EQ(status.value(QStringLiteral("other")), 7) << "the rest of the status stays";
    }
}

// The vertical column zooms as a whole while its slots stay unzoomed; a switch must count the
// page in slots as the zoomed column shows them, and undo the column's zoom while its zoom view
// can still zoom.
TEST_F(LayoutTest, SwitchingLayoutsAtAnyZoomLandsOnTheSamePageAndKeepsTheBooksZoom)
{
    // Take page 5 at zoom 1.5: its top is at 4 * 1066.67 * 1.5 = 6400. Divided by the zoomed slot
    // of 1600 that is index 4, but divided by the unzoomed 1066.67 it is index 6, in a book whose
    // last index is 5.
    const struct
    {
        const char *why;
        float zoom;
        int page;
    } cases[] = {
        { "unzoomed", 1, 3 },
        { "zoomed in: counted in unzoomed slots the offset would point past the last page", 1.5f, 5 },
        { "zoomed out: paged pages do not go below 1, the book keeps its zoom", 0.5f, 4 },
        { "the last page at twice the size", 2, 6 },
    };
    CvUIBookScrollView &scroll = load();
    const double h = 800 * 4.0 / 3.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Only the first row switches here, since each row ends in the vertical layout.
        if (reader->viewmode() == 0)
            reader->layout().transLayoutDir();
        // The zoom comes before the page, because the offset that setPageAtIndex() has to reach
        // depends on it.
        reader->setPdfZoomScale(c.zoom);
        ASSERT_DOUBLE_EQ(scroll.zoomScale(), c.zoom);
        reader->layout().setPageAtIndex(c.page - 1);
        ASSERT_EQ(reader->currPage(), c.page);

        reader->layout().transLayoutDir();
        ASSERT_EQ(reader->viewmode(), 0);
        EXPECT_DOUBLE_EQ(scroll.zoomScale(), 1) << "the column's zoom is undone";
        EXPECT_EQ(scroll.contentOffset(), QPointF(800.0 * (c.page - 1), 0));
        EXPECT_EQ(reader->currPage(), c.page);
        const auto paged = reader->currPageView();
        ASSERT_TRUE(paged) << "the page has its container";
        // The bounds of a scroll view start at its content offset, so this compares position as
        // well as size: for page 5 both start at x 3200.
        EXPECT_EQ(paged->frame(), scroll.bounds()) << "and it fills the view";
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), c.zoom) << "the book's zoom is kept";
        // Zoom 0.5 opens the paged page at 1 and zoom 1.5 opens it at 1.5. The book's own value is
        // checked separately above, because the way back to the column needs the 0.5 again.
        EXPECT_DOUBLE_EQ(paged->zoomScale(), qMax(1.0, double(c.zoom))) << "the page opens at it";
        EXPECT_FLOAT_EQ(paged->imageView()->currZoom(), float(paged->zoomScale()))
            << "its picture is not scaled by the column's old zoom as well";

        reader->layout().transLayoutDir();
        ASSERT_EQ(reader->viewmode(), 1);
        EXPECT_DOUBLE_EQ(scroll.zoomScale(), c.zoom) << "the column takes the book's zoom again";
        // The reverse of the count above: page 5 at 1.5 returns to 4 * 1066.67 * 1.5 = 6400.
        EXPECT_DOUBLE_EQ(scroll.contentOffset().y(), (c.page - 1) * h * c.zoom);
        EXPECT_EQ(reader->currPage(), c.page);
        const auto column = reader->currPageView();
        ASSERT_TRUE(column);
        EXPECT_DOUBLE_EQ(column->convertRectTo(column->bounds(), &scroll).top(), scroll.bounds().top())
            << "the page's top is at the top of the view";
    }
}

TEST_F(LayoutTest, AVerticalRelayoutAtZoomKeepsThePageInView)
{
    CvUIBookScrollView &scroll = load();
    reader->layout().transLayoutDir();
    reader->setPdfZoomScale(2);
    reader->layout().setPageAtIndex(3);
    pane->frame = { 0, 0, 1000, 600 };
    // Not forced, since the new width alone has to trigger the relayout. Slots grow from 1066.67
    // to 1333.33 points, so page 4's zoomed top moves from 6400 to 8000. An offset left at 6400
    // would lie 2.4 zoomed slots down, inside page 3.
    reader->layout().layoutBookView(false);
    reader->layout().tilePages();
    EXPECT_EQ(reader->currPage(), 4);
    const double h = 1000 * 4.0 / 3.0;
    EXPECT_DOUBLE_EQ(scroll.contentOffset().y(), 3 * h * 2) << "page 4's top, zoomed";
    EXPECT_EQ(scroll.contentSize(), QSizeF(2000, 6 * h * 2));
    const auto page = reader->currPageView();
    ASSERT_TRUE(page);
    // Converting into the scroll view's coordinates takes in the column's zoom: a slot of 1000 by
    // 1333.33 at y 4000 comes out as 2000 by 2666.67 at y 8000.
    EXPECT_EQ(page->convertRectTo(page->bounds(), &scroll), QRectF(0, 3 * h * 2, 2000, h * 2))
        << "the slot drawn where the offset points, at the column's scale";
}

TEST_F(PageViewTest, TheReaderFindsTheNotesOfAPageByEitherLengthOfBookIdentity)
{
    // The two long identities share their first 32 characters and differ in the second half. That
    // lets the rows tell a match on the first half from a match on the whole.
    const QString short1 = QString(32, QLatin1Char('a'));
    const QString long1 = short1 + QString(32, QLatin1Char('b'));
    const QString long2 = short1 + QString(32, QLatin1Char('c'));
    const struct
    {
        QString id;
        QString book;
        QString topic;
        int start, end;
    } notes[] = {
        { "short", short1, "T1", 2, 2 },
        { "long", long1, "T1", 1, 3 },
        { "otherLong", long2, "T1", 2, 2 },
        { "otherTopic", short1, "T2", 2, 2 },
        { "otherBook", QString(32, QLatin1Char('f')), "T1", 2, 2 },
        { "later", short1, "T1", 4, 5 },
    };
    for (const auto &n : notes)
        insert(QStringLiteral("BookNote"),
            { { "noteid", n.id }, { "bookmd5", n.book }, { "topicid", n.topic }, { "startpage", n.start },
                { "endpage", n.end } });
    // Both ends of a note's page span count: the note on pages 1 to 3 is found on 2 and 3, and the
    // one on 4 to 5 is found on 5 but not on 6.
    const struct
    {
        const char *why;
        QString book;
        QString topic;
        int page;
        QStringList found;
    } cases[] = {
        { "a 32-character identity finds every note whose identity begins with it", short1, "T1", 2,
            { "long", "otherLong", "short" } },
        { "a 64-character identity finds notes under its first half or itself", long1, "T1", 2,
            { "long", "short" } },
        { "another long identity sharing the first half is not the same book", long2, "T1", 2,
            { "otherLong", "short" } },
        { "a note spanning pages shows on each of them", long1, "T1", 3, { "long" } },
        { "the last page of a span counts", short1, "T1", 5, { "later" } },
        { "another notebook's notes stay out", short1, "T2", 2, { "otherTopic" } },
        { "no note on the page", short1, "T1", 6, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QStringList found;
        for (const auto &note : reader->layout().getBookNotes(c.book, c.topic, c.page))
            found << note->noteid();
        // The lookup is not held to an order. The expected lists are written in sorted order to
        // match.
        found.sort();
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(LayoutTest, HighlightModesCancelTheLassoAndTellThePaneWhenThePenSwitches)
{
    // The rows build on each other, because each starts from the mode the one before left: mode 1
    // twice tests the repeat, and mode 4 counts as pen still on only because 5 came just before
    // it.
    const struct
    {
        const char *why;
        qint64 mode;
        bool cancelsLasso;
        QList<bool> pen;
    } cases[] = {
        { "another tool cancels a running lasso", 1, true, {} },
        { "the same tool again cancels nothing", 1, false, {} },
        { "the pen goes on", 5, true, { true } },
        { "another tool with the pen still on leaves the pane alone", 4, true, {} },
        { "the pen goes off", 0, true, { false } },
    };
    load();
    const auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    window->addSubview(reader->sharedView()); // a lasso is drawn over the window
    ModeChanges changes(reader.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        pane->pen.clear();
        changes.posts = 0;
        // The second row leaves its lasso running, so a new one is begun only where the last call
        // cancelled it.
        if (!reader->lasso().lassoView())
            reader->lasso().beginLasso({ 100, 100 });
        // Without a running lasso the check for a cancelled one would pass although nothing had
        // been cancelled.
        ASSERT_TRUE(reader->lasso().lassoView());
        reader->setHighlightMode(c.mode);
        EXPECT_EQ(reader->highlightMode(), c.mode);
        EXPECT_EQ(reader->lasso().lassoView() == nullptr, c.cancelsLasso);
        EXPECT_EQ(pane->pen, c.pen);
        EXPECT_EQ(changes.posts, 1) << "every call tells the page views";
    }
}

TEST_F(LayoutTest, TheBlurModeRebuildsThePagesOnlyWhenItChanges)
{
    CvUIBookScrollView &scroll = load();
    scroll.setContentOffset({ 1600, 0 });
    reader->layout().tilePages();
    ModeChanges changes(reader.get());
    const struct
    {
        const char *why;
        bool blur;
        bool rebuilt;
    } cases[] = {
        { "covers on: every page is made again", true, true },
        { "still on: nothing happens", true, false },
        { "covers off: made again without them", false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // This copy holds the old containers alive through the call. A new container therefore
        // cannot take the address of an old one, and comparing pointers reliably tells whether it
        // was made again.
        const auto before = reader->layout().visiblePages();
        changes.posts = 0;
        reader->setBlurMode(c.blur);
        // Read straight after the call with no tiling in between, so setBlurMode() itself has to
        // put the new containers in place.
        const auto after = reader->layout().visiblePages();
        EXPECT_EQ(indices(after), (QList<quint64> { 1, 2, 3 }));
        bool shared = false;
        // A single container kept from before sets shared, so a rebuild passes only if all of them
        // are new.
        for (const auto &page : after)
            shared |= before.contains(page);
        EXPECT_EQ(!shared, c.rebuilt);
        EXPECT_EQ(changes.posts, c.rebuilt ? 1 : 0);
    }
    changes.posts = 0;
    reader->setBlurWidth(30);
    EXPECT_EQ(changes.posts, 1);
    EXPECT_EQ(reader->blurWidth(), 30);
}
