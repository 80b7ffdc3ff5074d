// The reader pane's header strip and bars: the header names the open book (or says it is not in
// the library) and offers cropping only for a PDF; the controls follow whether a book is open; a
// book whose notebook went away opens in the first notebook that reads it, with that notebook's
// readers; a position handed over from another device is used once; the bars hide and show
// together with the header.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/FakeStudyWorkspace.h"
#include "support/PdfBuilder.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/FlatUIKit.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PositionHistory.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"
#include "sync/iCloudSyncManager.h"

namespace {

using vltest::PdfBuilder;

// The iCloud engine's part here: which notebooks' book files were asked for.
class FakeCloudEngine : public iCloudSyncManager
{
public:
    // Records the request and fetches nothing, so a test can tell which notebooks were asked for
    // and how often.
    void checkDownload(const QString &topicid) override { asked.append(topicid); }
    QStringList asked;
};

// Fixture with the pane inside a 1200 x 900 window. Tests open their own books, because some need
// the pane's state, the saved status or the reader count set before the first one opens.
class PaneHeaderTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 900));
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 1200, 900));
        window->addSubview(pane->sharedView());
    }
    void TearDown() override
    {
        // Goes over the pane's whole list of readers, since a test may have opened two side by
        // side.
        for (const auto &reader : pane->bookViewControllers())
            reader->closeBook();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes a six-page PDF into the documents folder and returns its book record without opening
    // it. The md5 is the running count padded to 32 characters, so each call yields a different
    // book.
    std::shared_ptr<CvBook> addBook(const QString &file)
    {
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(6, 400, 600)));
        const QString md5 = QString::number(++m_books).rightJustified(32, QLatin1Char('c'));
        return store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } }));
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    int m_books = 0;
};

// Opens a book from the library and then an md5 that has no record. The second call succeeds too,
// but leaves the pane with a not-found title and its controls off.
TEST_F(PaneHeaderTest, TheHeaderNamesTheBookAndTheControlsFollowWhetherOneIsOpen)
{
    FakeCloudEngine cloud;
    pane->setCloudEngine([&cloud]() -> iCloudSyncManager * { return &cloud; });
    int switches = 0;
    // The sender filter counts switches posted by the pane itself. The fixture's address serves as
    // the observer's key, by which the last line of the test removes the handler.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, outline::kBookTopicSwitch, pane.get(), [&switches](const fnd::Notification &) { ++switches; });
    EXPECT_TRUE(pane->bookHeaderView()->isHidden()) << "no header before a book opened";
    const auto book = addBook("header.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    EXPECT_EQ(switches, 1) << "the notebook pane hears of the book";
    EXPECT_TRUE(cloud.asked.isEmpty()) << "a book in the library is not fetched";
    EXPECT_FALSE(pane->bookHeaderView()->isHidden());
    // The title is set two spaces in from the button's edge, so the expected text starts with
    // them.
    EXPECT_EQ(pane->bookTitleButton()->titleForState(ui::ControlStateNormal),
        "  " + CvModelTool::sharedInstance()->getBookTitle(book));
    EXPECT_FALSE(pane->bookCropButton()->isHidden()) << "a PDF may be cropped";
    EXPECT_FALSE(pane->fToolBar()->slider()->isHidden());
    EXPECT_TRUE(pane->fToolBar()->contentsButton()->isEnabled());
    EXPECT_TRUE(pane->browseBar()->bookmarkButton()->isEnabled());

    EXPECT_TRUE(pane->goToItem("ffffffffffffffffffffffffffffffff", "T1", {}))
        << "an unknown book is answered too";
    EXPECT_EQ(pane->bookTitleButton()->titleForState(ui::ControlStateNormal), "  BookNotFound")
        << "the text's key: the tests run without the application's English table";
    EXPECT_TRUE(pane->bookCropButton()->isHidden());
    EXPECT_TRUE(pane->fToolBar()->slider()->isHidden());
    EXPECT_FALSE(pane->fToolBar()->contentsButton()->isEnabled());
    EXPECT_FALSE(pane->browseBar()->bookmarkButton()->isEnabled());
    // The reader takes on the unknown md5 instead of keeping the book that was open before.
    EXPECT_EQ(pane->fBookViewController()->currentBookMd5(), "ffffffffffffffffffffffffffffffff");
    // The list covers both openings, so the one entry belongs to the book that was not found.
    EXPECT_EQ(cloud.asked, QStringList({ "T1" })) << "the notebook's book file is asked of iCloud";
    EXPECT_EQ(switches, 2);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

// Opening the note line narrows the header from the right and leaves its top and its height of 30
// as they are.
TEST_F(PaneHeaderTest, WithTheNoteLineOpenTheHeaderEndsAtItsColumn)
{
    const auto book = addBook("margin.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    EXPECT_EQ(pane->bookHeaderView()->frame().right(), 1200);
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    EXPECT_EQ(pane->bookHeaderView()->frame().right(), 1200 - services.margin);
    EXPECT_EQ(pane->bookHeaderView()->frame().top(), 0);
    EXPECT_EQ(pane->bookHeaderView()->frame().height(), 30);
}

// The book names a notebook that has no record, while T2 lists the book as its own. Opening it has
// to move the book to T2, store that, and restore the two readers saved for T2.
TEST_F(PaneHeaderTest, ABookWhoseNotebookWentAwayOpensInTheFirstNotebookThatReadsIt)
{
    const auto book = addBook("orphan.pdf");
    // No topic with this id is ever inserted, which is what makes the notebook one that went away.
    book->setString(attr::kCurrenttopicid, "GONE");
    insert(entity::kTopic,
        { { attr::kTopicid, "T2" }, { attr::kTitle, "Second" }, { attr::kLocalbookmd5, book->md5real() } });
    const auto other = addBook("other.pdf");
    // With no status saved yet this starts from an empty map; otherwise the entry is added to what
    // is already there.
    QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
    // The status is keyed by notebook. Each location stands for one reader in order, and bookindex
    // 0 picks the first as the active one: the orphaned book on page 3, with the other book on
    // page 2 beside it.
    status.insert("BookViewStatus",
        QVariantMap { { "T2",
            QVariantMap { { "bookindex", 0 },
                { "booklocations",
                    QVariantList { QVariantMap { { "md5", book->md5real() }, { "currpage", 3 } },
                        QVariantMap { { "md5", other->md5real() }, { "currpage", 2 } } } } } } });
    CvModelTool::sharedInstance()->setUiStatus(status);
    // Set before the opening, so that there is a second reader to take the second saved location.
    pane->setMultiViewCount(2);
    // The caller still asks for the missing notebook; the checks below show T2 in the record, on
    // disk and in the reader.
    ASSERT_TRUE(pane->goToItem(book->md5real(), "GONE", {}));
    EXPECT_EQ(book->string(attr::kCurrenttopicid), "T2");
    // Reads the row back from the store's file, since the record in memory would show the change
    // even if it had not been saved.
    EXPECT_EQ(onDisk(entity::kBook, attr::kMd5, book->md5())->value(attr::kCurrenttopicid).toString(), "T2")
        << "stored at once";
    EXPECT_EQ(pane->fBookViewController()->currTopicId(), "T2");
    EXPECT_EQ(pane->fBookViewController()->currPage(), 3) << "the notebook's saved position";
    EXPECT_EQ(pane->bookViewControllers().at(1)->currBook(), other);
}

// Opens the same book twice with the same call. The first opening takes the handed-over page 5 and
// removes the entry; the second has to come up on page 2, where an entry left behind would bring
// back 5.
TEST_F(PaneHeaderTest, AHandedOverPositionIsUsedOnce)
{
    const auto book = addBook("handed.pdf");
    pane->handoffBookLocationMap().insert(book->md5real(), BookLocation { 5, {}, {} });
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    EXPECT_EQ(pane->fBookViewController()->currPage(), 5);
    EXPECT_TRUE(pane->handoffBookLocationMap().isEmpty());
    pane->fBookViewController()->positionHistory().openLinkWithPdfPageNo(2);
    // Saves page 2 as the book's own position, which the second opening then reads.
    pane->saveBookViewStatus();
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    EXPECT_EQ(pane->fBookViewController()->currPage(), 2) << "then the book's own position";
}

// Drives the bars in three ways, by notification, by showBar and by toggleBar, and checks that the
// header follows each time, apart from staying clear while the reader draws.
TEST_F(PaneHeaderTest, TheBarsAndTheHeaderHideAndShowTogether)
{
    // Puts the pane in a side-by-side study, the mode in which a toggle takes the header along.
    vltest::FakeStudyWorkspace workspace(StudyDisplayMode::SideBySide);
    const auto book = addBook("bars.pdf");
    ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
    int posted = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, "UpdateStatusBarHidden", nullptr, [&posted](const fnd::Notification &) { ++posted; });

    // The notification carries no values at all, and a missing show value counts as false.
    fnd::NotificationCenter::defaultCenter().post(notif::kShowBar, nullptr, {});
    EXPECT_FALSE(pane->barsShown()) << "ShowBar without show hides";
    EXPECT_TRUE(pane->fToolBar()->isHidden());
    // After ShowBar the hiding is read from the header's alpha, after a toggle from isHidden.
    // Bringing the header back has to undo both, which is why the later checks ask for both.
    EXPECT_EQ(pane->bookHeaderView()->alpha(), 0);
    // One post for one change of the bars; the later steps are not counted.
    EXPECT_EQ(posted, 1);

    pane->showBar(true);
    EXPECT_TRUE(pane->barsShown());
    EXPECT_FALSE(pane->bookHeaderView()->isHidden());
    EXPECT_EQ(pane->bookHeaderView()->alpha(), 1);

    // Beside the notebook a toggle hides the header as well; a second brings both back.
    pane->toggleBar();
    EXPECT_FALSE(pane->barsShown());
    EXPECT_TRUE(pane->bookHeaderView()->isHidden());
    pane->toggleBar();
    EXPECT_TRUE(pane->barsShown());
    EXPECT_FALSE(pane->bookHeaderView()->isHidden());
    EXPECT_EQ(pane->bookHeaderView()->alpha(), 1);

    // While the reader draws, the header stays clear when the bars come back.
    pane->fBookViewController()->setHighlightMode(4);
    pane->showBar(false);
    pane->showBar(true);
    // The bars are back, yet the header is transparent: the highlight mode decides its alpha, not
    // the bars alone.
    EXPECT_EQ(pane->bookHeaderView()->alpha(), 0);
    pane->fBookViewController()->setHighlightMode(0);
    // Leaving the drawing mode is followed by another showBar, the step at which the header's
    // alpha is worked out again.
    pane->showBar(true);
    EXPECT_EQ(pane->bookHeaderView()->alpha(), 1);
    // The handler counts into a local variable by reference, so it is removed before the test
    // returns.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace

// Works the expected colours out from the current theme instead of fixing them, so the test holds
// for whichever theme is set. The same checks run before and after a theme refresh.
TEST_F(PaneHeaderTest, ThePageSliderAndTheSearchFieldTakeTheThemesColours)
{
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    const QColor tintColour = QColor::fromRgbF(float(tint.red), float(tint.green), float(tint.blue));
    // The track beyond the thumb: three tenths tint over seven tenths page, by channel.
    const auto channel = [](double t, double p) { return qRound((0.3 * t + 0.7 * p) * 255); };
    const QColor faded(
        channel(tint.red, page.red), channel(tint.green, page.green), channel(tint.blue, page.blue));
    // Allows one step per channel, since the painted picture and the expected value may round
    // differently. Alpha is not compared, so where it matters it is checked separately.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1
            && qAbs(a.blue() - b.blue()) <= 1;
    };
    // Samples the middle pixel, (5, 5) in the 11 x 11 thumb and (50, 0) in the 100 x 1 track, away
    // from rounded and softened edges.
    const auto centre = [](const ui::Image &image) {
        const QImage &pixels = image.qimage();
        return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    };

    // Fetches the slider, its pictures, the label and the search bar anew on each call, so the
    // second run sees what the refresh painted and not pictures kept from the first.
    const auto check = [&] {
        ui::Slider &slider = *pane->fToolBar()->slider();
        const ui::Image thumb = slider.thumbImageForState(ui::ControlStateNormal);
        const ui::Image pressed = slider.thumbImageForState(ui::ControlStateHighlighted);
        // Both sizes are twice the corner radius plus one pixel in the middle: 2 * 5 + 1 = 11 and
        // 2 * 8 + 1 = 17.
        EXPECT_EQ(thumb.qimage().size(), QSize(11, 11)) << "a rounded square, corner radius 5";
        EXPECT_EQ(pressed.qimage().size(), QSize(17, 17)) << "larger while dragged, radius 8";
        EXPECT_TRUE(near(centre(thumb), tintColour));
        // A fully transparent corner pixel shows that the rounding was cut out of the picture and
        // not painted over in another colour.
        EXPECT_EQ(thumb.qimage().pixelColor(0, 0).alpha(), 0) << "its corners are cut";
        const ui::Image before = slider.minimumTrackImageForState(ui::ControlStateNormal);
        const ui::Image beyond = slider.maximumTrackImageForState(ui::ControlStateNormal);
        EXPECT_EQ(before.qimage().size(), QSize(100, 1));
        EXPECT_TRUE(near(centre(before), tintColour));
        EXPECT_TRUE(near(centre(beyond), faded)) << centre(beyond).name().toStdString();
        // The page label: the page colour on the tint's grey.
        const ui::Label &label = *pane->fToolBar()->sliderLabel();
        EXPECT_TRUE(near(label.textColor(), toQColor(InterfaceTheme::defaultBookPageColor())));
        // The usual luma weights, which add up to 1: a white tint stays 255, and a pure red one
        // becomes 0.299 * 255, rounded to 76.
        const int grey = qRound((0.299 * tint.red + 0.587 * tint.green + 0.114 * tint.blue) * 255);
        EXPECT_TRUE(near(label.backgroundColor(), QColor(grey, grey, grey)));
        // The colour comparison above ignores alpha, so the label's opacity of four fifths needs
        // its own check; the tolerance covers its storage in coarse steps.
        EXPECT_NEAR(label.backgroundColor().alphaF(), 0.8, 0.01);
        // The book search bar: the notebook's colour in the field, the header's around it.
        const ui::SearchBar &bar = *pane->fSkUIView()->fSearchBar();
        EXPECT_TRUE(near(bar.searchFieldBackgroundColor(), toQColor(InterfaceTheme::defaultNotebookColor())));
        EXPECT_TRUE(near(centre(bar.backgroundImage()), toQColor(InterfaceTheme::defaultBookHeaderColor())));
    };
    check();
    // A theme change paints them again: no picture is lost on the way.
    fnd::NotificationCenter::defaultCenter().post(InterfaceTheme::kRefreshThemeName, nullptr);
    // The theme's values are the same as before, so the same expectations hold. A picture dropped
    // during the refresh would fail here on its size or its middle pixel.
    check();
}
