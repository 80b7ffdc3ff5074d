// The reader's set-up, teardown and services: the view the set-up builds (layout from the UI
// status, recognisers, observers), teardown, memory warnings and low-memory mode on the fake
// clock, smart zoom and quick look from the window, resigning active, the load-error message,
// editability and edit author, and the page container look-up.
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "base/views/SelectionPanGesture.h"
#include "model/CvModelTool.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/DictionaryLookUp.h"
#include "reader/DictionaryReferenceController.h"
#include "reader/HighlightPanGesture.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderObserverTable.h"
#include "support/FakeReaderHosts.h"

#include <functional>

using namespace vltest;

namespace {

// Counts posts of one notification and keeps the last one.
struct Posts
{
    explicit Posts(const QString &name)
    {
        // The null sender lets posts from anyone through: the tests read back posts whose sender
        // is the reader. The handler captures this, so a Posts has to stay where it was made; a
        // copy would leave the counting with the first one.
        token = fnd::NotificationCenter::defaultCenter().addHandler(
            name, nullptr, [this](const fnd::Notification &n) {
                ++count;
                last = n;
            });
    }
    // The registration goes in the destructor's body, before count and last are destroyed, so no
    // later post writes into a dead object. A Posts declared inside a loop therefore counts from 0
    // again on each pass.
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserverById(token); }
    int count = 0;
    fnd::Notification last;
    fnd::NotificationCenter::ObserverId token = 0;
};

// Posts with no sender, as the app-wide notifications are sent here; what a handler needs travels
// in the info map.
void post(const QString &name, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

// The recognisers on the reader's view besides the scroll view's own pan and pinch.
QList<ui::GestureRecognizer *> readersRecognizers(const ui::ScrollView &view)
{
    // Returns plain pointers that own nothing: they hold good only while the view keeps its
    // recognisers. Interceptors that are no gesture recognisers drop out through the cast.
    QList<ui::GestureRecognizer *> found;
    for (const auto &interceptor : view.gestureRecognizers()) {
        auto *r = dynamic_cast<ui::GestureRecognizer *>(interceptor.get());
        if (r && r != view.panGestureRecognizer() && r != view.pinchGestureRecognizer())
            found << r;
    }
    return found;
}

// An invalid variant leaves the key out altogether, which is how a test asks for "no layout stored
// yet" as opposed to a stored 0. The ASSERT ends only this helper, not the test that called it,
// and it is why the helper returns void.
void setLayoutStatus(const QVariant &bookviewmode)
{
    QVariantMap status;
    if (bookviewmode.isValid())
        status.insert(QStringLiteral("bookviewmode"), bookviewmode);
    ASSERT_TRUE(CvModelTool::sharedInstance()->setUiStatus(status));
}

} // namespace

// A reader over the fixture's six 600 x 800 pages, its view loaded, sized and in a window, beside
// a workspace that shows the document, on the fake clock.
class ReaderSetUpTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        // The fake hosts are in place and the clock is stopped before a test loads the view, so
        // whatever the set-up asks or schedules already goes to them. The status lives on a shared
        // instance, so it is emptied here to keep one test's layout out of the next.
        host.install(*reader);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        setLayoutStatus({});
    }
    void TearDown() override
    {
        ActiveReader::setReader(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_icloudcurrentuser"));
        // The reader belongs to a base fixture and the hosts to this class, so without this reset
        // the hosts would be destroyed first, under a reader that still uses them. It also goes
        // while the clock is still the manual one, before real time comes back.
        reader.reset();
        window.reset();
        fnd::Clock::setSystem();
        PageViewTest::TearDown();
    }
    // Loads the reader's view at the window's size.
    ui::ScrollView *load()
    {
        // The first call to view() builds the view and runs the set-up, so anything the set-up
        // reads must be stored before load(). With the frame equal to the window's bounds, a
        // window point such as (100, 100) is the same point in the reader's view.
        auto *view = dynamic_cast<ui::ScrollView *>(reader->view());
        view->setFrame(window->bounds());
        window->addSubview(reader->sharedView());
        return view;
    }
    // Page containers of the first `count` pages. The tiling places those of an open PDF; where it
    // places none, they are placed as it would, side by side in the paged layout.
    QList<std::shared_ptr<PDFPageScrollView>> placePages(int count)
    {
        // The count matters only when the tiling placed nothing; otherwise the result is as long
        // as the tiling made it. Callers therefore check the size before they index into it.
        reader->layout().tilePages();
        if (reader->layout().visiblePages().isEmpty()) {
            for (int i = 0; i < count; ++i) {
                auto page = std::make_shared<PDFPageScrollView>(QRectF(i * kW, 0, kW, kH));
                reader->view()->addSubview(page);
                // Configuring a container enters it in the layout under its page index, so the
                // look-up below finds the hand-placed pages the same way as tiled ones. Indexes
                // count from 0: the second container has index 1 and starts at x = kW.
                reader->layout().configurePage(page, i);
            }
        }
        auto pages = reader->layout().visiblePages();
        // Sorted by page index, so that first() and pages[1] mean the lower and the next page
        // whatever order the layout keeps them in.
        std::sort(
            pages.begin(), pages.end(), [](const auto &a, const auto &b) { return a->index() < b->index(); });
        return pages;
    }
    // The vertical zoom view (the paging scroll view's first subview).
    ui::View *zoomView() const { return reader->view()->subviews().first().get(); }

    FakeReaderHosts host;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
};

TEST_F(ReaderSetUpTest, AnyNonZeroLayoutValueIsTheVerticalLayout)
{
    const struct
    {
        const char *why;
        QVariant bookviewmode;
        int viewmode;
    } cases[] = {
        { "no layout stored yet: paged", {}, 0 },
        { "0 is the paged layout", 0, 0 },
        { "1 is the vertical layout", 1, 1 },
        { "2, an unknown layout, reads as vertical", 2, 1 },
        { "-1 reads as vertical too", -1, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The status is written before the new reader loads its view, since the layout is taken
        // from it during the set-up. A fresh reader per row makes sure each value goes through a
        // whole set-up.
        setLayoutStatus(c.bookviewmode);
        reader = std::make_shared<BookViewController>();
        const ui::ScrollView *view = load();
        EXPECT_EQ(reader->viewmode(), c.viewmode);
        // View mode 1 (vertical) gives page layout 0, and view mode 0 (paged) gives 1. A stored 2
        // or -1 has already become 1 by then, so the complement never leaves 0 and 1.
        EXPECT_EQ(reader->pageLayout(), 1 - c.viewmode) << "the page layout is the view mode's complement";
        // In the paged layout both limits are 1, so the outer scroll view cannot zoom at all;
        // zooming there is left to the page containers. In the vertical layout it ranges from 0.5
        // to 20.
        EXPECT_EQ(view->minimumZoomScale(), c.viewmode ? 0.5 : 1);
        EXPECT_EQ(view->maximumZoomScale(), c.viewmode ? 20 : 1);
        EXPECT_EQ(view->showsVerticalScrollIndicator(), c.viewmode == 1);
    }
}

TEST_F(ReaderSetUpTest, TheViewIsAPagingBookScrollViewWithItsRecognisers)
{
    fnd::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("corvane_autodictionary"));
    ui::ScrollView *view = load();
    ASSERT_NE(dynamic_cast<CvUIBookScrollView *>(view), nullptr);
    EXPECT_TRUE(view->isPagingEnabled());
    EXPECT_FALSE(view->showsHorizontalScrollIndicator());
    EXPECT_EQ(view->delegate(), static_cast<ui::ScrollViewDelegate *>(reader.get()));
    EXPECT_TRUE(zoomView()->isHidden()) << "the vertical zoom view waits for a vertical PDF";
    EXPECT_EQ(reader->viewForZoomingInScrollView(view), nullptr) << "a hidden zoom view does not zoom";
    EXPECT_EQ(reader->queue()->maxConcurrentOperationCount(), 1) << "one operation until a book opened";

    const QList<ui::GestureRecognizer *> own = readersRecognizers(*view);
    // The counts in the table below add up to these eight: 1 + 1 + 1 + 1 + 1 + 3. A recogniser
    // added to the set-up needs both this number and a row there.
    ASSERT_EQ(own.size(), 8) << "nine recognisers, the two-finger double click on no view";
    const auto taps = [](int n) {
        // n is captured by value because the predicate is called long after taps() has returned.
        // It also asks for an enabled recogniser, as the taps work from the start while the long
        // press and the pans wait to be switched on.
        return [n](ui::GestureRecognizer *r) {
            auto *t = dynamic_cast<ui::TapGestureRecognizer *>(r);
            return t && t->numberOfTapsRequired() == n && t->isEnabled();
        };
    };
    const struct
    {
        const char *why;
        std::function<bool(ui::GestureRecognizer *)> matches;
        int count;
    } kinds[] = {
        { "the tap and the one-finger double click", taps(1), 1 },
        { "", taps(2), 1 },
        { "the long press waits 0.8 s and starts disabled",
            [](ui::GestureRecognizer *r) {
                auto *l = dynamic_cast<ui::LongPressGestureRecognizer *>(r);
                return l && l->minimumPressDuration() == 0.8 && !l->isEnabled();
            },
            1 },
        { "the pinch has no delegate",
            [](ui::GestureRecognizer *r) {
                return dynamic_cast<ui::PinchGestureRecognizer *>(r) && !r->delegate();
            },
            1 },
        { "the selection pan starts disabled",
            [](ui::GestureRecognizer *r) {
                return dynamic_cast<SelectionPanGesture *>(r) && !r->isEnabled();
            },
            1 },
        { "highlight, lasso and scratch pans: one touch, disabled",
            [](ui::GestureRecognizer *r) {
                auto *p = dynamic_cast<HighlightPanGesture *>(r);
                return p && p->maximumNumberOfTouches() == 1 && !p->isEnabled();
            },
            3 },
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(std::count_if(own.begin(), own.end(), k.matches), k.count);
    }
    for (ui::GestureRecognizer *r : own) {
        // The pinch is left out because it has no delegate, which the table has just checked. The
        // others share one delegate, the reader's gestures object and not the reader itself.
        if (!dynamic_cast<ui::PinchGestureRecognizer *>(r)) {
            EXPECT_EQ(r->delegate(), static_cast<ui::GestureRecognizerDelegate *>(&reader->gestures()));
        }
    }
}

TEST_F(ReaderSetUpTest, TheReaderListensOnceToEachOfItsNotificationsAndTheStoreOnesComeAndGoTogether)
{
    ActiveReader::setReader(reader);
    const QString firstSwatch = HighlightColorQueue::menuItemTitle(0);
    // The menu controller is shared by the whole process, so a swatch left from an earlier set-up
    // could make the check after load() pass by itself. Clearing it first means an image found
    // there was drawn by this set-up.
    ui::MenuController::shared().setImageForTitle(firstSwatch, {});
    load();
    EXPECT_FALSE(ui::MenuController::shared().imageForTitle(firstSwatch).isNull())
        << "the set-up draws the colour menu's swatches through its own observer";

    // The flag rises on "will show" but falls only on "did hide", so the reader counts the
    // keyboard as showing through both animations.
    post(ui::Keyboard::kWillShowName);
    EXPECT_TRUE(reader->keyboardShowing());
    post(ui::Keyboard::kDidHideName);
    EXPECT_FALSE(reader->keyboardShowing());

    // How many registrations of the reader listen to `name` (taking them away to count them).
    auto &centre = fnd::NotificationCenter::defaultCenter();
    // Counting is destructive: the registrations are removed and the drop in the total is the
    // answer. Each name can be asked for once; a second call would give 0 until the reader
    // registers again, so the order of the checks below matters.
    const auto listeners = [&](const QString &name) {
        const int before = centre.observerCount();
        centre.removeObserver(static_cast<const void *>(reader.get()), name);
        return before - centre.observerCount();
    };
    // The table names the notifications in the set-up's order, each with its handler.
    const QStringList setUp { "ApplePencilDraw", "AnnotationFound", "UpdateResearch", "PdfLoadError",
        "RefreshCropBox", ui::Keyboard::kWillShowName, ui::Keyboard::kDidHideName, "DragToNote",
        "UpdateColorQueueMenu", fnd::MemoryPressureWatcher::kMemoryWarningName, "goBackAnchorHistory",
        "goForwardAnchorHistory", "ShareNote", ui::BackgroundMonitor::kWillResignActiveName, "RefreshTheme",
        "SavePdfFile", "RefreshSearchResult" };
    const QStringList store { "openLinkWithNote", "RefreshAfterDBChange", "ReloadDigestNotes" };
    // The lists are compared as a whole, so the order of the rows counts as well as their names.
    // On the way each row is checked to have a method to call and a handler name.
    const auto names = [](const std::vector<ReaderObserverTable::Row> &rows) {
        QStringList out;
        for (const auto &row : rows) {
            EXPECT_TRUE(row.method) << qPrintable(row.notification);
            EXPECT_FALSE(row.handler.isEmpty()) << qPrintable(row.notification);
            out << row.notification;
        }
        return out;
    };
    EXPECT_EQ(names(ReaderObserverTable::rows()), setUp);
    EXPECT_EQ(names(ReaderObserverTable::storeRows()), store);

    // Stopping takes away only the store's three. The set-up's names are counted last and still
    // give 1 each, which shows that neither the stop nor the two starts touched or doubled them.
    reader->stopobserver();
    for (const QString &name : store)
        EXPECT_EQ(listeners(name), 0) << qPrintable(name);
    reader->startobserver();
    reader->startobserver();
    for (const QString &name : store)
        EXPECT_EQ(listeners(name), 1) << qPrintable(name) << ": back once, however often started";
    for (const QString &name : setUp)
        EXPECT_EQ(listeners(name), 1) << qPrintable(name);
    // Escape, a quick look and a smart zoom are asked of the active reader directly, never heard.
    for (const char *name : { "EscapeCommand", "QuickLookFromWindow", "SmartZoomFromWindow" })
        EXPECT_EQ(listeners(QString::fromLatin1(name)), 0) << name;
}

TEST_F(ReaderSetUpTest, ATornDownReaderHearsNothingAndLeavesNoRecogniserBehind)
{
    ui::ScrollView *view = load();
    // This reference keeps the view alive once the reader has gone, so the raw pointer above can
    // still be looked at.
    const ui::ViewPtr kept = reader->sharedView();
    const int observers = fnd::NotificationCenter::defaultCenter().observerCount();
    reader.reset();
    // A bound and not an exact number: objects that go with the reader may drop registrations of
    // their own, which would only lower the count further.
    EXPECT_LE(fnd::NotificationCenter::defaultCenter().observerCount(), observers - 21)
        << "the eighteen observers and the three store observers are gone";
    // A registration left behind would now call into a destroyed reader. Moving the clock on
    // afterwards gives the same chance to a timer the reader might have left running.
    for (const char *name : { "EscapeCommand", "RefreshAfterDBChange", "UpdateResearch" })
        post(QString::fromLatin1(name));
    fnd::Clock::advance(BookViewController::kLowMemoryModeMs);
    EXPECT_TRUE(readersRecognizers(*view).isEmpty())
        << "only the scroll view's own recognisers stay on a view a pane may still hold";
    // The view can outlive the reader in a pane, so a delegate still set would have it report
    // scrolling to an object that no longer exists.
    EXPECT_EQ(view->delegate(), nullptr);
}

TEST_F(ReaderSetUpTest, AMemoryWarningWithOnlyTheNotebookShownDropsThePageContainers)
{
    load();
    // These shared pointers keep the containers alive after the layout lets go of them, so their
    // superview can still be asked for. The check that follows keeps the loop at the end from
    // passing on an empty list.
    const auto pages = placePages(2);
    ASSERT_FALSE(pages.isEmpty());
    host.workspace.mode = StudyDisplayMode::NotebookOnly;
    post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    EXPECT_TRUE(reader->layout().visiblePages().isEmpty());
    for (const auto &page : pages)
        EXPECT_EQ(page->superview(), nullptr);
    EXPECT_FALSE(reader->layout().lowMemoryMode()) << "nothing else happens while the document is not shown";
}

TEST_F(ReaderSetUpTest, LowMemoryModeLastsSixtySecondsAfterTheLastWarning)
{
    load();
    constexpr qint64 kMode = BookViewController::kLowMemoryModeMs;
    post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    EXPECT_TRUE(reader->layout().lowMemoryMode());
    // In seconds from the first warning: still on at 59, warned again at 59, still on at 118, off
    // at 119. At 118 a timer left over from the first warning would have ended the mode 58 s
    // earlier, so the second warning has to replace it.
    fnd::Clock::advance(kMode - 1000);
    EXPECT_TRUE(reader->layout().lowMemoryMode());
    post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    fnd::Clock::advance(kMode - 1000);
    EXPECT_TRUE(reader->layout().lowMemoryMode()) << "a second warning starts the 60 s again";
    fnd::Clock::advance(1000);
    EXPECT_FALSE(reader->layout().lowMemoryMode());
}

TEST_F(ReaderSetUpTest, AMemoryWarningOpensTheRenderDocumentAfresh)
{
    load();
    // Holding the old document matters for the comparison below: were it freed, a new one could
    // land at the same address and look unchanged.
    const std::shared_ptr<pdfkit::PdfDocument> before = reader->document().openRenderDocument();
    ASSERT_TRUE(before);
    reader->document().setRenderDocument(before);
    // Puts a page in the set, so that finding it empty afterwards shows the warning cleared it.
    // The set describes pages of the old render document and must not outlive it.
    reader->document().renderPageSet().insert(3);
    post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    ASSERT_TRUE(reader->document().renderDocument());
    EXPECT_NE(reader->document().renderDocument(), before) << "what the old document gathered is given back";
    EXPECT_TRUE(reader->document().renderPageSet().isEmpty());

    reader->document().setRenderDocument(nullptr);
    post(fnd::MemoryPressureWatcher::kMemoryWarningName);
    EXPECT_FALSE(reader->document().renderDocument()) << "a reader without a render document opens none";
}

TEST_F(ReaderSetUpTest, SmartZoomInThePagedLayoutGoesToOnePointEightAndBack)
{
    load();
    placePages(2);
    // The request is a toggle and not a step: only a scale of 1 goes up to 1.8, and the other
    // scales tried here fall back to 1.
    const struct
    {
        const char *why;
        float from, to;
    } cases[] = {
        { "at 1 the request zooms in", 1.0f, 1.8f },
        { "at 1.8 it returns", 1.8f, 1.0f },
        { "a zoom another control set returns to 1", 1.5f, 1.0f },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setPdfZoomScale(c.from);
        // The pointer sits close to the top left corner, where a scroll offset worked out from it
        // has the least room before it drops below 0.
        reader->SmartZoomFromWindow({ 12, 15 }, window.get());
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), c.to);
        for (const auto &page : reader->layout().visiblePages()) {
            EXPECT_GE(page->contentOffset().x(), 0);
            EXPECT_GE(page->contentOffset().y(), 0);
        }
    }
}

TEST_F(ReaderSetUpTest, SmartZoomInTheVerticalLayoutKeepsThePointAndNeverScrollsBeforeTheStart)
{
    setLayoutStatus(1);
    ui::ScrollView *view = load();
    zoomView()->setHidden(false); // as a vertical PDF shows it
    placePages(2);
    const QPointF pointer(6, 9);
    // Two full rounds in and out: the second starts from whatever scale and offset the first one
    // left, so an error that builds up would show.
    for (const float expected : { 1.8f, 1.0f, 1.8f, 1.0f }) {
        SCOPED_TRACE(expected);
        // Taken before the request, in the zoom view's own coordinates, which do not change with
        // its scale. Converting it back afterwards tells where the same spot of the page has ended
        // up in the window.
        const QPointF onPage = zoomView()->convertPointFrom(pointer, nullptr);
        reader->SmartZoomFromWindow(pointer, window.get());
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), expected);
        EXPECT_GE(view->contentOffset().x(), 0);
        EXPECT_GE(view->contentOffset().y(), 0);
        const QPointF now = zoomView()->convertPointTo(onPage, nullptr);
        // An offset held at 0 cannot move far enough to keep the spot under the pointer, so the
        // position is compared only when both axes have really scrolled. This close to the corner
        // the start can get in the way.
        if (view->contentOffset().x() > 0 && view->contentOffset().y() > 0) {
            EXPECT_NEAR(now.x(), pointer.x(), 0.01) << "the page point stays under the pointer";
            EXPECT_NEAR(now.y(), pointer.y(), 0.01);
        }
    }
}

TEST_F(ReaderSetUpTest, SmartZoomAndQuickLookIgnoreRequestsTheyCannotServe)
{
    load();
    placePages(2);
    const struct
    {
        const char *why;
        QPointF location;
        int displayMode;
        bool pdf;
        bool zooms, looks;
    } cases[] = {
        { "inside a page of an open PDF", { 100, 100 }, 2, true, true, true },
        { "outside the reader's bounds", { 100, kH + 10 }, 2, true, false, false },
        { "left of the reader", { -5, 100 }, 2, true, false, false },
        { "no PDF open", { 100, 100 }, 2, false, false, false },
        { "only the notebook shown: no zoom, the look-up still", { 100, 100 }, 0, true, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host.workspace.mode = StudyDisplayMode(c.displayMode);
        reader->document().setHandle(c.pdf ? m_bridge->handle : nullptr);
        // Every row starts from scale 1 and no selection. Otherwise the 1.8 left by the first row
        // would make the next one start zoomed in, and its selection would count as a look-up that
        // never took place.
        reader->setPdfZoomScale(1);
        reader->pageSelection().setPDFSelection(nullptr, false);
        reader->SmartZoomFromWindow(c.location, window.get());
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), c.zooms ? 1.8f : 1.0f);
        reader->QuickLookFromWindow(c.location, window.get());
        // No selection at all and an empty one both count as 0 here, so a refused look-up may
        // leave either.
        EXPECT_EQ(reader->pdfSelectionLst().value_or(SelectionPieces()).size(), c.looks ? 1 : 0)
            << "the look-up selects what lies under the pointer";
    }
}

TEST_F(ReaderSetUpTest, AQuickLookSelectsThePagePointUnderThePointerAndLooksItUp)
{
    load();
    const auto pages = placePages(2);
    ASSERT_FALSE(pages.isEmpty());
    PDFPageView *image = pages.first()->imageView();
    ASSERT_NE(image, nullptr);
    const QPointF pointer(150, 200);
    reader->QuickLookFromWindow(pointer, window.get());
    // No text there: the selection is the small square around the page point under the pointer.
    ASSERT_TRUE(reader->pdfSelectionLst().has_value());
    ASSERT_EQ(reader->pdfSelectionLst()->size(), 1);
    const QVariantMap selected = reader->pdfSelectionLst()->first().toMap();
    // Containers count pages from 0 and a selection's pageNo from 1: the container with index 0
    // gives page 1.
    EXPECT_EQ(selected.value("pageNo").toInt(), int(pages.first()->index()) + 1);
    // Two steps: from the window into the page image's view, then from view to page coordinates,
    // the ones a selection is kept in. The square's centre is compared because its size does not
    // matter here.
    const QPointF expected = image->viewToCvt(image->convertPointFrom(pointer, nullptr));
    const QRectF square = selected.value("rect").toRectF();
    EXPECT_NEAR(square.center().x(), expected.x(), 0.5) << "in page coordinates";
    EXPECT_NEAR(square.center().y(), expected.y(), 0.5);
    EXPECT_FALSE(reader->dictionary().referenceController()) << "no word to look up";
}

TEST_F(ReaderSetUpTest, TheActiveReaderSavesItsLayoutOnResigningActiveAndEveryReaderSavesTheStore)
{
    // Whether a notebook hides highlights is kept as JSON in the topic's forumowner field. The
    // second topic has no such field, which must read as "show them".
    insert(QStringLiteral("Topic"),
        { { "topicid", "T-hide" }, { "title", "Hidden highlights" },
            { "forumowner", R"({"HideHighlights":true})" } });
    insert(QStringLiteral("Topic"), { { "topicid", "T-show" }, { "title", "Shown highlights" } });
    ASSERT_TRUE(tool()->savedb());
    load();
    const struct
    {
        const char *why;
        bool active;
        const char *topic;
        bool actionsPlayer;
        QStringList hostCalls;
    } cases[] = {
        { "the active reader of a notebook that hides highlights", true, "T-hide", false,
            { "saveBookViewStatus", "hideHighlights 1 1" } },
        { "a notebook that shows them", true, "T-show", false, { "saveBookViewStatus" } },
        { "another reader only saves the store", false, "T-hide", false, {} },
        { "an action player's audio stops", false, "T-show", true, { "stopAudioPlayer" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ActiveReader::setReader(c.active ? reader : nullptr);
        reader->setCurrentBook(QStringLiteral("B1"), QString::fromLatin1(c.topic));
        host.actionsPlayer = c.actionsPlayer;
        // Each row opens the look-up again, because resigning active closes it for active and
        // other readers alike. Without that, the check that it closed would prove nothing from the
        // second row on.
        reader->dictionary().presentReference(QStringLiteral("word"), QRectF(300, 200, 20, 20));
        ASSERT_TRUE(reader->dictionary().referenceController());
        // Switching the book and showing the look-up may call the hosts too, so the record is
        // emptied just before the post. What is compared is the answer to resigning active, in
        // order.
        host.calls.clear();
        Posts saves(QStringLiteral("saveDatabase"));
        post(ui::BackgroundMonitor::kWillResignActiveName);
        EXPECT_EQ(host.calls, c.hostCalls);
        EXPECT_FALSE(reader->dictionary().referenceController()) << "the look-up closes";
        EXPECT_EQ(saves.count, 1);
        EXPECT_EQ(saves.last.sender(), reader.get());
    }
}

TEST_F(ReaderSetUpTest, OnlyTheActiveReaderShowsALoadError)
{
    load();
    auto other = std::make_shared<BookViewController>();
    // Asking for the view runs the second reader's set-up and so registers its observers. Without
    // it, that reader would stay quiet only because it hears nothing.
    other->view();
    ActiveReader::setReader(reader);
    Posts huds(QStringLiteral("ShowHUD"));
    post(notif::kPdfLoadError, { { "fileName", "/books/gone/Lost Book.pdf" } });
    ASSERT_EQ(huds.count, 1) << "the other reader stays quiet";
    EXPECT_EQ(huds.last.sender(), reader.get());
    // Only the last part of the path is shown, so /books/gone/Lost Book.pdf becomes Lost Book.pdf.
    EXPECT_EQ(
        huds.last.value("message").toString(), "PDF load error, can not access the file: Lost Book.pdf");
    // The stored type is checked on its own, since toFloat() would convert a double or an int just
    // as well and hide the difference.
    EXPECT_EQ(huds.last.value("duration").metaType(), QMetaType::fromType<float>());
    EXPECT_FLOAT_EQ(huds.last.value("duration").toFloat(), 2.0f);
    EXPECT_EQ(huds.last.value("frame").toRectF(), window->bounds());
}

TEST_F(ReaderSetUpTest, EditabilityFollowsReviewModeDiscussionNotebooksAndTheCloudUser)
{
    const auto withAuthor = note({}, true, "tarnel-annotation0", false, { { "author", "ada" } });
    const auto noAuthor = note({}, true, "tarnel-annotation0");
    // The rows follow the order in which the rules win: review mode refuses everything, then nil
    // and plain notebooks are open, and only in a discussion notebook does the author count. There
    // a note by ada is closed to bob and to an empty user name, while a note without author stays
    // open.
    const struct
    {
        const char *why;
        int reviewMode;
        bool forum;
        const char *cloudUser;
        const CvBookNote *note;
        bool editable;
    } cases[] = {
        { "review mode refuses nil", 1, false, "", nullptr, false },
        { "review mode refuses a note of a plain notebook", 2, false, "", noAuthor.get(), false },
        { "...and the user's own note", 1, true, "ada", withAuthor.get(), false },
        { "nil is editable", 0, true, "", nullptr, true },
        { "a plain notebook's notes are editable", 0, false, "bob", withAuthor.get(), true },
        { "a discussion note without author", 0, true, "", noAuthor.get(), true },
        { "a discussion note of the signed-in user", 0, true, "ada", withAuthor.get(), true },
        { "someone else's discussion note", 0, true, "bob", withAuthor.get(), false },
        { "nobody signed in: authored discussion notes are read-only", 0, true, "", withAuthor.get(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host.reviewing = c.reviewMode != 0;
        host.cloudUser = QString::fromLatin1(c.cloudUser);
        reader->setCurrTopicIsForum(c.forum);
        EXPECT_EQ(reader->isNoteEditable(c.note), c.editable);
    }
}

TEST_F(ReaderSetUpTest, AnEditOfAnotherUsersNoteIsStampedWithTheCloudUser)
{
    const auto ada = note({}, true, "tarnel-annotation0", false, { { "author", "ada" } });
    const auto noAuthor = note({}, true, "tarnel-annotation0");
    // A stamp is due only if the note has an author, a user is recorded and the two differ: ada's
    // note edited by bob gives bob. The other rows expect an empty string, which QString treats as
    // equal to a null one.
    const struct
    {
        const char *why;
        QVariant recordedUser;
        const CvBookNote *note;
        QString author;
    } cases[] = {
        { "another user's note", "bob", ada.get(), "bob" },
        { "the user's own note", "ada", ada.get(), {} },
        { "a note without author", "bob", noAuthor.get(), {} },
        { "no cloud user ever recorded", {}, ada.get(), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // The user comes from the stored defaults here, not from the host as in the editability
        // test. An invalid variant removes the key, so the name from the row before does not
        // linger.
        if (c.recordedUser.isValid())
            defaults.setObject(c.recordedUser, QStringLiteral("corvane_icloudcurrentuser"));
        else
            defaults.removeObjectForKey(QStringLiteral("corvane_icloudcurrentuser"));
        EXPECT_EQ(reader->authorOfEdit(c.note), c.author);
    }
}

TEST_F(ReaderSetUpTest, ThePageUnderAPointOrTheCurrentPageBetweenPages)
{
    load();
    const auto pages = placePages(2);
    ASSERT_GE(pages.size(), 2);
    // The frames leave a gap from x = 280 to 320, so x = 300 falls on neither page while 100 and
    // 400 fall inside one each.
    pages[0]->setFrame(QRectF(0, 0, 280, kH));
    pages[1]->setFrame(QRectF(320, 0, 280, kH));
    // The current page counts from 1, hence the + 1. Making the second page current tells the
    // fallback apart from simply taking the first container.
    reader->position().setCurrPage(int(pages[1]->index()) + 1);
    EXPECT_EQ(reader->currPageViewOfPoint({ 100, 100 }), pages[0]);
    EXPECT_EQ(reader->currPageViewOfPoint({ 400, 100 }), pages[1]);
    EXPECT_EQ(reader->currPageViewOfPoint({ 300, 100 }), pages[1]) << "between the pages: the current one";
    // No container belongs to page 99, so the fallback finds nothing and callers have to be ready
    // for a null page.
    reader->position().setCurrPage(99);
    EXPECT_EQ(reader->currPageViewOfPoint({ 300, 100 }), nullptr) << "no current page placed";
}
