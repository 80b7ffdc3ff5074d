// The stand-ins around the reader's contents: the reader pane's contents button opens a popover with
// the pane's contents table, which the active reader fills, and ClearContentsView (posted when a row
// is chosen) closes it; the notebook pane's import command announces the new note tree or says that
// the book has no contents.
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/views/CvUIPopoverController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"
#include <QCoreApplication>

namespace {

using vltest::PdfBuilder;

// Two pages; with an outline of one entry on page 2 when `outlined`.
std::string twoPages(bool outlined)
{
    PdfBuilder pdf;
    // The tree's number is taken before its content exists, because each page names the tree as
    // its parent while the tree lists both pages as kids. set() fills it in once the pages have
    // numbers of their own.
    const int tree = pdf.reserve();
    const int p1 = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>");
    const int p2 = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>");
    pdf.set(
        tree, "<< /Type /Pages /Kids [" + PdfBuilder::ref(p1) + " " + PdfBuilder::ref(p2) + "] /Count 2 >>");
    // Spliced into the catalog as it stands: left empty, the catalog has no /Outlines key and the
    // document no contents.
    std::string outline;
    if (outlined) {
        // The root and its entry refer to each other too, so the root is reserved first. With a
        // single entry, /First and /Last name the same object.
        const int root = pdf.reserve();
        const int entry = pdf.add("<< /Title (Second) /Parent " + PdfBuilder::ref(root) + " /Dest ["
            + PdfBuilder::ref(p2) + " /Fit] >>");
        pdf.set(root,
            "<< /Type /Outlines /First " + PdfBuilder::ref(entry) + " /Last " + PdfBuilder::ref(entry)
                + " /Count 1 >>");
        outline = " /Outlines " + PdfBuilder::ref(root);
    }
    // Added last because it needs the numbers of the tree and the outline; its own number goes
    // straight to build().
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + outline + " >>"));
}

// Puts the pane in a real window, which the popover test needs for window coordinates and for
// touches, and collects the user info of the refreshes posted while a test runs.
class ContentsStandInTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
        pane = std::make_shared<CvUIDetailViewController>();
        window->setRootViewController(pane);
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        // The callback captures this fixture, so TearDown has to remove the observer before the
        // fixture goes.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kRefreshAfterDBChange, nullptr,
            [this](const fnd::Notification &n) { refreshes << n.userInfo(); });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        // Null while the pane has opened no book, as when a test stops early.
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        window->setRootViewController(nullptr);
        pane.reset();
        window.reset();
        // The active reader is shared by the whole process. Left set, it would break the import
        // test, whose first step counts on there being none.
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes a PDF, records it as a book and opens it in notebook T1. The counter keeps file names
    // and keys apart within a test: the first call gives book1.pdf and a key of 31 times "a"
    // followed by "1". A failed ASSERT leaves this helper only, not the test that called it.
    void openBook(bool outlined)
    {
        const QString file = QStringLiteral("book%1.pdf").arg(++m_books);
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), twoPages(outlined)));
        const QString md5 = QString::number(m_books).rightJustified(32, QLatin1Char('a'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
    }
    // Sends the button's action directly, without a touch or a hit test.
    void tapContentsButton()
    {
        pane->fToolBar()->contentsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    QList<QVariantMap> refreshes;
    int m_books = 0;
};

TEST_F(ContentsStandInTest, TheContentsButtonShowsTheActiveReadersContentsUntilARowIsChosen)
{
    openBook(true);
    const auto reader = pane->fBookViewController();
    ASSERT_NE(reader, nullptr);
    const auto &table = pane->fSkUIView()->fSummaryTableView();
    EXPECT_EQ(reader->contents().tocView(), table) << "the active reader gets the pane's contents table";
    EXPECT_FALSE(pane->summaryShown());

    tapContentsButton();
    ASSERT_NE(pane->contentsPopover(), nullptr);
    EXPECT_TRUE(pane->summaryShown());
    EXPECT_EQ(pane->contentsPopover()->popover()->contentView(), table.get());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    tapContentsButton();
    EXPECT_TRUE(pane->summaryShown()) << "a second tap keeps the one popover";

    // Calls the row callback directly in place of a tap; row 0 is the outline's one entry.
    reader->contents().tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(0, 0));
    EXPECT_FALSE(pane->summaryShown()) << "choosing a row closes the contents";
    EXPECT_EQ(pane->contentsPopover(), nullptr);
}

TEST_F(ContentsStandInTest, TheContentsPointAtTheirButtonAndATapBesideThemClosesThem)
{
    // Animations now move only when the test advances the clock, so the closing below does not
    // depend on real time.
    ui::AnimationClock::shared().setManual(true);
    openBook(true);
    tapContentsButton();
    ASSERT_NE(pane->contentsPopover(), nullptr);
    // A reference into the popover: it is read for the expected frame and for the tap point, both
    // before the tap closes the popover.
    const ui::PopoverPlacement &placement = pane->contentsPopover()->popover()->placement();
    ui::Button *button = pane->fToolBar()->contentsButton().get();
    // A null target means window coordinates, the space in which the placement is worked out.
    const QRectF buttonInWindow = button->convertRectTo(button->bounds(), nullptr);
    EXPECT_EQ(placement,
        ui::PopoverPlacement::fromRect(buttonInWindow, pane->contentsPopover()->popoverContentSize(),
            ui::PopoverArrowDirectionAny, window->bounds().size()))
        << "pointing at the contents button, not centred as a dialog";

    // A tap far from the popover, on its cover.
    const QPointF beside = placement.frame.bottom() + 40 < 1000
        ? QPointF(placement.frame.center().x(), placement.frame.bottom() + 30)
        : QPointF(placement.frame.center().x(), placement.frame.top() - 30);
    const double t = ui::AnimationClock::shared().now() + 1;
    ui::AnimationClock::shared().advanceTo(t);
    // Down and up at one point, 0.05 apart, make a tap rather than a drag. endTouch takes the
    // touch that beginTouch returns.
    window->endTouch(window->beginTouch(beside, t), beside, t + 0.05);
    ui::AnimationClock::shared().advanceTo(t + 1);
    EXPECT_FALSE(pane->summaryShown());
    EXPECT_EQ(pane->contentsPopover(), nullptr) << "the closed popover is forgotten";
    // Lets whatever the closing left on the Qt event loop run before the button is tapped again.
    QCoreApplication::processEvents();

    tapContentsButton();
    EXPECT_TRUE(pane->summaryShown()) << "the button opens the contents again";
    // The animation clock is shared, so later tests need it running by itself again.
    ui::AnimationClock::shared().setManual(false);
}

TEST_F(ContentsStandInTest, NotebookImportAnnouncesTheNewTreeOrSaysTheBookHasNoContents)
{
    const auto workspace = std::make_shared<CvUIRidovezuzeController>();
    // A reference into the workspace, which has to stay alive for the whole test.
    NoteSearchViewController &notebook = *workspace->fSearchViewController;
    notebook.setCurrTopic(QStringLiteral("T1"));

    notebook.CreateNoteFromTOC();
    ASSERT_NE(notebook.tocAlert(), nullptr) << "no reader: nothing to import";
    EXPECT_EQ(notebook.tocAlert()->message(), QStringLiteral("TOCEmpty"));

    openBook(false);
    // Runs the alert's first action as a tap on it would. The alert must be gone before the next
    // import, or the check after it could be met by the old one.
    notebook.tocAlert()->actions().value(0).handler();
    EXPECT_EQ(notebook.tocAlert(), nullptr) << "the button lets the alert go";
    notebook.CreateNoteFromTOC();
    EXPECT_NE(notebook.tocAlert(), nullptr) << "a book without contents";
    // Neither import without contents announced anything, so the single refresh expected below
    // belongs to the last one.
    EXPECT_TRUE(refreshes.isEmpty());

    openBook(true);
    notebook.CreateNoteFromTOC();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].value("topicid").toString(), QStringLiteral("T1"));
    // The note travels in the variant as a shared pointer; a value of another type would come out
    // null and stop the test at the next check.
    const auto root = refreshes[0].value("note").value<std::shared_ptr<CvBookNote>>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->topicid(), QStringLiteral("T1"));
    // One link from the new root, for the outline's one entry.
    EXPECT_EQ(CvModelTool::mindlinksToArray(root->mindlinks()).size(), 1);
}

} // namespace
