// The reader's gestures over the page test document in a window: which recognisers may begin for
// each tool and mode, the stylus filter, what taps do (lasso points, notes, links, turning zones,
// the bars), the double clicks, the secondary click, stylus strokes, and gestures with no PDF.
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderMenus.h"

#include "reader/NoteFixture.h"

#include "base/views/LassoView.h"
#include "base/views/SelectionPanGesture.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/FocusNote.h"
#include "reader/HighlightPanGesture.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageSelection.h"
#include "reader/PdfExportJob.h"
#include "reader/ReaderLasso.h"
#include "reader/SelectionGestures.h"
#include "support/FakeReaderHosts.h"
#include "support/FakeReaderPane.h"

#include <list>

using namespace vltest;

namespace {

// Keeps the posts of one notification.
struct Posts
{
    explicit Posts(const QString &name)
    {
        // No sender is given, so posts from any object are collected. The handler holds this,
        // which means the object must stay where it is until its destructor removes the handler.
        token = fnd::NotificationCenter::defaultCenter().addHandler(
            name, nullptr, [this](const fnd::Notification &n) { posts << n; });
    }
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserverById(token); }
    QList<fnd::Notification> posts;
    fnd::NotificationCenter::ObserverId token = 0;
};

// The pane the reader sits in: it places the reader over the whole window and records what the
// gestures ask of it.
struct GesturePane : vltest::FakeReaderPane
{
    // The stylus filter reads this flag, so a test switches stylus mode by setting pencilMode on
    // the pane.
    bool applePencilMode() const override { return pencilMode; }
    void setApplePencilMode(bool on) override { pencilMode = on; }
    void cancelPalette() override { }
    // The frame equals the window's 600 x 800, so a window point such as (595, 400) is also 5
    // points from the reader's right edge.
    QRectF frameForBookViewController(const BookViewController *) override { return { 0, 0, 600, 800 }; }
    // Each request is appended as text in the order it arrives. Tests compare the joined list, so
    // an extra request or a changed order fails as well as a lost one.
    void toggleBar() override { asked << QStringLiteral("toggleBar"); }
    void showBar(bool show) override { asked << QStringLiteral("showBar %1").arg(int(show)); }
    void pencilHighlight() override { asked << QStringLiteral("pencilHighlight"); }
    void doneDraw() override { asked << QStringLiteral("doneDraw"); }
    void endNoteLineEditing() override { asked << QStringLiteral("endNoteLineEditing"); }

    bool pencilMode = false;
    QStringList asked;
};

} // namespace

// A reader over the six 600 x 800 pages in the paged layout, its view filling a 600 x 800 window,
// its recognisers enabled as an open PDF has them, the active reader, on the fake clocks.
class GestureTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        host.install(*reader);
        // The reader's own render callbacks: the pictures of the area notes a sweep makes are
        // PageBitmaps.
        const PdfViewCallbacks callbacks = pageBitmapCallbacks();
        // The handle is taken away from the document before m_bridge is replaced, because the
        // assignment destroys the old bridge and the document would be left pointing at its
        // handle.
        reader->document().setHandle(nullptr);
        m_bridge = std::make_unique<Bridge>(m_path.toStdString(), &callbacks);
        reader->document().setHandle(m_bridge->handle);
        // Both clocks are switched to manual before the reader's view is made. From here, time
        // moves only when a test advances it, so press lengths and delayed calls are exact.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        // The tool model is a shared instance. An empty status replaces whatever an earlier test
        // left in it.
        ASSERT_TRUE(CvModelTool::sharedInstance()->setUiStatus({}));
        reader->setReaderPane(pane);
        reader->view();
        reader->layout().layoutBookView(true);
        scroll = dynamic_cast<CvUIBookScrollView *>(reader->view());
        ASSERT_NE(scroll, nullptr);
        window->addSubview(reader->sharedView());
        // A tap on a reader that is not the active one only makes it active, so the fixture
        // registers the reader to let taps reach their usual effects.
        ActiveReader::setReader(reader);
        // The recognisers are picked out by type, leaving aside the scroll view's own pan and
        // pinch. The three HighlightPanGesture objects can be told apart only by their place in
        // the list: first the sweep, then the lasso, then the scratch pan. If the reader adds them
        // in another order, these pointers swap roles without any error here.
        for (const auto &interceptor : scroll->gestureRecognizers()) {
            auto *r = dynamic_cast<ui::GestureRecognizer *>(interceptor.get());
            if (!r || r == scroll->panGestureRecognizer() || r == scroll->pinchGestureRecognizer())
                continue;
            r->setEnabled(true);
            if (auto *t = dynamic_cast<ui::TapGestureRecognizer *>(r))
                (t->numberOfTapsRequired() == 1 ? tap : doubleClick) = t;
            else if (auto *l = dynamic_cast<ui::LongPressGestureRecognizer *>(r))
                longPress = l;
            else if (auto *s = dynamic_cast<SelectionPanGesture *>(r))
                pan = s;
            else if (auto *h = dynamic_cast<HighlightPanGesture *>(r))
                (!highlightPan ? highlightPan : !lassoPan ? lassoPan : scratchPan) = h;
        }
        // A recogniser that was not found would otherwise show up as a null pointer in the middle
        // of a test.
        ASSERT_TRUE(tap && doubleClick && longPress && pan && highlightPan && lassoPan && scratchPan);
        goToPage(3);
    }
    void TearDown() override
    {
        // The active reader is a global registration, so it is cleared before the reader goes.
        // Reader and window are released while the clocks are still manual, and both clocks are
        // then given back to the tests that follow.
        ActiveReader::setReader(nullptr);
        reader.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        PageViewTest::TearDown();
    }
    void goToPage(int page)
    {
        // Pages are numbered from 1 and the layout's index from 0. The pages are tiled at once so
        // that the current page has its view when the caller asks for it.
        reader->layout().setPageAtIndex(page - 1);
        reader->layout().tilePages();
        ASSERT_EQ(reader->currPage(), page);
    }
    // Moves the animation clock on and returns the new time, which callers use as the touch's
    // timestamp. Touches and clock therefore agree, and time never runs backwards within a test.
    double next(double seconds = 0.02)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
        return m_time;
    }
    // A finger down at a window point and nudged by a point (so the pinch has failed, as with
    // any real hand); the recognisers that would begin now, by name.
    QString beginning(const QPointF &at)
    {
        // The names are collected in this order, so an expected string must list them the same
        // way: "tap long pan double", never "double tap".
        const struct
        {
            const char *name;
            ui::GestureRecognizer *recognizer;
        } all[] = { { "tap", tap }, { "long", longPress }, { "pan", pan }, { "sweep", highlightPan },
            { "lasso", lassoPan }, { "scratch", scratchPan }, { "double", doubleClick } };
        // The touch goes through the window so that the recognisers really hold it. The begin rule
        // is then asked directly, and the touch is cancelled before it can turn into a gesture.
        const int id = window->beginTouch(at, next());
        window->moveTouch(id, at + QPointF(1, 0), next());
        QStringList names;
        for (const auto &r : all)
            if (reader->gestures().gestureRecognizerShouldBegin(r.recognizer))
                names << QString::fromLatin1(r.name);
        window->cancelTouch(id, next());
        next(1); // past every double-tap window
        return names.join(QLatin1Char(' '));
    }
    // A single tap at a window point, well apart from any other.
    void tapAt(const QPointF &at)
    {
        // Down and up are 0.05 s apart at the same point. The further second that passes keeps two
        // calls in a row from counting as a double click, which matters for the lasso's series of
        // taps.
        const int id = window->beginTouch(at, next());
        window->endTouch(id, at, next(0.05));
        next(1);
    }
    // A recogniser (attached to nothing) holding one touch at a window point, to hand to a handler.
    ui::GestureRecognizer &holding(const QPointF &at)
    {
        // The recogniser is handed a pointer to this touch and the caller uses it after the
        // return, so the touch lives in the fixture's list, where later additions do not move it.
        auto &touch = m_touches.emplace_back();
        touch.setWindow(window.get());
        touch.setView(scroll);
        touch.setWindowLocation(at);
        auto &r = m_held.emplace_back(std::make_shared<ui::TapGestureRecognizer>());
        m_holder->addGestureRecognizer(r); // a recogniser takes touches only on a view
        ui::Event event(ui::Event::Type::Touches, next());
        event.setAllTouches({ &touch });
        // The sequence is announced before the touch is delivered, as in a real touch. The event
        // itself is local and ends with this call; the touch and the recogniser stay.
        r->sequenceBegan({ r.get() });
        r->interceptTouchesBegan({ &touch }, event);
        return *r;
    }
    // Looked up afresh on each call, since the current page view is another one after a page turn.
    PDFPageView &currentPage() { return *reader->currPageView()->imageView(); }
    // A page rectangle of the current page in window coordinates.
    QRectF inWindow(const QRectF &pageRect)
    {
        // Two steps: page coordinates to the page view's own, then to the window's, which the null
        // target stands for.
        PDFPageView &page = currentPage();
        return page.convertRectTo(page.cvtRectToView(pageRect), nullptr);
    }
    // What a gesture left on the page, in words: "selection" (a non-empty one), "menu" (a popup
    // menu shows), "alert", "lasso" (one being drawn), "note" (one more stored since `notesBefore`).
    QString outcome(qsizetype notesBefore) const
    {
        // The words always come in the order selection, menu, alert, lasso, note. A press that
        // leaves a note and its menu reads "menu note", and an untouched page gives an empty
        // string.
        QStringList left;
        if (!reader->pdfSelectionLst().value_or(SelectionPieces()).isEmpty())
            left << QStringLiteral("selection");
        if (ui::PopupMenu::shownMenu())
            left << QStringLiteral("menu");
        if (reader->highlightAlert())
            left << QStringLiteral("alert");
        if (lasso())
            left << QStringLiteral("lasso");
        // One word per new note: 2 notes before and 4 now give "note note", so a gesture that
        // stores twice does not pass for one that stores once.
        for (qsizetype i = notesBefore; i < notesOnDisk(); ++i)
            left << QStringLiteral("note");
        return left.join(QLatin1Char(' '));
    }
    // The notes the store file holds.
    qsizetype notesOnDisk() const
    {
        // Counts in a reopened store, so a note that was made but not saved is not counted. The
        // value -1 stands for a store that could not be opened.
        const auto stored = reopened();
        return stored ? stored->fetchObjects(store::FetchRequest(QStringLiteral("BookNote"))).size() : -1;
    }
    LassoView *lasso() const
    {
        // The lasso overlay is a direct subview of the window, not of the reader's view, so the
        // search goes no deeper.
        for (const auto &v : window->subviews())
            if (auto *l = dynamic_cast<LassoView *>(v.get()))
                return l;
        return nullptr;
    }

    FakeReaderHosts host;
    std::shared_ptr<GesturePane> pane = std::make_shared<GesturePane>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    // This pointer and the recognisers below are borrowed from the reader's view and are valid
    // only while the reader lives.
    CvUIBookScrollView *scroll = nullptr;
    ui::TapGestureRecognizer *tap = nullptr;
    ui::TapGestureRecognizer *doubleClick = nullptr;
    ui::LongPressGestureRecognizer *longPress = nullptr;
    SelectionPanGesture *pan = nullptr;
    HighlightPanGesture *highlightPan = nullptr;
    HighlightPanGesture *lassoPan = nullptr;
    HighlightPanGesture *scratchPan = nullptr;
    double m_time = 10;
    // Lists, not vectors: the recognisers keep the addresses of these touches, which must hold
    // when more are added.
    std::list<ui::Touch> m_touches;
    std::list<std::shared_ptr<ui::TapGestureRecognizer>> m_held;
    ui::ViewPtr m_holder = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
};

TEST_F(GestureTest, BeginRulesDecideInOrderWhichRecogniserMayBegin)
{
    const QPointF middle(300, 400);
    const auto focused = note({ piece(3, QRectF(100, 100, 50, 50)) }, false, "tarnel-annotation3");
    const auto other = note({ piece(3, QRectF(400, 100, 50, 50)) }, false, "tarnel-annotation3");
    // Says whose end handle is placed under the touch: the focus note's, the text selection's, or
    // that of a note without the focus.
    enum Handle { NoHandle, FocusHandle, SelectionHandle, OtherHandle };
    struct Case
    {
        const char *why;
        qint64 tool;
        QPointF at;
        int reviewMode = 0;
        bool blur = false;
        int page = 3;
        bool pdf = true;
        bool epub = false;
        bool dragging = false;
        bool focus = false;
        Handle handle = NoHandle;
        const char *begin = "";
    };
    // Each row names every recogniser that may begin, and the strings are compared whole, so a
    // recogniser left out of a row must be refused. The rows change one or two conditions at a
    // time, which shows which rule decides. The points at x = 595 and 585 lie 5 and 15 from the
    // right edge: the long press and the pan are refused at the first and allowed at the second,
    // while both lie in the turning zone and lose the double click.
    const Case cases[] = {
        { "select tool: the tap, the long press, the selection pan and the double click", 0, middle, 0, false,
            3, true, false, false, false, NoHandle, "tap long pan double" },
        { "notes not editable (a review): only the tap", 1, middle, 1, false, 3, true, false, false, false,
            NoHandle, "tap" },
        { "blur mode: the tap and the scratch pan", 1, middle, 0, true, 3, true, false, false, false,
            NoHandle, "tap scratch" },
        { "text tool: the sweep, not the selection pan", 1, middle, 0, false, 3, true, false, false, false,
            NoHandle, "tap long sweep double" },
        { "area tool sweeps too", 2, middle, 0, false, 3, true, false, false, false, NoHandle,
            "tap long sweep double" },
        { "lasso tool: the lasso pan and no double click", 3, middle, 0, false, 3, true, false, false, false,
            NoHandle, "tap long lasso" },
        { "5 points from the right edge: no pan or long press, and a turning zone", 1, { 595, 400 }, 0, false,
            3, true, false, false, false, NoHandle, "tap" },
        { "15 points from the right edge the long press begins", 0, { 585, 400 }, 0, false, 3, true, false,
            false, false, NoHandle, "tap long pan" },
        { "a double click in the left turning zone of page 3 would turn the page", 0, { 50, 400 }, 0, false,
            3, true, false, false, false, NoHandle, "tap long pan" },
        { "page 1 has no page before it: no left turning zone", 0, { 50, 400 }, 0, false, 1, true, false,
            false, false, NoHandle, "tap long pan double" },
        { "the drawing pen: no tap, long press or sweep", 5, middle, 0, false, 3, true, false, false, false,
            NoHandle, "double" },
        { "an EPUB takes no tap here", 0, middle, 0, false, 3, true, true, false, false, NoHandle,
            "long pan double" },
        { "no PDF: no sweep", 1, middle, 0, false, 3, false, false, false, false, NoHandle,
            "tap long double" },
        { "a running drag of the reader's content holds the long press", 0, middle, 0, false, 3, true, false,
            true, false, NoHandle, "tap pan double" },
        { "on an end of the focus note the selection pan moves it", 1, middle, 0, false, 3, true, false,
            false, true, FocusHandle, "tap pan double" },
        { "on an end of the selection while no note is focused, too", 1, middle, 0, false, 3, true, false,
            false, false, SelectionHandle, "tap pan double" },
        { "an end of a note that is not the focus note: a sweep", 1, middle, 0, false, 3, true, false, false,
            true, OtherHandle, "tap long sweep double" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The PDF is put back before the page, tool and mode are set, because the row before may
        // have taken it away. Only when all that is done does the row's own choice of PDF or EPUB
        // apply.
        reader->document().setHandle(m_bridge->handle);
        reader->setEpub(false);
        goToPage(c.page);
        host.reviewing = c.reviewMode != 0;
        reader->setBlurMode(c.blur);
        reader->setHighlightMode(c.tool);
        reader->document().setHandle(c.pdf ? m_bridge->handle : nullptr);
        reader->setEpub(c.epub);
        reader->gestures().setDraggingSessions(c.dragging, false);
        reader->focus().setNote(c.focus ? focused : nullptr);
        const std::shared_ptr<CvBookNote> handleNote = c.handle == FocusHandle ? focused
            : c.handle == OtherHandle                                          ? other
                                                                               : nullptr;
        // A selection or note piece whose end handle (5 points below its bottom-right corner on
        // screen) lies at the touch.
        const QPointF corner = currentPage().convertPointFrom(c.at, nullptr) - QPointF(0, 5);
        // The rectangle is built backwards from the touch. For a touch at (300, 400) in the page
        // view, the corner is (300, 395) and the rectangle runs from (250, 380) to that corner, so
        // the handle 5 points below falls on the touch. It is then turned into page coordinates.
        const QRectF ending = currentPage().viewRectToCvt(QRectF(corner - QPointF(50, 15), corner));
        const _PDF_Selection sel { c.page, ending.topLeft(), c.page, ending.bottomRight() };
        // A null selection is passed in the other rows, which also removes the one a former row
        // left behind.
        reader->pageSelection().setPDFSelection(c.handle == SelectionHandle ? &sel : nullptr, false, false);
        const PDFPageView::NoteList notesBefore = currentPage().bookNotes();
        QVariantMap userDataBefore;
        if (handleNote) {
            // The note is moved by replacing its piece in the user data. The old data and the
            // page's note list are kept and put back after the check, because the same two notes
            // serve several rows.
            userDataBefore = handleNote->userData();
            QVariantMap data = userDataBefore;
            data.insert(QStringLiteral("selLst"), QVariantList { piece(c.page, ending) });
            handleNote->setUserData(data);
            currentPage().setBookNotes(notesBefore + PDFPageView::NoteList { handleNote });
        }
        EXPECT_EQ(beginning(c.at), QString::fromLatin1(c.begin));
        if (handleNote) {
            handleNote->setUserData(userDataBefore);
            currentPage().setBookNotes(notesBefore);
        }
    }
}

TEST_F(GestureTest, ASweepOverTheFocusNoteIsRefusedAndWithoutAFailedPinchNothingSweeps)
{
    const auto focused = note({ piece(3, QRectF(100, 100, 200, 200)) }, false, "tarnel-annotation3");
    currentPage().setBookNotes({ focused });
    reader->setHighlightMode(1);
    // The centre of the note is well away from its end handles, so what changes below comes from
    // the focus alone.
    const QPointF onNote = inWindow(QRectF(100, 100, 200, 200)).center();
    EXPECT_EQ(beginning(onNote), "tap long sweep double") << "no focus note yet";
    reader->focus().setNote(focused);
    // Only the sweep drops out. Tap, long press and double click still begin on the focused note.
    EXPECT_EQ(beginning(onNote), "tap long double") << "a second note over the focused one";

    // A touch held quite still: the scroll view's pinch has not failed yet.
    const int id = window->beginTouch({ 300, 600 }, next());
    // The helper beginning() always nudges its touch and so never meets this state. The long press
    // and the sweep wait for the pinch to fail, while the tap does not depend on it.
    EXPECT_FALSE(reader->gestures().gestureRecognizerShouldBegin(longPress));
    EXPECT_FALSE(reader->gestures().gestureRecognizerShouldBegin(highlightPan));
    EXPECT_TRUE(reader->gestures().gestureRecognizerShouldBegin(tap));
    window->cancelTouch(id, next());
}

TEST_F(GestureTest, InStylusModeTheHighlightAndLassoPansTakeOnlyThePen)
{
    // The finger keeps the type a touch has by default; only the pen is marked as a stylus.
    ui::Touch finger, pen;
    pen.setType(ui::Touch::Type::Stylus);
    const struct
    {
        const char *why;
        bool stylusMode;
        ui::GestureRecognizer *recognizer;
        ui::Touch *touch;
        bool received;
    } cases[] = {
        { "stylus mode: a finger does not sweep", true, highlightPan, &finger, false },
        { "...nor draw a lasso", true, lassoPan, &finger, false },
        { "...the pen does", true, highlightPan, &pen, true },
        { "a touch that reports no type", true, lassoPan, nullptr, true },
        { "the tap takes fingers in stylus mode", true, tap, &finger, true },
        { "without stylus mode fingers sweep", false, highlightPan, &finger, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        pane->pencilMode = c.stylusMode;
        // The filter is asked directly, so each row shows its answer alone, without the begin
        // rules. A null touch is let through: only a touch known not to be the pen is turned away.
        EXPECT_EQ(reader->gestures().gestureRecognizerShouldReceiveTouch(c.recognizer, c.touch), c.received);
    }
}

TEST_F(GestureTest, LassoTapsCloseNearTheStartAndOnlyWhileNotesMayBeEdited)
{
    reader->setHighlightMode(3);
    const QPointF first(200, 200);
    // The limit for closing lies between the two distances tried: 8 points from the first tap
    // closes the shape, 12 points adds a corner. The third row repeats the closing tap during a
    // review, where not even the first tap starts a lasso.
    const struct
    {
        const char *why;
        int reviewMode;
        QPointF fourth;
        bool began; // the first tap starts a lasso
        int notes; // stored by the fourth tap
        qint64 points; // of the lasso still being built (-1: none)
    } cases[] = {
        { "a fourth tap 8 points from the first closes the lasso into a note", 0, first + QPointF(8, 0), true,
            1, -1 },
        { "12 points away it adds a fourth point", 0, first + QPointF(0, 12), true, 0, 4 },
        { "during a review taps make no lasso and no note", 1, first + QPointF(8, 0), false, 0, -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        host.reviewing = c.reviewMode != 0;
        // Taken anew for each row, since the note stored by the first row stays in the store.
        const qsizetype notesBefore = notesOnDisk();
        tapAt(first);
        EXPECT_EQ(lasso() != nullptr, c.began);
        // With the first tap above this makes four. In the second row each of them adds a point,
        // hence the count of 4.
        for (const QPointF &p : { QPointF(300, 200), QPointF(300, 300), c.fourth })
            tapAt(p);
        EXPECT_EQ(notesOnDisk() - notesBefore, c.notes);
        EXPECT_EQ(lasso() ? lasso()->pointCount() : -1, c.points);
        if (lasso()) {
            EXPECT_EQ(lasso()->startPoint(), first) << "the overlay lies over the reader in the window";
            // The unfinished lasso of this row must not receive the next row's taps. The tool is
            // left, the lasso ended, and the tool chosen again.
            reader->setHighlightMode(0); // cancels the lasso
            reader->lasso().endLasso();
            reader->setHighlightMode(3);
        }
    }
}

TEST_F(GestureTest, ATapAwayFromNotesDoesTheFirstThingThatApplies)
{
    const auto focused = note({ piece(3, QRectF(100, 100, 50, 50)) }, false, "tarnel-annotation3");
    Posts activations("ActiveBookViewController");
    // The rows with a focus note or another active reader tap the same point, (50, 400), that
    // turns to page 2 in the first row. Staying on page 3 therefore shows that the earlier rule
    // used up the tap.
    const struct
    {
        const char *why;
        QPointF at;
        bool focus;
        bool active;
        int page; // after the tap
        const char *asked;
        int activations;
    } cases[] = {
        { "in the left turning zone of page 3: to page 2", { 50, 400 }, false, true, 2, "endNoteLineEditing",
            0 },
        { "in the right one: to page 4", { 560, 400 }, false, true, 4, "endNoteLineEditing", 0 },
        { "in the middle: the bars", { 300, 400 }, false, true, 3, "endNoteLineEditing toggleBar", 0 },
        { "a focus note: only its focus goes", { 50, 400 }, true, true, 3, "endNoteLineEditing", 0 },
        { "another reader is active: this one becomes active", { 50, 400 }, false, false, 3,
            "endNoteLineEditing", 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The first two rows leave the reader on page 2 or 4, and the zones are meant to be tried
        // from page 3.
        goToPage(3);
        reader->focus().setNote(c.focus ? focused : nullptr);
        ActiveReader::setReader(c.active ? reader : nullptr);
        pane->asked.clear();
        activations.posts.clear();
        tapAt(c.at);
        EXPECT_EQ(reader->currPage(), c.page);
        EXPECT_EQ(reader->focusNote(), nullptr);
        // Ending the note line's editing comes first in every row, whatever else the tap then
        // does.
        EXPECT_EQ(pane->asked.join(' '), QString::fromLatin1(c.asked));
        ASSERT_EQ(activations.posts.size(), c.activations);
        if (c.activations) {
            // The post carries a weak pointer to the reader, so a listener has to lock it before
            // use.
            EXPECT_EQ(activations.posts[0].sender(), reader.get());
            EXPECT_EQ(
                activations.posts[0].value("controller").value<std::weak_ptr<BookViewController>>().lock(),
                reader);
        }
    }
}

TEST_F(GestureTest, ATapOnTheFocusNoteOverALinkFollowsTheLink)
{
    const QRectF area(100, 500, 200, 100);
    // The audio entry gives focusing a trace of its own: when this note takes the focus, the host
    // is asked to play a1.m4a.
    auto withAudio = note({ piece(3, area) }, false, "tarnel-annotation3", false,
        { { "notes", QVariantList { QVariantMap { { "type", "AudioNote" }, { "audio", "a1.m4a" } } } } });
    const auto plain = note({ piece(3, QRectF(350, 100, 100, 100)) }, false, "tarnel-annotation3");
    currentPage().setBookNotes({ withAudio, plain });
    const QPointF onNote = inWindow(area).center();
    const QPointF onPlain = inWindow(QRectF(350, 100, 100, 100)).center();
    Posts web("WebDownload");
    Posts digest("FocusNoteInDigestView");
    const PageLink toPage5 { PageLink::Type::ScrollTo, 5, {}, area };
    const PageLink toWeb { PageLink::Type::LaunchURL, 0, "https://example.org/", area };
    // A link of another kind ("GoToR") never makes a page link: the page has none there.
    const std::optional<PageLink> other;
    // The note, the link and the tap lie in the same place in every row. Only the kind of link and
    // the focus beforehand differ, so the table shows that the first tap on a note focuses it and
    // a link is followed by a tap on a note that already has the focus.
    const struct
    {
        const char *why;
        std::optional<PageLink> link;
        bool focused; // the note under the tap is the focus note
        int jumps, webs, focuses; // jumps: to page 5; focuses: the note menu and the digest
    } cases[] = {
        { "a page link in the focus note goes to its page", toPage5, true, 1, 0, 0 },
        { "a web link in it opens the browser", toWeb, true, 0, 1, 0 },
        { "a link of another kind is no link: the note is focused again", other, true, 0, 0, 1 },
        { "a note not yet focused takes the focus instead of the link", toPage5, false, 0, 0, 1 },
    };
    const int home = reader->currPage();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A page link turns the page: each case starts on the notes' page again.
        reader->layout().setPageAtIndex(home - 1);
        currentPage().setBookNotes({ withAudio, plain });
        currentPage().setPdfLinks(c.link ? QList<PageLink> { *c.link } : QList<PageLink>());
        // In the unfocused row the focus starts on the other note rather than on none, so the tap
        // has to move it.
        reader->focus().setNote(c.focused ? withAudio : plain);
        web.posts.clear();
        digest.posts.clear();
        host.calls.clear();
        ui::PopupMenu::dismissShownMenu(false); // a menu shown holds the taps and the delayed calls
        fnd::Clock::advance(ReaderMenus::kNoteMenuInterval); // the note menu may open again
        tapAt(onNote);
        EXPECT_EQ(reader->currPage(), c.jumps ? 5 : home);
        ASSERT_EQ(web.posts.size(), c.webs);
        if (c.webs) {
            EXPECT_EQ(web.posts[0].value("url").toString(), "https://example.org/");
        }
        const auto menu = ui::PopupMenu::shownMenu();
        EXPECT_EQ(menu != nullptr, c.focuses == 1) << "the note's menu";
        if (menu && c.focuses) {
            // The shown menu is compared by its number of items with the menu built for this very
            // note.
            EXPECT_EQ(menu->items().size(), reader->noteCommands().noteMenuItems(withAudio).size());
        }
        ASSERT_EQ(digest.posts.size(), c.focuses);
        if (c.focuses) {
            EXPECT_EQ(reader->focusNote(), withAudio);
            EXPECT_EQ(digest.posts[0].value("note").value<std::shared_ptr<CvBookNote>>(), withAudio);
            // The calls were cleared before the tap, so this also shows that nothing else was
            // asked of the host.
            EXPECT_EQ(host.calls, QStringList { "playStopAudioList a1.m4a" }) << "the note's audio plays";
        }
    }

    // No note under the tap: the link alone decides.
    currentPage().setPdfLinks({ PageLink { PageLink::Type::ScrollTo, 2, {}, QRectF(350, 100, 100, 100) } });
    // The last row did not turn the page, so onPlain, worked out on the notes' page, still points
    // at the new link's area.
    currentPage().setBookNotes({});
    ui::PopupMenu::dismissShownMenu(false);
    reader->focus().setNote(nullptr);
    tapAt(onPlain);
    EXPECT_EQ(reader->currPage(), 2);
}

TEST_F(GestureTest, DoubleClicksFocusANoteCancelARenderOrSwitchTheDrawingPen)
{
    const QRectF area(100, 500, 200, 100);
    const auto n = note({ piece(3, area) }, false, "tarnel-annotation3");
    currentPage().setBookNotes({ n });
    const QPointF onNote = inWindow(area).center();
    const QPointF away = inWindow(QRectF(400, 100, 10, 10)).center();

    // The tap that would normally focus a note is bypassed here: the handler is called with a held
    // touch. The same point on the note is used in three rows, so the tool and the running render
    // alone explain the different results.
    struct Case
    {
        const char *why;
        qint64 tool;
        bool rendering;
        QPointF at;
        bool edited; // the note's menu shows and its card editor opens
        bool clickedAway; // the reader took a secondary click at the point
        bool focused; // the note is the focus note afterwards
        bool cancelled;
        const char *asked; // of the pane, 0.2 s later
    };
    const Case cases[] = {
        { "on a note: focus, menu and its card editor", 0, false, onNote, true, false, true, false, "" },
        { "away from notes: a secondary click there", 0, false, away, false, true, false, false, "" },
        { "while rendering to PDF it only cancels the render", 0, true, onNote, false, false, false, true,
            "" },
        { "with the drawing pen it ends drawing", 4, false, onNote, false, false, false, false, "doneDraw" },
    };
    Posts editors("PopupEditNote");
    PDFPageView &page = currentPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setHighlightMode(c.tool);
        reader->pdfExport().setSyncmode(c.rendering);
        reader->pdfExport().setCancelPdfExport(false);
        reader->focus().setNote(nullptr);
        pane->asked.clear();
        editors.posts.clear();
        fnd::Clock::advance(ReaderMenus::kNoteMenuInterval); // the note menu may open again
        // The selection state survives from row to row, so a row without a secondary click is
        // checked against the state just before it, not against an empty one.
        const _PDF_Selection before = reader->selectionGestures().selState().sel;
        // The focus and the menu come at once, inside the handler. The card editor and the request
        // to end drawing follow 0.2 s later, which is why the menu is looked at before the clock
        // moves.
        reader->gestures().handleOneFingerDoubleClick(holding(c.at));
        const auto menu = ui::PopupMenu::shownMenu();
        EXPECT_EQ(menu != nullptr, c.edited);
        if (menu && c.edited) {
            EXPECT_EQ(menu->items().size(), reader->noteCommands().noteMenuItems(n).size())
                << "the note's menu";
        }
        ui::PopupMenu::dismissShownMenu(false); // a menu shown holds the delayed calls
        fnd::Clock::advance(200);
        ASSERT_EQ(editors.posts.size(), c.edited ? 1 : 0);
        if (c.edited) {
            EXPECT_EQ(editors.posts[0].value("note").value<std::shared_ptr<CvBookNote>>(), n);
        }
        // The same conversion the reader has to make: window to page view, then page view to page
        // coordinates.
        const QPointF awayOnPage = page.viewToCvt(page.convertPointFrom(away, nullptr));
        if (c.clickedAway) {
            EXPECT_EQ(reader->selectionGestures().selState().sel.startPage, 3);
            EXPECT_EQ(reader->selectionGestures().selState().sel.endCVTPoint, awayOnPage)
                << "the click's place on the page";
            EXPECT_TRUE(reader->pdfSelectionLst().value_or(SelectionPieces()).isEmpty()) << "no text there";
        } else {
            // The end point has not moved, so the double click did not also act as a secondary
            // click.
            EXPECT_EQ(reader->selectionGestures().selState().sel.endCVTPoint, before.endCVTPoint);
        }
        EXPECT_EQ(reader->focusNote(), c.focused ? n : nullptr);
        EXPECT_EQ(reader->cancelPdfExport(), c.cancelled);
        EXPECT_EQ(pane->asked.join(' '), QString::fromLatin1(c.asked));
    }

    // The two-finger double click switches the pen on, or off while drawing, 0.2 s later.
    Posts activations("ActiveBookViewController");
    // With no active reader the gesture has to make this one active first, which the single post
    // below shows.
    ActiveReader::setReader(nullptr);
    reader->setHighlightMode(0);
    pane->asked.clear();
    reader->gestures().handleTwoFingerDoubleClick(holding(onNote));
    // The bars are asked for at once and the pen only after the delay, so the first check must
    // come before the clock is advanced.
    EXPECT_EQ(pane->asked, QStringList { "showBar 1" });
    EXPECT_EQ(activations.posts.size(), 1);
    fnd::Clock::advance(200);
    EXPECT_EQ(pane->asked, (QStringList { "showBar 1", "pencilHighlight" }));
    reader->setHighlightMode(4);
    pane->asked.clear();
    reader->gestures().handleTwoFingerDoubleClick(holding(onNote));
    // Both sides of the delay are tried: nothing has happened after 199 ms, and the one further
    // millisecond brings the request at exactly 200.
    fnd::Clock::advance(199);
    EXPECT_TRUE(pane->asked.isEmpty());
    fnd::Clock::advance(1);
    EXPECT_EQ(pane->asked, QStringList { "doneDraw" });
}

TEST_F(GestureTest, ASecondaryClickSelectsAtThePagePointAndClearsItAwayFromText)
{
    // A lasso and a focus note are both set up first, so that one click can show that it gives up
    // both.
    reader->setHighlightMode(3);
    tapAt({ 200, 200 });
    ASSERT_TRUE(lasso()) << "a lasso being drawn";
    reader->focus().setNote(note({ piece(3, QRectF(100, 100, 50, 50)) }, false, "tarnel-annotation3"));
    PDFPageView &page = currentPage();
    // The point is given in the page view's own coordinates, not the window's, so one conversion
    // to page coordinates is enough for the comparison below.
    reader->rightClickAtPoint({ 120, 200 }, &page);
    EXPECT_EQ(reader->focusNote(), nullptr);
    EXPECT_FALSE(lasso()) << "the lasso is given up";
    const QPointF c = page.viewToCvt({ 120, 200 });
    EXPECT_EQ(reader->selectionGestures().selState().sel.startPage, 3);
    // The selection state still holds the clicked point although the visible selection is empty:
    // the place of the click is remembered separately from the pieces selected.
    EXPECT_EQ(reader->selectionGestures().selState().sel.endCVTPoint, c);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "no text there: no menu";
    EXPECT_TRUE(reader->pdfSelectionLst().value_or(SelectionPieces()).isEmpty())
        << "the square selected there is cleared again";
}

TEST_F(GestureTest, StylusStrokesStopScrollingUntilTheyEnd)
{
    // The stroke is reported by a notification, not by a touch, so the test posts it itself. The
    // key in the info map tells the start from the end.
    const auto post = [](const QVariantMap &info) {
        fnd::NotificationCenter::defaultCenter().post(ui::HostWidget::kPencilDrawName, nullptr, info);
    };
    // Two scroll views are nested here, the paging one and the page's own container. Stopping only
    // one would let the other move under the pen.
    PDFPageScrollView &page = *reader->currPageView();
    post({ { "start", true } });
    EXPECT_FALSE(scroll->isScrollEnabled());
    EXPECT_FALSE(page.isScrollEnabled()) << "the paged layout's page container too";
    post({});
    EXPECT_FALSE(scroll->isScrollEnabled()) << "neither start nor end: nothing changes";
    post({ { "end", true } });
    EXPECT_TRUE(scroll->isScrollEnabled());
    EXPECT_TRUE(page.isScrollEnabled());
}

TEST_F(GestureTest, PressesAndDragsDriveTheSelectionAndOnlyDragsNoToolTakesScroll)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at(300, 400);
    // A drag of five 12-point steps, lifted; what it left on the page.
    const auto drag = [&] {
        ui::PopupMenu::dismissShownMenu(false); // a menu shown holds the touches
        reader->pageSelection().setPDFSelection(nullptr, false);
        reader->setPdfFocusNote(nullptr); // the note the last drag made, and its menu over the page
        reader->menus().closeNoteEditContextMenu();
        // The text tool's sweep over the bare middle of a page selects nothing, which an alert says.
        if (const auto alert = reader->highlightAlert())
            alert->dismissWithButtonIndex(0);
        const qsizetype notesBefore = notesOnDisk();
        const int id = window->beginTouch(at, next());
        for (int i = 1; i <= 5; ++i)
            window->moveTouch(id, at + QPointF(0, 12 * i), next());
        window->endTouch(id, at + QPointF(0, 60), next());
        next(1);
        return outcome(notesBefore);
    };
    const struct
    {
        const char *why;
        qint64 tool;
        int reviewMode;
        const char *left;
        bool scrolled;
    } cases[] = {
        { "the select tool: the drag is the selection pan's, not the pages'", 0, 0, "selection menu", false },
        { "the text tool sweeps: nothing to select over the bare page, which an alert says", 1, 0, "alert",
            false },
        { "the lasso tool: the lasso pan closes into a note", 3, 0, "note", false },
        { "during a review no pan of the reader begins: the drag scrolls", 1, 1, "", true },
    };
    int scrolls = 0;
    // Counts only the Began state, so a whole drag adds 1 however many moves it has, and 0 means
    // the scroll view's pan never started.
    const int target = scroll->panGestureRecognizer()->addTarget(
        [&scrolls](ui::GestureRecognizer &g) { scrolls += g.state() == State::Began; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setHighlightMode(c.tool);
        host.reviewing = c.reviewMode != 0;
        scrolls = 0;
        EXPECT_EQ(drag(), QString::fromLatin1(c.left));
        EXPECT_EQ(scrolls, int(c.scrolled)) << "the paging scroll view's own pan";
    }
    // The handler refers to the local counter, and the press below is not meant to be counted.
    scroll->panGestureRecognizer()->removeTarget(target);

    // A press held (nudged, as a hand is never quite still) past 0.8 s, then swept and lifted.
    reader->setHighlightMode(0);
    host.reviewing = false;
    ui::PopupMenu::dismissShownMenu(false);
    reader->pageSelection().setPDFSelection(nullptr, false);
    reader->setPdfFocusNote(nullptr);
    reader->menus().closeNoteEditContextMenu();
    const qsizetype notesBefore = notesOnDisk();
    const int id = window->beginTouch(at, next());
    window->moveTouch(id, at + QPointF(2, 0), next());
    // The touch is still down while 0.9 s pass, which takes it over the 0.8 s the press needs. A
    // nudge of 2 points before that does not spoil it.
    next(0.9);
    EXPECT_EQ(longPress->state(), State::Began);
    window->moveTouch(id, at + QPointF(2, 40), next());
    window->endTouch(id, at + QPointF(2, 40), next());
    // No "selection" is left over: the sweep that started from the press has become a stored note.
    EXPECT_EQ(outcome(notesBefore), "menu note")
        << "the sweep after the press highlights, with the note's menu";
}

TEST_F(GestureTest, AGestureWithNoPdfDoesNothing)
{
    // Only the PDF is taken away. The views and recognisers stay, so the handlers can be called as
    // they would be on screen.
    reader->document().setHandle(nullptr);
    ui::GestureRecognizer &held = holding({ 300, 400 });
    const struct
    {
        const char *why;
        std::function<void()> run;
    } cases[] = {
        { "long press", [&] { reader->gestures().handleLongPressGesture(held); } },
        { "selection pan", [&] { reader->gestures().handlePanGesture(held); } },
        { "double click", [&] { reader->gestures().handleOneFingerDoubleClick(held); } },
        { "secondary click",
            [&] {
                // The page view outlives the handle, so the click does reach a page and still has
                // to find out that there is no PDF behind it.
                reader->rightClickAtPoint({ 10, 10 }, &currentPage());
            } },
        { "secondary click outside a page view",
            [&] {
                // The scroll view is not a page view, so this click has no page to turn its point
                // into page coordinates.
                reader->rightClickAtPoint({ 10, 10 }, scroll);
            } },
        { "stylus stroke",
            [&] {
                fnd::NotificationCenter::defaultCenter().post(
                    ui::HostWidget::kPencilDrawName, nullptr, { { "start", true } });
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qsizetype notesBefore = notesOnDisk();
        c.run();
        EXPECT_EQ(outcome(notesBefore), "");
        // This matters for the stylus row: a start without an end would otherwise leave scrolling
        // switched off.
        EXPECT_TRUE(scroll->isScrollEnabled());
    }
    pane->asked.clear();
    tapAt({ 300, 400 });
    // The list is exact. Unlike a tap with a PDF open, this one does not ask for the note line's
    // editing to end.
    EXPECT_EQ(pane->asked, QStringList { "toggleBar" }) << "a tap only shows or hides the bars";
}
