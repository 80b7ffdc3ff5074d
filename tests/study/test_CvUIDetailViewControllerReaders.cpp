// The reader pane with one to three readers: where each reader lies, how the divider between two
// readers moves under a drag, which reader stays when readers go, what the new readers show, the
// borders that mark the active reader, and each notebook's saved arrangement of readers, restored
// when the notebook opens again (also from damaged saved values).
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "drawing/HighlightViewController.h"
#include "drawing/SketchReplay.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageLayout.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIToolBar.h"

#include <algorithm>

namespace {

using vltest::PdfBuilder;

// Shared ground for the reader tests: a store, a pane of 1000 by 1000 in a window, a hand-driven
// clock and side-by-side readers. Tests make books with addBook() and notebooks with addTopic(),
// open them through the pane's goToItem(), and then check frames(), the readers or the layouts
// saved in the UI status. The clock, the user defaults and the active reader are global, so
// SetUp() and TearDown() put them into a known state.
class ReaderSlotsTest : public modeltest::StoreTest
{
protected:
    // The store comes first because the pane works on it. The saved split direction is removed
    // before the pane is made, so a value left by an earlier run can't shape it; the direction is
    // then set explicitly.
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_horizonalsplit"));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 1000));
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 1000, 1000));
        window->addSubview(pane->sharedView());
        pane->setHorizonalSplit(true);
    }
    // Books are closed while the pane, the window and the store still exist. The global active
    // reader is cleared and the system clock restored so that nothing of this pane reaches the
    // next test; the base class goes last, the reverse of SetUp().
    void TearDown() override
    {
        for (const auto &reader : pane->bookViewControllers())
            reader->closeBook();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_horizonalsplit"));
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes a real PDF into the documents folder and inserts the record that names it, since
    // opening a book needs both.
    std::shared_ptr<CvBook> addBook(const QString &file, int pages = 3)
    {
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't
        // stand in a function that returns one.
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(pages, 400, 600)));
        // A running number padded on the left to 32 characters: the first book gets 31 times "b"
        // and then "1". Books in one test therefore never share an md5, by which the pane looks
        // them up.
        const QString md5 = QString::number(++m_books).rightJustified(32, QLatin1Char('b'));
        return store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } }));
    }
    // A notebook reading `book`, which the book names as its current one.
    void addTopic(const QString &topicid, const std::shared_ptr<CvBook> &book)
    {
        insert(entity::kTopic,
            { { attr::kTopicid, topicid }, { attr::kTitle, topicid },
                { attr::kLocalbookmd5, book->md5real() } });
        book->setString(attr::kCurrenttopicid, topicid);
    }
    // The saved arrangements, keyed by topic id. A missing UI status or a missing entry gives an
    // empty map, so callers can look up a topic without checking first.
    QVariantMap layouts() const
    {
        return CvModelTool::sharedInstance()
            ->getUiStatus()
            .value_or(QVariantMap())
            .value("BookViewStatus")
            .toMap();
    }
    // Reads the whole status, replaces the one key and writes it back, so the other UI settings in
    // it survive.
    void setLayouts(const QVariantMap &value)
    {
        QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
        status.insert("BookViewStatus", value);
        CvModelTool::sharedInstance()->setUiStatus(status);
    }
    // Takes the same route as the app's own announcement of a new active reader. The controller
    // travels as a weak pointer, and a QVariant keeps the exact type, so a shared pointer put here
    // would not be read as the same thing.
    void activate(const std::shared_ptr<BookViewController> &reader)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kActiveBookViewController, nullptr,
            { { "controller", QVariant::fromValue(std::weak_ptr<BookViewController>(reader)) } });
    }
    // Frames in slot order, so they can be compared with an expected list in one go.
    QList<QRectF> frames() const
    {
        QList<QRectF> out;
        for (const auto &reader : pane->bookViewControllers())
            out.append(reader->view()->frame());
        return out;
    }
    // A mouse drag from `from` to `to` in the pane, as the window delivers it.
    void drag(const QPointF &from, const QPointF &to)
    {
        // Time only moves forward from drag to drag. The first drag presses at 1.0 s, moves at
        // 1.02 to 1.08 and lets go at 1.1; the next begins at 2.0, so two drags never overlap.
        m_time += 1;
        const int touch = window->beginTouch(from, m_time);
        // Four equal steps instead of one jump: from 500 to 700 the touch passes 550, 600 and 650.
        // The last step already lies on the target, so the release adds no movement.
        for (int step = 1; step <= 4; ++step)
            window->moveTouch(touch, from + (to - from) * step / 4.0, m_time + step * 0.02);
        window->endTouch(touch, to, m_time + 0.1);
    }

    // A plain member, so it exists before SetUp() builds the pane and lives on until after
    // TearDown() has released it.
    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    int m_books = 0;
    double m_time = 0;
};

// The area the readers share: the pane above the browse strip's row and the tool bar.
constexpr double kAbove = 1000 - 32 - 44;

// Each reader gets its share of the length, and its frame is then inset by 5 points along the row
// and 12 across it. A single reader has no inset at all.
TEST_F(ReaderSlotsTest, ReadersShareThePaneByTheirSharesWithEvenSizesAndInsets)
{
    const double h = kAbove - 24; // inset 12 at top and bottom
    struct Case
    {
        const char *name;
        int count;
        bool sideBySide;
        QList<double> shares;
        QList<QRectF> expected;
    };
    // Starts are rounded up and sizes down to even numbers. With three readers the third share
    // starts at 666.67, which becomes 668, and the inset gives 673. With shares 1 and 3 the slots
    // are 250 and 750 wide, less 10 for the insets. Stacked, 924 / 2 is 462, so the frames are 452
    // high and the second starts at 467.
    const Case cases[] = {
        { "one reader takes the pane", 1, true, {}, { QRectF(0, 0, 1000, kAbove) } },
        { "two side by side", 2, true, {}, { QRectF(5, 12, 490, h), QRectF(505, 12, 490, h) } },
        { "three: a share of 333.33 gives 332, the next starts at 334", 3, true, {},
            { QRectF(5, 12, 322, h), QRectF(339, 12, 322, h), QRectF(673, 12, 322, h) } },
        { "shares are ratios", 2, true, { 1, 3 }, { QRectF(5, 12, 240, h), QRectF(255, 12, 740, h) } },
        { "shares that do not fit the count are equal", 2, true, { 1, 2, 3 },
            { QRectF(5, 12, 490, h), QRectF(505, 12, 490, h) } },
        { "one above another", 2, false, {}, { QRectF(12, 5, 976, 452), QRectF(12, 467, 976, 452) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setHorizonalSplit(c.sideBySide);
        pane->setMultiViewCount(c.count);
        // Set in every case, also when empty, because the pane is reused and would otherwise keep
        // the shares of the case before.
        pane->setMultiview_settings(c.shares);
        pane->layoutDetailView();
        ASSERT_EQ(pane->bookViewControllerCount(), c.count);
        EXPECT_EQ(frames(), c.expected);
        for (const auto &reader : pane->bookViewControllers())
            EXPECT_EQ(reader->view()->superview(), pane->view());
    }
    // The last case stacks the readers, so the stored value is false. Its presence is checked
    // first, to tell a stored false from no value.
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().objectForKey("corvane_horizonalsplit").isValid());
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().boolForKey("corvane_horizonalsplit"));
}

// With the column open, two readers divide what is left of the width: each slot is half of 1000
// less the column's margin, and the second frame ends 5 points before the column.
TEST_F(ReaderSlotsTest, TheOpenNoteLineColumnIsLeftToItselfBySeveralReaders)
{
    pane->setMultiViewCount(2);
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    pane->layoutDetailView();
    const double half = (1000 - services.margin) / 2;
    EXPECT_EQ(frames().at(0), QRectF(5, 12, half - 10, kAbove - 24));
    EXPECT_EQ(frames().at(1).right(), 1000 - services.margin - 5);
}

// Each case starts from two equal readers, so the divider lies at half the pane's width, where all
// presses but the last land. The pane's width is what varies: the smallest reader allowed is 100
// points in a pane of 600 but only 20 in one of 60.
TEST_F(ReaderSlotsTest, DraggingTheDividerMovesItAndKeepsEachReaderAMinimum)
{
    const auto book = addBook("drag.pdf");
    addTopic("T1", book);
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    struct Case
    {
        const char *name;
        double paneWidth;
        double press;
        double to;
        double divider; // where it lies afterwards
    };
    const Case cases[] = {
        { "a free move", 1000, 500, 700, 700 },
        { "600 apart: at least 100 from the right edge", 600, 300, 590, 500 },
        { "600 apart: at least 100 from the left edge", 600, 300, 10, 100 },
        { "60 apart: at least 20 from the edge", 60, 30, 58, 40 },
        { "a press 6 points beside the divider starts nothing", 1000, 494, 800, 500 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping to one reader before the width changes, then going back to two with empty
        // shares, clears the division the previous drag left.
        pane->setMultiViewCount(1);
        pane->view()->setFrame(QRectF(0, 0, c.paneWidth, 1000));
        pane->setMultiViewCount(2);
        pane->setMultiview_settings({});
        pane->layoutDetailView();
        drag(QPointF(c.press, 500), QPointF(c.to, 500));
        EXPECT_EQ(pane->draggingLine(), nullptr) << "the line goes when the drag ends";
        EXPECT_NEAR(pane->splitFromIndex(1), c.divider, 1e-9);
        const QList<double> shares = pane->multiview_settings();
        ASSERT_EQ(shares.size(), 2);
        EXPECT_NEAR(shares.at(0) + shares.at(1), 1, 1e-9);
        // The tolerance allows for the rounding of frames to even numbers; the 5 is the inset of
        // the second reader.
        EXPECT_NEAR(frames().at(1).left(), c.divider + 5, 2) << "the readers take the new shares";
        // The new shares are the notebook's: saved at the end of a drag.
        const QVariantList saved = layouts().value("T1").toMap().value("multiview_settings").toList();
        ASSERT_EQ(saved.size(), 2);
        // The untouched divider at 500 of 1000 is left out: no drag ended there, so the saved
        // shares need not be equal and only their number is checked. For the others the first
        // share is the divider over the width, such as 700 / 1000 = 0.7.
        if (c.divider * 2 != c.paneWidth)
            EXPECT_DOUBLE_EQ(saved.at(0).toDouble(), c.divider / c.paneWidth);
    }
}

// The press lies exactly on the divider, where it would start a drag in any other mode, so it is
// the highlight mode of the active reader that holds the divider still.
TEST_F(ReaderSlotsTest, NoDividerMovesWhileTheActiveReaderDraws)
{
    const auto book = addBook("draw.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    pane->setMultiViewCount(2);
    pane->fBookViewController()->setHighlightMode(4);
    drag(QPointF(500, 500), QPointF(800, 500));
    EXPECT_EQ(pane->splitFromIndex(1), 500);
    EXPECT_EQ(frames().at(1).left(), 505);
}

TEST_F(ReaderSlotsTest, NewReadersShowTheActiveBookAndTheActiveReaderAlwaysStays)
{
    const auto book = addBook("same.pdf", 5);
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    // Holding the pointer keeps this reader alive after the pane has let it go, so that its closed
    // book and its detached view can still be checked below.
    const auto first = pane->fBookViewController();
    pane->setMultiViewCount(3);
    ASSERT_EQ(pane->bookViewControllerCount(), 3);
    for (const auto &reader : pane->bookViewControllers()) {
        EXPECT_EQ(reader->currBook(), book);
        EXPECT_EQ(reader->currTopicId(), "T1");
        EXPECT_EQ(reader->viewmode(), 1) << "side by side, pages run in one column";
    }
    // The last slot is made active on purpose. If shrinking simply kept the first slot, the test
    // would end with the wrong reader.
    const auto last = pane->bookViewControllers().at(2);
    activate(last);
    ASSERT_EQ(pane->fBookViewController(), last);
    EXPECT_EQ(ActiveReader::reader(), last);

    pane->setMultiViewCount(1);
    ASSERT_EQ(pane->bookViewControllerCount(), 1);
    EXPECT_EQ(pane->bookViewControllers().front(), last) << "the active reader stays, whatever its slot";
    EXPECT_EQ(first->currBook(), nullptr) << "the readers that went closed their books";
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(last->view()->frame(), QRectF(0, 0, 1000, kAbove));
}

// The cases run on one pane in this order, because each starts from the layout before it. The last
// one matters for that reason: the readers come from a narrow, zoomed-out state back to equal
// shares.
TEST_F(ReaderSlotsTest, EachReaderShowsItsPageInTheMiddleOfItsOwnFrame)
{
    const auto book = addBook("middle.pdf", 4);
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    struct Case
    {
        const char *why;
        int count;
        QList<double> shares;
        float zoom;
    };
    const Case cases[] = {
        { "two equal readers", 2, {}, 1 },
        { "a narrow second reader", 2, { 0.7, 0.3 }, 1 },
        { "three readers", 3, {}, 1 },
        { "two readers, the column zoomed out", 2, {}, 0.5 },
        { "a narrow second reader zoomed out", 2, { 0.7, 0.3 }, 0.5 },
        { "back to equal shares zoomed out", 2, {}, 0.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pane->setMultiViewCount(c.count);
        // The zoom is set before the shares change, so the centring has to be right after the new
        // layout and can't be owed to the zoom call.
        for (const auto &reader : pane->bookViewControllers())
            reader->setPdfZoomScale(c.zoom);
        pane->setMultiview_settings(c.shares);
        pane->layoutDetailView();
        // At once, and still after the readers' own delayed centring: the page's picture, not
        // only its container, lies in the middle.
        for (const int waitMs : { 0, 1000 }) {
            // The first pass advances by nothing and so sees the layout as it was just made; the
            // second lets a full second of delayed work run, which must not push the page off
            // again.
            fnd::Clock::advance(waitMs);
            for (const auto &reader : pane->bookViewControllers()) {
                const auto pages = reader->layout().listedPages();
                ASSERT_FALSE(pages.isEmpty());
                ui::View *picture = pages.first()->imageView();
                ASSERT_NE(picture, nullptr);
                // Converted into the reader's own coordinates, the space its bounds are in too, so
                // the two centres can be compared wherever the reader stands in the pane.
                const QRectF shown = picture->convertRectTo(picture->bounds(), reader->view());
                const QRectF frame = reader->view()->bounds();
                EXPECT_NEAR(shown.center().x(), frame.center().x(), 2)
                    << "after " << waitMs << " ms: page " << shown.left() << ".." << shown.right()
                    << " in a reader " << frame.left() << ".." << frame.right();
            }
        }
    }
}

// The counts run up and then back to 1, so the last round also shows that a reader left alone
// loses the border it had among several.
TEST_F(ReaderSlotsTest, OnlyTheActiveReaderOfSeveralHasTheThickTintedBorder)
{
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    // The 50 % blend, worked out here channel by channel.
    const QColor blend = QColor::fromRgbF(float(0.5 * tint.red + 0.5 * background.red),
        float(0.5 * tint.green + 0.5 * background.green), float(0.5 * tint.blue + 0.5 * background.blue),
        float(0.5 * tint.alpha + 0.5 * background.alpha));
    for (int count : { 1, 2, 3, 1 }) {
        SCOPED_TRACE(count);
        pane->setMultiViewCount(count);
        // Counted separately so that exactly one thick border is required, which comparing reader
        // by reader would not show if the active reader were not in the list.
        int thick = 0;
        for (const auto &reader : pane->bookViewControllers()) {
            const ui::Layer *layer = reader->view()->layer();
            if (count == 1) {
                EXPECT_EQ(layer->borderWidth(), 0);
                continue;
            }
            if (reader == pane->fBookViewController()) {
                ++thick;
                EXPECT_EQ(layer->borderWidth(), 2);
                // One step of an 8-bit colour channel is allowed, as the layer's colour may be
                // rounded differently from the blend worked out above.
                EXPECT_NEAR(layer->borderColor().redF(), blend.redF(), 1.0 / 255);
                EXPECT_NEAR(layer->borderColor().greenF(), blend.greenF(), 1.0 / 255);
                EXPECT_NEAR(layer->borderColor().blueF(), blend.blueF(), 1.0 / 255);
            } else {
                EXPECT_EQ(layer->borderWidth(), 1);
                EXPECT_EQ(layer->borderColor(), toQColor(background));
            }
        }
        EXPECT_EQ(thick, count == 1 ? 0 : 1);
    }
    pane->setMultiViewCount(2);
    // The number of readers stays the same here, so the borders must change on the notification
    // alone, without a new arrangement.
    activate(pane->bookViewControllers().at(1));
    EXPECT_EQ(pane->bookViewControllers().at(1)->view()->layer()->borderWidth(), 2) << "the border follows";
    EXPECT_EQ(pane->bookViewControllers().at(0)->view()->layer()->borderWidth(), 1);
    EXPECT_TRUE(pane->needsInitBookSearch()) << "the closed contents set the search up when they open";

    // The theme is global. It reaches readers that are already open, and the default is set again
    // at the end so that later tests don't start in gray.
    InterfaceTheme::setCurrentTheme("Gray", nullptr);
    for (const auto &reader : pane->bookViewControllers())
        EXPECT_EQ(reader->view()->backgroundColor(), QColor(Qt::black));
    EXPECT_NE(pane->view()->backgroundColor(), QColor(Qt::black));
    InterfaceTheme::setCurrentTheme("Default", nullptr);
}

// Saves three readers that differ in book, page and activity, tears the arrangement down, and
// restores it in the order the pane needs: loadBookViewStatusFromTopicId() makes the slots and
// picks the active one, and goToItem() follows, after which the books and pages are checked.
TEST_F(ReaderSlotsTest, EachNotebookKeepsItsReadersAndOpensWithThem)
{
    const auto a = addBook("a.pdf", 6);
    const auto b = addBook("b.pdf", 6);
    addTopic("T1", a);
    ASSERT_TRUE(pane->goToItem(a->md5real(), "T1", {}));
    pane->setMultiViewCount(3);
    pane->bookViewControllers().at(1)->openBook(b, "T1", {}, BookLocation { 4, {}, {} });
    // The active slot is neither the first nor the one with the other book, so a restored index of
    // 0 or 1 would be noticed. Slots count from 0, hence the saved 2.
    activate(pane->bookViewControllers().at(2));
    pane->saveBookViewStatus();

    const QVariantMap entry = layouts().value("T1").toMap();
    EXPECT_EQ(entry.value("bookindex").toInt(), 2);
    const QVariantList locations = entry.value("booklocations").toList();
    ASSERT_EQ(locations.size(), 3);
    EXPECT_EQ(locations.at(1).toMap().value("md5").toString(), b->md5real());
    EXPECT_EQ(locations.at(1).toMap().value("currpage").toInt(), 4);
    EXPECT_EQ(locations.at(0).toMap().value("md5").toString(), a->md5real());
    EXPECT_EQ(entry.value("multiview_settings").toList().size(), 3);

    // Back to the library (one reader, its book closed), then the notebook opens again as it was.
    pane->setMultiViewCount(1);
    pane->fBookViewController()->closeBook();
    pane->loadBookViewStatusFromTopicId("T1");
    ASSERT_EQ(pane->bookViewControllerCount(), 3);
    EXPECT_EQ(pane->bookViewControllers().at(2), pane->fBookViewController())
        << "the active reader in slot 3";
    ASSERT_TRUE(pane->goToItem(a->md5real(), "T1", {}));
    EXPECT_EQ(pane->bookViewControllers().at(1)->currBook(), b);
    EXPECT_EQ(pane->bookViewControllers().at(1)->currPage(), 4);
    EXPECT_EQ(pane->bookViewControllers().at(0)->currBook(), a);

    // One reader: the notebook's entry goes, and the reader's position is the book's.
    pane->setMultiViewCount(1);
    // Moves the reader off its old page first, so the 5 found in the book's configuration must
    // come from the save that follows.
    pane->fBookViewController()->positionHistory().openLinkWithPdfPageNo(5);
    pane->saveBookViewStatus();
    EXPECT_FALSE(layouts().contains("T1"));
    EXPECT_EQ(pane->fBookViewController()->currBookCfg()->value(attr::kCurrpage).toInt(), 5);
}

// The active slot 0 was saved with one book and slot 1 with the one being asked for. Opening the
// request simply in the active reader would show that book twice and lose page 3 of the other.
TEST_F(ReaderSlotsTest, TheRequestedBookSavedInAnotherSlotOpensThereAndTheActiveReaderKeepsItsOwn)
{
    const auto a = addBook("own.pdf", 6);
    const auto b = addBook("asked.pdf", 6);
    addTopic("T1", b);
    setLayouts({ { "T1",
        QVariantMap { { "bookindex", 0 },
            { "booklocations",
                QVariantList { QVariantMap { { "md5", a->md5real() }, { "currpage", 3 } },
                    QVariantMap { { "md5", b->md5real() }, { "currpage", 5 } } } } } } });
    pane->loadBookViewStatusFromTopicId("T1");
    ASSERT_EQ(pane->bookViewControllerCount(), 2);
    ASSERT_TRUE(pane->goToItem(b->md5real(), "T1", {}));
    EXPECT_EQ(pane->bookViewControllers().at(0)->currBook(), a);
    EXPECT_EQ(pane->bookViewControllers().at(0)->currPage(), 3);
    EXPECT_EQ(pane->bookViewControllers().at(1)->currBook(), b);
    EXPECT_EQ(pane->bookViewControllers().at(1)->currPage(), 5);

    // A second reader that already shows a book is left as it is.
    const auto c = addBook("other.pdf", 2);
    // The third book is in no saved slot. The request must not disturb slot 1, which keeps both
    // its book and its page.
    ASSERT_TRUE(pane->goToItem(c->md5real(), "T1", {}));
    EXPECT_EQ(pane->bookViewControllers().at(1)->currBook(), b);
    EXPECT_EQ(pane->bookViewControllers().at(1)->currPage(), 5);
}

// Every case must still give between one and three readers, a valid active slot and a book that
// opens. Fewer than two usable locations mean one reader, five are cut to three, and an index
// outside the slots, 9 or -1, falls back to slot 0.
TEST_F(ReaderSlotsTest, ADamagedSavedArrangementOpensWithoutSavedPositions)
{
    const auto a = addBook("a.pdf", 6);
    const auto slot = [&a](int page) {
        return QVariantMap { { "md5", a->md5real() }, { "currpage", page } };
    };
    struct Case
    {
        const char *name;
        QVariant entry;
        int readers;
        int activeSlot;
    };
    // An index is honoured even when the slots themselves are junk: in the fourth case slot 1
    // becomes active although neither location can be read.
    const Case cases[] = {
        { "not a dictionary", QVariant("junk"), 1, 0 },
        { "one location", QVariantMap { { "booklocations", QVariantList { slot(4) } } }, 1, 0 },
        { "locations not a list", QVariantMap { { "booklocations", 7 } }, 1, 0 },
        { "slots that are no dictionaries",
            QVariantMap { { "booklocations", QVariantList { 1, "two" } }, { "bookindex", 1 } }, 2, 1 },
        { "unknown books, shares of another count",
            QVariantMap {
                { "booklocations",
                    QVariantList { QVariantMap { { "md5", "nope" } }, QVariantMap { { "md5", "gone" } } } },
                { "multiview_settings", QVariantList { 1, "x", 3 } } },
            2, 0 },
        { "bookindex out of range",
            QVariantMap { { "booklocations", QVariantList { slot(2), slot(3) } }, { "bookindex", 9 } }, 2,
            0 },
        { "too many locations",
            QVariantMap { { "booklocations", QVariantList { slot(1), slot(2), slot(3), slot(4), slot(5) } },
                { "bookindex", -1 } },
            3, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to one reader, so that the number found after loading comes from this case's entry
        // and not from the one before.
        pane->setMultiViewCount(1);
        setLayouts({ { "T1", c.entry } });
        pane->loadBookViewStatusFromTopicId("T1");
        ASSERT_EQ(pane->bookViewControllerCount(), c.readers);
        EXPECT_EQ(pane->bookViewControllers().at(size_t(c.activeSlot)), pane->fBookViewController());
        ASSERT_TRUE(pane->goToItem(a->md5real(), "T1", {}));
        EXPECT_EQ(pane->fBookViewController()->currBook(), a);
        for (const auto &reader : pane->bookViewControllers())
            EXPECT_TRUE(reader->currBook() == nullptr || reader->currBook() == a);
        pane->layoutDetailView();
        // Shares of the wrong number or type must not end in a reader without width.
        for (const QRectF &frame : frames())
            EXPECT_GT(frame.width(), 0);
    }
}

// A book shown in some reader is found there even if that reader isn't active; an md5 no reader
// shows gives the active one. The lookup by view falls back in the same way, here for the tool
// bar, which belongs to no reader.
TEST_F(ReaderSlotsTest, ALinkIntoABookGoesToTheReaderShowingItElseTheActiveOne)
{
    const auto a = addBook("a.pdf");
    const auto b = addBook("b.pdf");
    ASSERT_TRUE(pane->goToItem(a->md5real(), "T1", {}));
    pane->setMultiViewCount(2);
    const auto second = pane->bookViewControllers().at(1);
    second->openBook(b, "T1", {}, std::nullopt);
    EXPECT_EQ(pane->bestBookViewControllerForMd5(b->md5real()), second);
    EXPECT_EQ(pane->bestBookViewControllerForMd5(a->md5real()), pane->fBookViewController());
    EXPECT_EQ(pane->bestBookViewControllerForMd5("unknown"), pane->fBookViewController());
    EXPECT_EQ(pane->bookViewControllerWithView(second->view()), second.get());
    EXPECT_EQ(pane->bookViewControllerWithView(pane->fToolBar().get()), pane->fBookViewController().get());
    // With two equal readers in a pane 1000 wide the divider is at 500, so the first point is on
    // it and the second well inside the first reader.
    EXPECT_TRUE(pane->isOverSplit(QPointF(500, 400)));
    EXPECT_FALSE(pane->isOverSplit(QPointF(300, 400)));
}

} // namespace

namespace {

// Each choice is checked through the marks of the next menu: choose() returns the marks as they
// were when the menu opened, before its row took effect. Marks 0 to 2 stand for one to three
// readers, mark 3 for stacked and mark 4 for side by side.
TEST_F(ReaderSlotsTest, TheReadersButtonOffersTheArrangementsWithTheCurrentOnesChecked)
{
    const auto book = addBook("menu.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    pane->setHorizonalSplit(false);
    const auto choose = [this](int row) {
        pane->multiviewBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        CvUIPopoverController *popover = pane->popover();
        EXPECT_NE(popover, nullptr) << "the menu shows at the button";
        // A value has to be returned, so no fatal assertion can stop here. The empty list spares
        // the null pointer and also fails the caller's comparison.
        if (!popover)
            return QList<bool>();
        auto *menu = dynamic_cast<CvUIMenuController *>(popover->contentViewController());
        EXPECT_NE(menu, nullptr);
        EXPECT_EQ(popover->popoverPreferContentSize(), QSizeF(200, 266));
        QList<bool> checked;
        for (const QVariant &command : menu->commandTable)
            checked.append(command.toMap().value("checked").toBool());
        // The flat row number is split into the table's two sections: rows 0 to 2 are section 0,
        // and row 4 becomes section 1, row 4 - 3 = 1.
        const int section = row < 3 ? 0 : 1;
        menu->didSelectRowAtIndexPath(
            menu->menuTableView.get(), ui::IndexPath { section, row - section * 3 });
        EXPECT_EQ(pane->popover(), nullptr) << "a row closes the menu";
        return checked;
    };
    EXPECT_EQ(choose(1), QList<bool>({ true, false, false, true, false }));
    EXPECT_EQ(pane->bookViewControllerCount(), 2);
    EXPECT_EQ(choose(4), QList<bool>({ false, true, false, true, false }));
    EXPECT_TRUE(pane->horizonalSplit());
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().boolForKey("corvane_horizonalsplit"));
    EXPECT_EQ(frames().at(1).left(), 505) << "side by side now";
    EXPECT_EQ(choose(2), QList<bool>({ false, true, false, false, true }));
    EXPECT_EQ(pane->bookViewControllerCount(), 3);
    EXPECT_EQ(choose(0), QList<bool>({ false, false, true, false, true }));
    EXPECT_EQ(pane->bookViewControllerCount(), 1);
}

} // namespace

namespace {

// A sound comment's drawing replays over the pane: a new replay starts 0.2 s later from where the
// sound has got to, a replay asked for while one runs starts at once in the same layer, and
// stopping takes the layer away.
TEST_F(ReaderSlotsTest, ADrawingReplaysOverThePaneWhileItsSoundPlays)
{
    const auto book = addBook("replay.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    const QVariantList actions { QVariantMap { { "t", 0.5 } }, QVariantMap { { "t", 1.5 } } };

    pane->playActionList(actions, 1.0);
    const auto replay = pane->fActionsPlayController();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->view()->superview(), pane->view());
    EXPECT_EQ(replay->view()->frame(), pane->view()->bounds());
    // The layer covers the whole pane, so it must not take touches, or the readers beneath could
    // not be used during a replay.
    EXPECT_FALSE(replay->view()->isUserInteractionEnabled());
    const auto &subviews = pane->view()->subviews();
    // The place in the subview list is the stacking order, a lower index lying further back. A
    // view that isn't in the list gets the list's size, so a missing replay layer fails the
    // comparison below.
    const auto indexOf = [&subviews](const ui::View *v) {
        return std::find_if(subviews.begin(), subviews.end(), [v](const auto &s) { return s.get() == v; })
            - subviews.begin();
    };
    EXPECT_LT(indexOf(replay->view().get()), indexOf(pane->fNoteLineController->view()))
        << "below the note line";
    EXPECT_FALSE(replay->replay().isReplaying()) << "a new layer waits a moment";
    // 250 ms is just past the 0.2 s wait. The time also counts towards the replay, which was asked
    // to start at 1.0 and so stands at 1.25. The event loop is then run until the start is seen.
    fnd::Clock::advance(250);
    modeltest::pumpUntil([&] { return replay->replay().isReplaying(); });
    EXPECT_NEAR(replay->replay().replayClock(), 1.25, 0.001) << "from where the sound got to";

    // No clock is advanced between this call and the check, so any wait before the second replay
    // would show as a wrong position.
    pane->playActionList(actions, 3.0);
    EXPECT_NEAR(replay->replay().replayClock(), 3.0, 0.001) << "a replay during a replay starts at once";
    // Pausing halts the replay but keeps the layer and its controller; only stopping gives both
    // up.
    pane->pauseActionList();
    EXPECT_FALSE(replay->replay().isReplaying());
    EXPECT_EQ(pane->fActionsPlayController(), replay);
    pane->stopActionList();
    EXPECT_EQ(pane->fActionsPlayController(), nullptr);
    EXPECT_EQ(replay->view()->superview(), nullptr);
}

} // namespace
