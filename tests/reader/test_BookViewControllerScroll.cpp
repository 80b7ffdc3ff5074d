// The reader's scrolling: the note badges closed while the page moves and reopened 0.5 s after the
// last end (active reader only), zoom limits pinned during a drag, the book header, the deferred
// note line, vertical stepping, zoom in the vertical layout, and the slider's label, page and
// buttons, and the zoom input the window gives the reader. Time runs on the fake clock.
#include "reader/ReaderDocument.h"
#include "reader/ReaderScrollFixture.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/Window.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageScroller.h"
#include "reader/PageSlider.h"
#include "reader/PdfExportJob.h"
#include "support/FakeNoteLineLink.h"

#include <map>

using namespace vltest;

namespace {

// The paging scroll view zooms the reader's page column, which the view set-up provides; here a
// plain content view stands in for it and every other call goes to the reader.
struct ColumnZoom : ui::ScrollViewDelegate
{
    // Has to be set before the delegate is installed, because the callbacks below use it without
    // checking for null.
    BookViewController *reader = nullptr;
    std::shared_ptr<ui::View> column;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return column.get(); }
    void scrollViewDidZoom(ui::ScrollView *s) override { reader->scrollViewDidZoom(s); }
    void scrollViewDidScroll(ui::ScrollView *s) override { reader->scrollViewDidScroll(s); }
};

// A pane that gives its reader the window's whole 800 x 600.
struct WholeWindowPane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    QRectF frameForBookViewController(const BookViewController *) override { return { 0, 0, 800, 600 }; }
};

// A reader with its own view set-up (its recognisers among them) filling a window.
class ReaderZoomInputTest : public PageViewTest
{
protected:
    // The base set-up comes first because the reader and the tool are used right after it. The
    // pane is in place before the window and the layout pass, so its 800 x 600 frame is available
    // when the pages are laid out.
    void SetUp() override
    {
        PageViewTest::SetUp();
        tool()->setUiStatus({}); // the paged layout
        pane = std::make_shared<WholeWindowPane>();
        reader->setReaderPane(pane);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
        window->setRootViewController(reader);
        reader->layout().layoutBookView(true);
    }
    // Takes things down in the reverse order: the window lets go of the reader and is destroyed
    // before the base class tears down what the reader relies on.
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        window.reset();
        PageViewTest::TearDown();
    }
    std::shared_ptr<WholeWindowPane> pane;
    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(ReaderScrollTest, NoteBadgesCloseWhenThePageMovesAndReopenHalfASecondAfterTheLastEnd)
{
    using Step = std::pair<const char *, double>; // event, then seconds of waiting
    // A step is an event followed by a wait. In the fling row the drag ends at 0 s, the fling
    // begins at 0.3 s and cancels the reopening due at 0.5 s, and its end at 0.6 s sets a new one
    // for 1.1 s, which gives two closings and one reopening.
    struct Case
    {
        const char *why;
        bool active;
        std::vector<Step> steps;
        QStringList posted;
    } cases[] = {
        { "not before half a second", true, { { "beginDrag", 0.1 }, { "endDrag", 0.49 } },
            { "CloseAllFootBadge" } },
        { "a drag closes at once and reopens 0.5 s after it ends", true,
            { { "beginDrag", 0.1 }, { "endDrag", 0.5 } }, { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a fling closes again and its end restarts the wait", true,
            { { "beginDrag", 0 }, { "endDrag", 0.3 }, { "beginDecelerating", 0.3 },
                { "endDecelerating", 0.5 } },
            { "CloseAllFootBadge", "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "each end restarts the half second", true,
            { { "beginDrag", 0 }, { "endDrag", 0.3 }, { "endDecelerating", 0.3 } }, { "CloseAllFootBadge" } },
        { "a pinch of the paging view", true, { { "beginZoom", 0.1 }, { "endZoom", 0.5 } },
            { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a drag of a page container", true, { { "pageBeginDrag", 0.1 }, { "pageEndDrag", 0.5 } },
            { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a pinch of a page container", true, { { "pageBeginZoom", 0.1 }, { "pageEndZoom", 0.5 } },
            { "CloseAllFootBadge", "OpenAllFootBadge" } },
        { "a reader that is not the active one never posts", false,
            { { "beginDrag", 0.1 }, { "endDrag", 0.3 }, { "pageBeginZoom", 0 }, { "pageEndDrag", 0.6 } },
            {} },
    };
    ui::ScrollView *s = scroll.get();
    // Page containers report through the page observer and the paging view through the scroll view
    // callbacks. Both routes must lead to the same badge posts, so both are driven from one table.
    const std::map<std::string, std::function<void()>> events = {
        { "beginDrag", [&] { reader->scrollViewWillBeginDragging(s); } },
        { "endDrag", [&] { reader->scrollViewDidEndDragging(s, true); } },
        { "beginDecelerating", [&] { reader->scrollViewWillBeginDecelerating(s); } },
        { "endDecelerating", [&] { reader->scrollViewDidEndDecelerating(s); } },
        { "beginZoom", [&] { reader->scrollViewWillBeginZooming(s, nullptr); } },
        { "endZoom", [&] { reader->scrollViewDidEndZooming(s, nullptr, 1); } },
        { "pageBeginDrag", [&] { reader->pageObserver().beginDragging(); } },
        { "pageEndDrag", [&] { reader->pageObserver().endDragging(); } },
        { "pageBeginZoom", [&] { reader->pageObserver().beginZoom(); } },
        { "pageEndZoom", [&] { reader->pageObserver().endZoom(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ActiveReader::setReader(c.active ? reader : nullptr);
        posted.clear();
        for (const auto &[event, wait] : c.steps) {
            // Looking the event up with at() throws on a misspelt name, where operator[] would not
            // even compile on this const map.
            events.at(event)();
            advance(wait);
        }
        // The posts are compared before the extra second below. A reopening that is merely still
        // pending, as in the first row, is therefore not counted.
        EXPECT_EQ(posted, c.posted);
        advance(1); // nothing left pending for the next row
        // The pending calls are tied to the reader, which all rows share, so any that remain are
        // cancelled before the next row changes the active reader.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(reader.get()));
    }
}

TEST_F(ReaderScrollTest, ADragPinsTheZoomLimitsUnlessAPinchRunsAndRestoresThemAfter)
{
    struct Case
    {
        const char *why;
        bool pinching;
        qreal minDuring, maxDuring;
    } cases[] = {
        { "no pinch zoom during a drag", false, 1, 1 },
        { "a drag inside a pinch leaves the limits", true, 0.5, 4 },
    };
    // The limits are set afresh for each row. In the plain row both become 1 when the drag begins,
    // which leaves a pinch no range to zoom in, and the old 0.5 and 4 return as soon as the drag
    // ends, without any wait.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(4);
        // The pinch has to begin before the drag, because the start of the drag is where the
        // limits are either pinned or left alone.
        if (c.pinching)
            reader->scrollViewWillBeginZooming(scroll.get(), nullptr);
        reader->scrollViewWillBeginDragging(scroll.get());
        EXPECT_EQ(scroll->minimumZoomScale(), c.minDuring);
        EXPECT_EQ(scroll->maximumZoomScale(), c.maxDuring);
        reader->scrollViewDidEndDragging(scroll.get(), false);
        if (c.pinching)
            reader->scrollViewDidEndZooming(scroll.get(), nullptr, 1);
        EXPECT_EQ(scroll->minimumZoomScale(), 0.5);
        EXPECT_EQ(scroll->maximumZoomScale(), 4);
    }
}

TEST_F(ReaderScrollTest, TheBookHeaderHidesWhileThePageIsDraggedUnlessTheContentsAreOpen)
{
    struct Case
    {
        const char *why;
        bool pageContainer;
        bool contentsOpen;
        bool hiddenDuring;
    } cases[] = {
        { "a drag of the paging view hides it", false, false, true },
        { "the contents popover keeps it", false, true, false },
        { "a page container's drag hides it", true, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        pane->summary = c.contentsOpen;
        // The header is made visible again, so that a row cannot pass on the state an earlier one
        // left.
        pane->header->setHidden(false);
        c.pageContainer ? reader->pageObserver().beginDragging()
                        : reader->scrollViewWillBeginDragging(scroll.get());
        EXPECT_EQ(pane->header->isHidden(), c.hiddenDuring);
        c.pageContainer ? reader->pageObserver().endDragging()
                        : reader->scrollViewDidEndDragging(scroll.get(), false);
        advance(0.49);
        // The same expectation holds during the drag and 0.49 s after it. In the contents row that
        // means the header stays visible throughout, without hiding for a moment once the drag is
        // over.
        EXPECT_EQ(pane->header->isHidden(), c.hiddenDuring) << "still hidden just after the end";
        advance(0.01);
        EXPECT_FALSE(pane->header->isHidden()) << "back 0.5 s after the drag";
    }
}

TEST_F(ReaderScrollTest, ScrollingTilesAndRefreshesTheNoteLineOnceItPauses)
{
    const auto line = std::make_shared<vltest::FakeNoteLineLink>();
    line->installOn(*reader);
    const auto &notelines = line->updates;
    pane->noteMode = 1;
    // The scrolls come 0.03 s apart, closer than the 0.05 s delay. A refresh counted from the
    // first scroll would fire at 0.05 s, inside the loop; with each scroll restarting the wait,
    // the last one at 0.06 s makes it due at 0.11 s.
    for (int i = 0; i < 3; ++i) {
        scroll->setContentOffset(reader->layout().frameForPageAtIndex(i).topLeft());
        reader->scrollViewDidScroll(scroll.get());
        bool shown = false;
        // Page indexes count from zero, so the index is compared with i while the message names
        // page i + 1.
        for (const auto &page : reader->layout().visiblePages())
            shown = shown || page->index() == quint64(i);
        EXPECT_TRUE(shown) << "each scroll places the page it shows, page " << i + 1;
        advance(0.03);
    }
    EXPECT_EQ(notelines.size(), 0) << "each scroll pushes the refresh back";
    advance(0.02);
    EXPECT_EQ(notelines.size(), 1) << "once 0.05 s after the last scroll";

    // In this mode the refresh must happen inside the scroll callback itself, which is why the
    // count is checked without moving the clock.
    reader->pdfExport().setSyncmode(true);
    reader->scrollViewDidScroll(scroll.get());
    EXPECT_EQ(notelines.size(), 2) << "rendering to PDF refreshes at once";
    reader->pdfExport().setSyncmode(false);

    // The count stays at 2 from here on: with the note line hidden, a scroll schedules nothing,
    // even after a full second.
    pane->noteMode = 0;
    reader->scrollViewDidScroll(scroll.get());
    advance(1);
    EXPECT_EQ(notelines.size(), 2) << "no note line shown, no refresh";
}

TEST_F(ReaderScrollTest, VerticalSteppingStaysInsideTheContentAndOnlyInTheVerticalLayout)
{
    // The reader's view is 700 high and a page step is that height less 100, so 600. The row for a
    // page up goes from 1000 to 400 accordingly.
    reader->setView(std::make_shared<ui::View>(QRectF(0, 0, 800, 700))); // a page step is 600
    // Steps are cut off at both ends of the content. From 2300 a step of 200 would reach 2500, but
    // content of 3000 on a 600-high screen ends at 2400. For content of 400 that limit would be
    // negative, so the position stays at 0.
    struct Case
    {
        const char *why;
        int viewmode;
        qreal contentHeight, startY;
        std::function<void(BookViewController &)> step;
        qreal endY;
    } cases[] = {
        { "up", 1, 3000, 500, [](auto &r) { r.verticalScrollup(200); }, 300 },
        { "up stops at the top", 1, 3000, 100, [](auto &r) { r.verticalScrollup(200); }, 0 },
        { "down", 1, 3000, 500, [](auto &r) { r.verticalScrolldown(200); }, 700 },
        { "down stops at the last screen", 1, 3000, 2300, [](auto &r) { r.verticalScrolldown(200); }, 2400 },
        { "content shorter than the view stays at the top", 1, 400, 0,
            [](auto &r) { r.verticalScrolldown(200); }, 0 },
        { "a page down is the height less 100", 1, 3000, 0,
            [](auto &r) { r.pageScroller().pageDown(r.view()->bounds().height()); }, 600 },
        { "a page up", 1, 3000, 1000, [](auto &r) { r.pageScroller().pageUp(r.view()->bounds().height()); },
            400 },
        { "the paged layout does not step", 0, 3000, 500, [](auto &r) { r.verticalScrolldown(200); }, 500 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The layout is set before the content and the starting offset, so the step finds the
        // row's own position and not what the previous row left.
        reader->setViewmode(c.viewmode);
        scroll->setContentSize(QSizeF(800, c.contentHeight));
        scroll->setContentOffset(QPointF(0, c.startY));
        c.step(*reader);
        EXPECT_EQ(scroll->contentOffset(), QPointF(0, c.endY));
    }
}

// The platform's zoom input: a touch pad pinch becomes two touches at the pointer for the pinch
// recognisers there, and Ctrl with the wheel (the Command-wheel) zooms a step about the pointer.
// The vertical column zooms as a whole, in the paged layout the page under the pointer; either way
// it becomes the book's zoom. The reader's own pinch recogniser (which has no effect) must not
// take the pinch from the scroll views.
TEST_F(ReaderZoomInputTest, PinchAndCommandWheelZoomTheReaderInBothLayouts)
{
    enum class Input { Pinch, CommandWheel };
    const struct
    {
        const char *why;
        bool vertical;
        Input input;
    } cases[] = {
        { "vertical, pinch: the column's own pinch", true, Input::Pinch },
        { "vertical, Command-wheel: the column steps", true, Input::CommandWheel },
        { "paged, pinch: the page container under the pointer", false, Input::Pinch },
        { "paged, Command-wheel: the page container steps", false, Input::CommandWheel },
    };
    const QPointF pointer(400, 300);
    // The input events carry their own times, separate from the fake clock. The value only grows
    // through all rows, so no event seems to come before an earlier one.
    double time = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // transLayoutDir switches to the other layout, so it is called only when the reader is not
        // yet in the one the row needs. Calling it for every row would leave the second row in the
        // paged layout.
        if ((reader->viewmode() != 0) != c.vertical)
            reader->layout().transLayoutDir();
        // Each row starts again from zoom 1. Otherwise the check for more than 1.2 could pass on
        // the zoom an earlier row left behind.
        reader->setPdfZoomScale(1);
        ASSERT_FALSE(reader->layout().visiblePages().isEmpty());
        if (c.input == Input::Pinch) {
            EXPECT_TRUE(window->sendPinch(ui::Window::PinchPhase::Began, pointer, 1, time));
            // The pinch grows in two steps, to 1.2 and then to 1.6. Asking for more than 1.2
            // afterwards means the zoom must follow beyond the first step, without requiring the
            // full 1.6.
            window->sendPinch(ui::Window::PinchPhase::Changed, pointer, 1.2, time += 0.05);
            window->sendPinch(ui::Window::PinchPhase::Changed, pointer, 1.6, time += 0.05);
            window->sendPinch(ui::Window::PinchPhase::Ended, pointer, 1.6, time += 0.05);
        } else {
            EXPECT_TRUE(window->sendScrollWheel(pointer, QPointF(0, 10), false, time += 1,
                ui::KeyModifierCommand, ui::Event::ScrollPhase::None));
        }
        // A second passes between rows, so the input of the next row does not look like a
        // continuation of this one.
        time += 1;
        EXPECT_GT(reader->pdfZoomScale(), 1.2f) << "the book's zoom follows";
        // The two layouts keep the zoom in different scroll views: the paging view for the
        // vertical column, the current page's container in the paged layout. Whichever carries it
        // must agree with the book's zoom.
        if (c.vertical)
            EXPECT_DOUBLE_EQ(reader->pagingScrollView()->zoomScale(), reader->pdfZoomScale());
        else
            EXPECT_DOUBLE_EQ(reader->currPageView()->zoomScale(), reader->pdfZoomScale());
    }
}

TEST_F(ReaderScrollTest, ZoomingTheVerticalColumnCentresItBelowOneAndSetsThePdfZoom)
{
    ColumnZoom zoom;
    zoom.reader = reader.get();
    zoom.column = std::make_shared<ui::View>(QRectF(0, 0, 800, 2400));
    scroll->addSubview(zoom.column);
    scroll->setContentSize(QSizeF(800, 2400));
    scroll->setDelegate(&zoom);
    scroll->setMinimumZoomScale(0.25);
    scroll->setMaximumZoomScale(4);
    auto page = std::make_shared<PDFPageScrollView>(QRectF(0, 0, 800, 600));
    scroll->addSubview(page);
    // Placing the page at index 0 makes it one of the pages the reader updates when the zoom
    // changes.
    reader->layout().configurePage(page, 0);
    // At 0.5 the 800-wide column shrinks to 400, which leaves 200 on each side. The rows build on
    // one another: the paged row expects a book zoom of 1 because the row before set it, and the
    // scroll view's 0.5 must not overwrite that.
    struct Case
    {
        const char *why;
        int viewmode;
        qreal zoom;
        ui::EdgeInsets inset;
        float pdfZoom;
    } cases[] = {
        { "zoomed out: equal side insets", 1, 0.5, { 0, 200, 0, 200 }, 0.5f },
        { "zoomed in: no insets", 1, 2, {}, 2 },
        { "back at 1", 1, 1, {}, 1 },
        { "the paged layout's own view is left alone", 0, 0.5, {}, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setViewmode(c.viewmode);
        // Setting the scale calls the delegate, which passes the zoom on to the reader. Insets and
        // book zoom are checked right after it, so here they may not wait for a later layout pass.
        scroll->setZoomScale(c.zoom);
        EXPECT_EQ(scroll->contentInset(), c.inset);
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), c.pdfZoom);
        // This holds in the paged row too: the page's image view follows the scroll view's 0.5
        // although the book's zoom does not.
        EXPECT_FLOAT_EQ(page->imageView()->currZoom(), float(c.zoom)) << "visible pages follow";
    }
    // The delegate lives on the stack of this test, so the scroll view has to forget it before the
    // test ends.
    scroll->setDelegate(nullptr);
    page->removeFromSuperview();
}

TEST_F(ReaderScrollTest, APageContainersZoomIsThePdfZoomOfThePagedLayoutOnly)
{
    reader->setViewmode(0);
    reader->pageObserver().didZoom(2.5f);
    EXPECT_FLOAT_EQ(reader->pdfZoomScale(), 2.5f) << "new pages open at this zoom";
    reader->setViewmode(1);
    // The value 3 differs from the 2.5 already set, so a vertical layout that did take over a
    // container's zoom would be noticed.
    reader->pageObserver().didZoom(3);
    EXPECT_FLOAT_EQ(reader->pdfZoomScale(), 2.5f) << "vertical pages do not zoom by themselves";
}

TEST_F(ReaderScrollTest, TheSliderLabelShowsThePageAndHidesTwoSecondsAfterTheLastMove)
{
    auto slider = std::make_shared<ui::Slider>(QRectF(0, 0, 300, 30));
    slider->setMinimumValue(1);
    slider->setMaximumValue(6);
    auto label = std::make_shared<ui::Label>(QRectF(0, 0, 100, 20));
    label->setHidden(true);
    reader->pageSlider().setFSlider(slider);
    reader->pageSlider().setSliderLabel(label);

    slider->setValue(3.7f);
    reader->refreshSliderLabel();
    EXPECT_EQ(label->text(), QStringLiteral("3 / 6")) << "the value is truncated";
    EXPECT_FALSE(label->isHidden());
    // The second move comes at 1.5 s. Hiding timed from the first move would happen at 2 s, but
    // the label must still be there at 3.49 s and go at 3.5 s.
    advance(1.5);
    slider->setValue(5);
    reader->refreshSliderLabel();
    EXPECT_EQ(label->text(), QStringLiteral("5 / 6"));
    advance(1.99);
    EXPECT_FALSE(label->isHidden()) << "each move restarts the 2 s";
    advance(0.01);
    EXPECT_TRUE(label->isHidden());

    // Without a document handle the call returns the label neither to a new text nor to view: it
    // keeps 5 / 6 from the last move and stays hidden as the timer left it.
    reader->document().setHandle(nullptr);
    slider->setValue(2);
    reader->refreshSliderLabel();
    EXPECT_EQ(label->text(), QStringLiteral("5 / 6")) << "no PDF: no page label";
    EXPECT_TRUE(label->isHidden());
}

TEST_F(ReaderScrollTest, ReleasingTheSliderGoesToItsPage)
{
    auto slider = std::make_shared<ui::Slider>(QRectF(0, 0, 300, 30));
    slider->setMinimumValue(1);
    slider->setMaximumValue(6);
    reader->pageSlider().setFSlider(slider);
    // The slider runs from 1 to 6, the same numbering as currPage, so no offset is applied. A
    // value of 3.6 must give page 3, where rounding would give 4.
    struct Case
    {
        const char *why;
        float value;
        int page;
    } cases[] = {
        { "the first page", 1, 1 },
        { "a middle page, value truncated", 3.6f, 3 },
        { "the last page", 6, 6 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        slider->setValue(c.value);
        reader->refreshSlider();
        EXPECT_EQ(reader->currPage(), c.page);
    }
}

TEST_F(ReaderScrollTest, TheBarToggleGoesToThePane)
{
    reader->toggleShowBar();
    EXPECT_EQ(pane->barToggles, 1);
    // The reader loses its pane while the test still holds it, so the counter can be read
    // afterwards. The second toggle must neither fail without a pane nor reach the old one.
    reader->setReaderPane({});
    reader->toggleShowBar();
    EXPECT_EQ(pane->barToggles, 1) << "a reader outside a pane toggles nothing";
}
