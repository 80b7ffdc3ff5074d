// The reader pane's tool modes with three readers: the selection tools and drawing reach every
// reader, the pen kinds are remembered, the palette opens above the tool bar and closes with the
// first Done, the granularity tooltip stores the choice, the study widths change the active reader,
// stylus-only drawing ends with its setting gone, and the iCloud storage dialog needs an account.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/views/FUISegmentedControl.h"
#include "base/views/JDFTooltipView.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIToolBar.h"
#include "support/DrawingStrokes.h"
#include "sync/iCloudManageController.h"
#include "sync/iCloudSyncManager.h"

namespace {

using vltest::PdfBuilder;

// Stands in for the sync engine with two overrides. The sign-in answer is a plain field that a
// test can flip between two calls, and an account warning is counted rather than shown.
class SignInEngine : public iCloudSyncManager
{
public:
    bool signedIn = false;
    int warnings = 0;
    bool isAuthenticated() const override { return signedIn; }
    void warnAboutAccount() override { ++warnings; }
};

// Gives each test a pane with three readers on one three-page PDF. Both the clock and the
// animation clock are manual, so delayed work is tested by advancing time and never by waiting.
class ToolModesTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        // Cleared before the pane is built, so a pen kind or granularity left in the defaults
        // cannot decide what the tests see.
        clearDefaults();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1024, 768));
        pane = std::make_shared<CvUIDetailViewController>();
        window->setRootViewController(pane);
        pane->view()->setFrame(QRectF(0, 0, 1024, 768));
        notebook = std::make_shared<NoteSearchViewController>();
        pane->setNotebookPane(notebook);
        // The provider returns the address of the fixture's own member. A test can therefore set
        // signedIn after SetUp and the pane's next question gets the new answer; the fixture keeps
        // ownership.
        pane->setCloudEngine([this]() -> iCloudSyncManager * { return &engine; });
        const QString file = QStringLiteral("tools.pdf");
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(3, 400, 600)));
        // The record holds only the file name, while the PDF was written under the documents
        // folder just above. The file has to exist before goToItem opens the book.
        book = store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, QString(32, QLatin1Char('d')) }, { attr::kFile, file } }));
        ASSERT_TRUE(pane->goToItem(book->md5real(), "T1", {}));
        // The book is opened first and the count raised afterwards, so the loop below also proves
        // that the added readers got the PDF.
        pane->setMultiViewCount(3);
        ASSERT_EQ(pane->bookViewControllerCount(), 3);
        for (const auto &reader : readers())
            ASSERT_NE(reader->pdfHandle(), nullptr) << "every reader shows the PDF";
    }
    void TearDown() override
    {
        // The readers are reached through the pane, so they have to be closed before pane.reset()
        // gives up the list.
        for (const auto &reader : pane->bookViewControllers())
            reader->closeBook();
        window->setRootViewController(nullptr);
        pane.reset();
        window.reset();
        // The active reader is set through a static call and would otherwise outlast this fixture.
        ActiveReader::setReader(nullptr);
        clearDefaults();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    static void clearDefaults()
    {
        fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
        // The keys are removed instead of being set to false, because some tests tell a missing
        // key from a stored NO.
        for (const char *key : { "corvane_lastpenmode", "corvane_lasterasermode", "corvane_nonwholeword",
                 "corvane_applepencilmode" })
            d.removeObjectForKey(QString::fromLatin1(key));
    }
    const std::vector<std::shared_ptr<BookViewController>> &readers() const
    {
        return pane->bookViewControllers();
    }
    // Lists the modes in the pane's reader order. Comparing with QList(3, m) checks the number of
    // readers as well as each value.
    QList<qint64> modes() const
    {
        QList<qint64> out;
        for (const auto &reader : readers())
            out.append(reader->highlightMode());
        return out;
    }
    // Runs the animations under way to their end.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 5); }
    const CvUIToolBar::Controls &bar() const { return pane->fToolBar()->controls(); }
    // The granularity tooltip shown in the pane's view, else null.
    JDFTooltipView *tooltip() const
    {
        // Only direct subviews are searched, and a hidden tooltip counts as none.
        for (const ui::ViewPtr &child : pane->view()->subviews())
            if (auto *tip = dynamic_cast<JDFTooltipView *>(child.get()); tip && !tip->isHidden())
                return tip;
        return nullptr;
    }
    // Unlike tooltip(), this also finds a hidden menu, so a null answer proves that the palette
    // has left the pane's view.
    CvContextMenu *paletteInPane() const
    {
        for (const ui::ViewPtr &child : pane->view()->subviews())
            if (auto *menu = dynamic_cast<CvContextMenu *>(child.get()))
                return menu;
        return nullptr;
    }

    vltest::FakeAppServices services;
    SignInEngine engine;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<NoteSearchViewController> notebook;
    std::shared_ptr<CvBook> book;
};

// Runs each tool through the same round: choose it, start drawing, end drawing. The mode is read
// from all three readers after each step.
TEST_F(ToolModesTest, EverySelectionToolAndDrawingReachEveryReaderAndDrawingReturnsToTheTool)
{
    struct Case
    {
        const char *name;
        void (CvUIDetailViewController::*tool)(ui::View *);
        // The tools use the values 0 to 3, which leaves the bit of value 4 free to mark drawing.
        qint64 mode;
    };
    const Case cases[] = {
        { "rectangle", &CvUIDetailViewController::rectHighlight, 2 },
        { "lasso", &CvUIDetailViewController::scissorHighlight, 3 },
        { "text", &CvUIDetailViewController::textHighlight, 1 },
        { "pan", &CvUIDetailViewController::panHighlight, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ((*pane).*c.tool)(nullptr);
        EXPECT_EQ(modes(), QList<qint64>(3, c.mode));
        pane->pencilHighlight();
        // Drawing is added to the tool's value: rectangle goes from 2 to 6, lasso from 3 to 7,
        // text from 1 to 5 and pan from 0 to 4. Taking the 4 away gives back the tool.
        EXPECT_EQ(modes(), QList<qint64>(3, c.mode | 4)) << "drawing keeps the tool to return to";
        for (const auto &reader : readers()) {
            ASSERT_NE(reader->highlightViewController(), nullptr) << "the drawing editor is open";
            EXPECT_TRUE(reader->highlightViewController()->nonTouched()) << "and waits for a touch";
        }
        EXPECT_FALSE(pane->fToolBar()->drawBar()->isHidden()) << "the drawing bar shows";
        // No palette is open here, so a single call is enough to end drawing.
        pane->doneDraw();
        EXPECT_EQ(modes(), QList<qint64>(3, c.mode)) << "every reader goes back to the tool";
        EXPECT_TRUE(pane->fToolBar()->drawBar()->isHidden());
        // 600 ms is more than the 0.5 s for which the comment button rests after drawing, so the
        // next tool starts with that delay behind it.
        fnd::Clock::advance(600);
    }

    // A reader without a PDF (as an EPUB reader) never starts drawing.
    readers().at(2)->closeBook();
    pane->rectHighlight(nullptr);
    pane->pencilHighlight();
    // The rectangle tool still reaches the closed reader, which gives 2, but drawing adds its 4
    // only to the two readers that have a PDF.
    EXPECT_EQ(modes(), (QList<qint64> { 6, 6, 2 }));
}

// The same doneDraw call has two meanings, depending on whether the palette is open. The test
// presses it twice and checks that only the second press changes the modes.
TEST_F(ToolModesTest, ThePalettesFirstDoneClosesItAndTheSecondEndsDrawingWithTheCommentButtonResting)
{
    pane->pencilHighlight();
    // The setting is written behind the editors' backs after drawing has begun. The brush found
    // further down can then only come from the palette reading the setting as it opens.
    fnd::UserDefaults::standardUserDefaults().setObject(QStringLiteral("brush"), "corvane_lastpenmode");
    pane->palette(bar().paletteBtn.get());
    CvContextMenu *menu = pane->fToolBar()->paletteContextMenu().get();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(paletteInPane(), menu);
    // In tool bar coordinates the strip runs from y = -88 to y = 0, so its lower edge touches the
    // bar's top. It is converted because the menu is a subview of the pane, not of the bar.
    EXPECT_EQ(menu->frame(), pane->fToolBar()->convertRectTo(QRectF(0, -88, 282, 88), pane->view()))
        << "the strip just above the tool bar's left end, grown upward to its width and colour rows";
    EXPECT_TRUE(menu->bUp());
    EXPECT_EQ(menu->optionController(), pane->fBookViewController()->highlightViewController());
    EXPECT_EQ(vltest::penOf(*pane->fBookViewController()->highlightViewController()), "brush")
        << "the last pen kind is made current first";
    EXPECT_TRUE(bar().paletteBtn->isSelected());
    // The title tells the user that the next press closes the palette and does not finish the
    // drawing.
    EXPECT_EQ(bar().doneBtn->titleForState(ui::ControlStateNormal), "Close");

    pane->doneDraw();
    EXPECT_EQ(pane->fToolBar()->paletteContextMenu(), nullptr);
    EXPECT_EQ(paletteInPane(), nullptr);
    EXPECT_FALSE(bar().paletteBtn->isSelected());
    // SetUp chooses no tool, so the readers were at 0 and drawing makes that 4.
    EXPECT_EQ(modes(), QList<qint64>(3, 4)) << "still drawing";
    EXPECT_TRUE(bar().commentBtn->isEnabled());

    pane->doneDraw();
    EXPECT_EQ(modes(), QList<qint64>(3, 0));
    EXPECT_FALSE(bar().commentBtn->isEnabled());
    // At 400 ms the button must still rest; the 200 ms that follow bring the total to 600 ms, past
    // the 500 ms limit.
    fnd::Clock::advance(400);
    EXPECT_FALSE(bar().commentBtn->isEnabled());
    fnd::Clock::advance(200);
    EXPECT_TRUE(bar().commentBtn->isEnabled()) << "0.5 s later";
}

// Applies the pen kinds one after another within a single drawing session, checking the editors,
// the stored settings and the tool bar after each.
TEST_F(ToolModesTest, PenKindsReachEveryDrawingEditorAndAreRemembered)
{
    pane->pencilHighlight();
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    struct Case
    {
        void (CvUIDetailViewController::*action)(ui::View *);
        const char *pen; // the editors' pen
        // The eraser never becomes the last pen. Its rows expect the pen of the row before,
        // "straight" and then "brush", so the order of the rows matters.
        const char *lastPen; // corvane_lastpenmode afterwards
        bool eraser;
    };
    const Case cases[] = {
        { &CvUIDetailViewController::lineDraw, "straight", "straight", false },
        { &CvUIDetailViewController::eraserDraw, "eraser", "straight", true },
        { &CvUIDetailViewController::brushDraw, "brush", "brush", false },
        { &CvUIDetailViewController::eraserDraw, "eraser", "brush", true },
        { &CvUIDetailViewController::penDraw, "pen", "pen", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pen);
        ((*pane).*c.action)(nullptr);
        for (const auto &reader : readers())
            EXPECT_EQ(vltest::penOf(*reader->highlightViewController()), QString::fromLatin1(c.pen));
        EXPECT_EQ(d.stringForKey("corvane_lastpenmode"), QString::fromLatin1(c.lastPen));
        // The eraser has a flag of its own beside the pen name, and choosing any of the other
        // kinds clears it.
        EXPECT_EQ(d.boolForKey("corvane_lasterasermode"), c.eraser);
        EXPECT_EQ(bar().eraserBtn->isSelected(), c.eraser) << "the tool bar marks the choice";
    }
}

// Follows the tooltip from opening to closing, then checks the short pause that keeps it from
// opening again at once.
TEST_F(ToolModesTest, TheGranularityTooltipOpensOnASecondPressAndStoresTheChoice)
{
    ui::Button *text = bar().textHighlightBtn.get();
    pane->textHighlight(text);
    EXPECT_EQ(tooltip(), nullptr) << "the first press only chooses the tool";
    // The tool is already chosen by now, and that is what makes this press open the tooltip.
    pane->textHighlight(text);
    JDFTooltipView *tip = tooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(notebook->bookToolTip(), tip) << "the notebook pane's tip closes it";
    FUISegmentedControl *segment = tip->tooltipSegment();
    EXPECT_FALSE(segment->isHidden());
    EXPECT_EQ(segment->titleForSegmentAtIndex(0), "Select character");
    EXPECT_EQ(segment->titleForSegmentAtIndex(1), "Select word");
    // The setting is a negative one: a missing key reads as false, which means whole words and
    // therefore index 1.
    EXPECT_EQ(segment->selectedSegmentIndex(), 1) << "whole words unless the setting says otherwise";

    segment->setSelectedSegmentIndex(0);
    // The event is sent by hand so that the control's handler runs and stores the choice; index 0
    // has to become true.
    segment->sendActionsForControlEvents(ui::ControlEventValueChanged);
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(d.boolForKey("corvane_nonwholeword"));
    pane->textSelectModeChg(1);
    // A missing key would read as false too, so the test first makes sure that a value was really
    // stored.
    ASSERT_TRUE(d.objectForKey("corvane_nonwholeword").isValid());
    EXPECT_FALSE(d.boolForKey("corvane_nonwholeword")) << "\"Select word\" stores NO";
    fnd::Clock::advance(500);
    EXPECT_EQ(notebook->bookToolTip(), nullptr) << "the tooltip goes 0.5 s later";

    // Within 0.2 s of a tip closing the same press opens nothing.
    pane->panHighlight(nullptr);
    notebook->dismissBookTips();
    // 100 ms after the dismissal lies inside the 0.2 s pause. The 150 ms added below make 250 ms,
    // which lies outside it.
    fnd::Clock::advance(100);
    pane->panHighlight(bar().panHighlightBtn.get());
    EXPECT_EQ(notebook->bookToolTip(), nullptr);
    fnd::Clock::advance(150);
    pane->panHighlight(bar().panHighlightBtn.get());
    EXPECT_NE(notebook->bookToolTip(), nullptr) << "later it opens";
    notebook->dismissBookTips();
}

// Gives the three readers the same width and study mode first, so that any difference afterwards
// comes from the pane's action.
TEST_F(ToolModesTest, StudyWidthsChangeTheActiveReaderAndDoneStudyEndsEveryReadersStudy)
{
    for (const auto &reader : readers()) {
        reader->setBlurWidth(15);
        reader->setBlurMode(true);
    }
    pane->studyWidth2(nullptr);
    EXPECT_EQ(pane->fBookViewController()->blurWidth(), 20);
    // Counting the others makes sure that the comparison really ran for two readers and did not
    // pass by skipping them.
    int others = 0;
    for (const auto &reader : readers())
        if (reader != pane->fBookViewController()) {
            EXPECT_EQ(reader->blurWidth(), 15);
            ++others;
        }
    EXPECT_EQ(others, 2);
    EXPECT_TRUE(bar().width2Btn->isSelected());
    pane->studyWidth3(nullptr);
    EXPECT_EQ(pane->fBookViewController()->blurWidth(), 30);
    EXPECT_TRUE(bar().width3Btn->isSelected());
    EXPECT_FALSE(bar().width2Btn->isSelected());
    // The widths touch one reader, but ending the study has to turn blur mode off in all three.
    pane->doneStudy();
    for (const auto &reader : readers())
        EXPECT_FALSE(reader->blurMode());
    EXPECT_TRUE(pane->fToolBar()->studyBar()->isHidden());
}

// The mode and its stored key are set separately at the start, since stopping has to undo both.
TEST_F(ToolModesTest, StopApplePencilRemovesItsSetting)
{
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    d.setBool(true, "corvane_applepencilmode");
    pane->setApplePencilMode(true);
    EXPECT_TRUE(pane->applePencilMode());
    pane->stopApplePencil();
    EXPECT_FALSE(pane->applePencilMode());
    // An invalid value means that the key is gone; a stored false would still be valid.
    EXPECT_FALSE(d.objectForKey("corvane_applepencilmode").isValid());
}

// Makes the same call twice, signed out and then signed in, on one pane and one engine.
TEST_F(ToolModesTest, TheICloudStorageDialogNeedsASignedInAccount)
{
    pane->iCloudManage();
    EXPECT_EQ(engine.warnings, 1) << "signed out: the account warning";
    EXPECT_EQ(pane->presentedViewController(), nullptr);
    engine.signedIn = true;
    pane->iCloudManage();
    // Runs the presentation's animation to its end before the presented controller is examined.
    settle();
    auto *navigation = dynamic_cast<ui::NavigationController *>(pane->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    auto *manage = dynamic_cast<iCloudManageController *>(navigation->topViewController());
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(manage->preferredContentSize(), QSizeF(600, 600));
    // The count is still the one from the signed-out call, so the second call raised no warning.
    EXPECT_EQ(engine.warnings, 1);
    pane->dismissViewController(false);
    settle();
    EXPECT_EQ(pane->presentedViewController(), nullptr);
}

} // namespace
