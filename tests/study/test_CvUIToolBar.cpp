// The reader pane's tool bar holds the pane's other controls: each at its place for a bar 768
// wide, following the bar's width by its autoresizing, with its picture, and hidden until the tool
// modes show it.
#include "support/FakeAppServices.h"

#include "base/InterfaceTheme.h"
#include "base/views/StudyWorkspaceState.h"
#include "drawing/CvContextMenu.h"
#include "model/CvBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageTheme.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIToolBar.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using Controls = CvUIToolBar::Controls;

// One row of the table below: a control and what a newly made bar must have given it. Two tests
// walk the same rows, one for places and one for tool tips.
struct Place
{
    const char *name;
    // A pointer to member, so a row names a control without belonging to a bar; a test reads it as
    // bar.controls().*p.button.
    std::shared_ptr<ui::Button> Controls::*button;
    // Measured in the view that holds the button, which for the last ten rows is the drawing or
    // study bar.
    QRectF frame; // in a bar 768 wide
    ui::AutoresizingMask flags;
    bool onToolBar; // else on the drawing or the study bar
};

// A flexible margin is the one that gives way: with a flexible left margin a button keeps its
// distance from the right edge, with a flexible right margin its distance from the left.
constexpr ui::AutoresizingMask kLeft = ui::AutoresizingFlexibleLeftMargin;
constexpr ui::AutoresizingMask kRight = ui::AutoresizingFlexibleRightMargin;
constexpr ui::AutoresizingMask kTop = ui::AutoresizingFlexibleTopMargin;
constexpr ui::AutoresizingMask kBottom = ui::AutoresizingFlexibleBottomMargin;

// These are the frames before any layoutSubviews, so some coincide: browser and back are both at
// 560, and the five highlight tools all wait at x 0 until layout spreads them out. A control added
// here also changes the count of names in the tool tip test.
const Place kPlaces[] = {
    { "user", &Controls::userBtn, { 0, 0, 50, 40 }, kTop, true },
    { "browser", &Controls::browserBtn, { 560, 0, 51, 40 }, kLeft | kBottom, true },
    { "back", &Controls::gobackBtn, { 560, 0, 51, 40 }, kLeft | kBottom, true },
    { "forward", &Controls::goforwardBtn, { 610, 0, 51, 40 }, kLeft | kBottom, true },
    { "comment", &Controls::commentBtn, { 718, 0, 51, 40 }, kLeft | kBottom, true },
    { "layout", &Controls::multiviewBtn, { 660, 0, 51, 40 }, kLeft | kBottom, true },
    { "page up", &Controls::pageupBtn, { 176, 0, 51, 40 }, kRight | kBottom, true },
    { "page down", &Controls::pagedownBtn, { 541, 0, 51, 40 }, kLeft | kBottom, true },
    { "undo", &Controls::undoBtn, { 55, 0, 50, 40 }, kRight | kTop, true },
    { "redo", &Controls::redoBtn, { 105, 0, 50, 40 }, kRight | kTop, true },
    { "select", &Controls::panHighlightBtn, { 0, 0, 50, 40 }, ui::AutoresizingNone, true },
    { "text", &Controls::textHighlightBtn, { 0, 0, 50, 40 }, ui::AutoresizingNone, true },
    { "area", &Controls::rectHighlightBtn, { 0, 0, 50, 40 }, ui::AutoresizingNone, true },
    { "lasso", &Controls::lassoHighlightBtn, { 0, 0, 50, 40 }, ui::AutoresizingNone, true },
    { "drawing", &Controls::pencilHighlightBtn, { 0, 0, 50, 40 }, ui::AutoresizingNone, true },
    { "drawing done", &Controls::doneBtn, { 708, 0, 60, 44 }, kLeft, false },
    { "line", &Controls::lineBtn, { 0, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "pen", &Controls::penBtn, { 50, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "brush", &Controls::brushBtn, { 100, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "eraser", &Controls::eraserBtn, { 150, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "palette", &Controls::paletteBtn, { 200, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "study done", &Controls::doneStudyBtn, { 708, 0, 60, 44 }, kLeft, false },
    { "width 1", &Controls::width1Btn, { 0, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "width 2", &Controls::width2Btn, { 50, 0, 50, 44 }, ui::AutoresizingNone, false },
    { "width 3", &Controls::width3Btn, { 100, 0, 50, 44 }, ui::AutoresizingNone, false },
};

TEST(CvUIToolBarTest, ItHoldsThePanesControlsAtTheirPlacesAndTheyFollowItsWidth)
{
    CvUIToolBar bar;
    // Asserted rather than expected, since each frame in the table holds just for this starting
    // width.
    ASSERT_EQ(bar.frame(), QRectF(0, 0, 768, 40));
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        // Dereferenced without a null check, so the bar's constructor must already have made each
        // control in the table.
        const ui::Button &button = *(bar.controls().*p.button);
        EXPECT_EQ(button.frame(), p.frame);
        EXPECT_EQ(button.autoresizingMask(), p.flags);
        const ui::View *holder = button.superview();
        EXPECT_TRUE(
            p.onToolBar ? holder == &bar : holder == bar.drawBar().get() || holder == bar.studyBar().get());
        // Hidden until the tool modes show them: on the bar themselves, else with their bar.
        EXPECT_TRUE(p.onToolBar ? button.isHidden() : button.superview()->isHidden());
    }
    // The loop accepts either inner bar for a row that is not on the tool bar, so one button of
    // each bar is pinned down here.
    EXPECT_EQ(bar.controls().doneBtn->superview(), bar.drawBar().get());
    EXPECT_EQ(bar.controls().width1Btn->superview(), bar.studyBar().get());
    EXPECT_EQ(bar.focusView()->frame(), QRectF(0, 0, 50, 2));
    EXPECT_TRUE(bar.focusView()->isHidden());

    // A wider bar: the buttons on the right keep their distance from its right edge, those on
    // the left their place, and the drawing and study bars cover it.
    bar.setFrame(QRectF(0, 0, 1024, 40));
    // The bar grew by 1024 - 768 = 256, and the test does not call layoutSubviews, so the
    // autoresizing flags have to do the moving.
    EXPECT_EQ(bar.controls().commentBtn->frame().x(), 718 + 256);
    EXPECT_EQ(bar.controls().multiviewBtn->frame().x(), 660 + 256);
    EXPECT_EQ(bar.controls().pageupBtn->frame().x(), 176);
    EXPECT_EQ(bar.controls().undoBtn->frame().x(), 55);
    // This holds before layoutSubviews has run; with the document alone, layout makes the drawing
    // bar start at x 100 instead.
    EXPECT_EQ(bar.drawBar()->frame(), bar.bounds());
    EXPECT_EQ(bar.studyBar()->frame(), bar.bounds());
    // The resize has to pass through two levels: the drawing bar widens with the tool bar, and its
    // Done button then moves to 964, where it ends at 964 + 60 = 1024.
    EXPECT_EQ(bar.controls().doneBtn->frame().x(), 708 + 256);
}

TEST(CvUIToolBarTest, EveryHeldButtonShowsItsPicture)
{
    CvUIToolBar bar;
    const auto images = bar.buttonImages();
    // The fixed count makes a button that drops out of the list fail here, where the loop alone
    // would just run shorter.
    EXPECT_EQ(images.size(), 19);
    for (const auto &[button, name] : images) {
        SCOPED_TRACE(name.toStdString());
        // Three checks, so that a failure tells a wrong name from a picture that does not draw and
        // from a button that never received it.
        EXPECT_FALSE(ui::ImageTheme::themeIconName(name).isEmpty()) << "the name has a picture";
        EXPECT_FALSE(ui::ImageTheme::imageNamed(name, 2).isNull()) << "and it draws";
        EXPECT_FALSE(button->imageForState(ui::ControlStateNormal).isNull()) << "the button shows it";
    }
    EXPECT_EQ(bar.controls().doneBtn->titleForState(ui::ControlStateNormal), QStringLiteral("Done"));
}

TEST(CvUIToolBarTest, EveryPictureButtonNamesItselfUnderThePointer)
{
    // Held by a shared pointer because the bar has to be added to a window, where the tool tip
    // lookup by point begins.
    auto held = std::make_shared<CvUIToolBar>(QRectF(0, 0, 768, 44));
    CvUIToolBar &bar = *held;
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 768, 44));
    window->addSubview(held);
    // The drawing bar starts hidden and must show before its buttons can be found under a point.
    // The study bar stays hidden, so its buttons are checked by name alone.
    bar.drawBar()->setHidden(false);
    QSet<QString> names;
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        ui::Button &button = *(bar.controls().*p.button);
        if (!button.titleForState(ui::ControlStateNormal).isEmpty())
            continue; // Done says what it does
        const QString name = ui::ToolTip::of(button);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << "\"" << name.toStdString() << "\" twice";
        names.insert(name);
        // Where the pointer rests over the button (shown, on a shown bar), its name shows.
        if (button.superview() == bar.drawBar().get()) {
            // The lookup takes a point in the window, while the button's frame is relative to the
            // drawing bar, so the bounds are converted first.
            const QRectF at = button.convertRectTo(button.bounds(), nullptr);
            EXPECT_EQ(ui::ToolTip::at(*window, at.center()).text, name);
        }
    }
    // The table has 25 rows, and the two buttons with a title are skipped, which leaves 23
    // different names.
    EXPECT_EQ(names.size(), 23);
    // Locals are destroyed in reverse order, the window before the bar, so the bar is taken out of
    // the window while both still exist.
    bar.removeFromSuperview();
}

// ---- What the bar shows for the active reader -------------------------------------------------

class FakeWorkspace : public StudyWorkspaceState
{
public:
    // Tests write this field directly, which notifies nobody, so they lay the bar out afterwards
    // to make the change count.
    StudyDisplayMode mode = StudyDisplayMode::DocumentOnly;
    StudyDisplayMode displayMode() const override { return mode; }
    void setDisplayMode(StudyDisplayMode m) override { mode = m; }
};

// Gives the bar a real reader and a fake workspace, with no window around them. The tests change
// the reader, the workspace or the user defaults and then look at what the bar shows.
class ToolBarStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current workspace is a plain pointer to a member of this fixture, so TearDown must
        // reset it before the member is destroyed.
        StudyWorkspaceState::setCurrent(&workspace);
        clearPenDefaults();
        // The source reads the fixture's reader at each call and hands out a plain pointer; the
        // fixture stays the owner.
        bar.setActiveReaderSource([this] { return reader.get(); });
    }
    void TearDown() override
    {
        StudyWorkspaceState::setCurrent(nullptr);
        clearPenDefaults();
    }
    static void clearPenDefaults()
    {
        // Run before and after each test: the pen test writes these keys to the shared defaults,
        // and a test must start with both missing.
        fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
        d.removeObjectForKey("corvane_lastpenmode");
        d.removeObjectForKey("corvane_lasterasermode");
    }
    // The reader shows a book (an EPUB or a PDF) in `mode`.
    void showBook(bool epub, qint64 mode)
    {
        // The mode is set last because setting it posts a notification, and whoever hears it
        // should find the book and its kind already in place.
        reader->setCurrBook(std::make_shared<CvBook>());
        reader->setEpub(epub);
        reader->setHighlightMode(mode);
    }
    void layOut(qreal width)
    {
        bar.setFrame(QRectF(0, 0, width, 40));
        bar.layoutSubviews();
    }
    const CvUIToolBar::Controls &c() const { return bar.controls(); }

    // Members are built in this order and destroyed in reverse, so the services exist before the
    // reader and the bar are made and outlast both.
    vltest::FakeAppServices services;
    FakeWorkspace workspace;
    std::shared_ptr<BookViewController> reader = std::make_shared<BookViewController>();
    // Declared last so that it is destroyed first, while the reader and the workspace it looks at
    // are still there.
    CvUIToolBar bar;
};

TEST_F(ToolBarStateTest, ItsLayoutFollowsTheBarAndWindowWidthAndTheDisplayMode)
{
    showBook(false, 0);
    layOut(1024);
    EXPECT_EQ(bar.drawBar()->frame(), QRectF(100, 0, 924, 40)) << "the drawing bar runs from x 100 to 1024";
    EXPECT_EQ(c().pageupBtn->frame().x(), 176);
    // Page down mirrors page up: its right edge is as far from the bar's right end as page up's
    // left edge is from the left, 176.
    EXPECT_EQ(c().pagedownBtn->frame().x(), 1024 - 176 - c().pagedownBtn->frame().width());
    const QRectF label = bar.sliderLabel()->frame();
    // The expected width is rounded to two decimals, hence the loose tolerance; the centre is
    // exactly half of 1024 and is held to a tight one.
    EXPECT_NEAR(label.width(), 229.33, 0.01);
    EXPECT_NEAR(label.center().x(), 512, 1e-9) << "the page label is centred";
    EXPECT_EQ(bar.slider()->frame(), QRectF(0, -10, 1024, 20)) << "the slider straddles the top edge";
    EXPECT_FALSE(c().gobackBtn->isHidden());

    workspace.mode = StudyDisplayMode::SideBySide;
    layOut(1024);
    EXPECT_EQ(bar.drawBar()->frame(), bar.bounds()) << "beside the notebook the drawing bar covers the bar";
    // Put back because the widths below are measured with the document alone, where undo and redo
    // may show.
    workspace.mode = StudyDisplayMode::DocumentOnly;

    struct Case
    {
        qreal width;
        bool history; // back and forward show
        bool undo; // undo and redo show
        qreal panX;
    };
    // Each limit is tried on both sides. Back and forward need more than 600, so 600 itself hides
    // them; undo and redo need at least 380. Without undo and redo the tools move left by 100,
    // from 105 to 5.
    const Case cases[] = {
        { 1024, true, true, 105 },
        { 601, true, true, 105 },
        { 600, false, true, 105 },
        { 380, false, true, 105 },
        { 379, false, false, 5 },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.width);
        layOut(k.width);
        EXPECT_EQ(c().gobackBtn->isHidden(), !k.history);
        EXPECT_EQ(c().goforwardBtn->isHidden(), !k.history);
        EXPECT_EQ(c().undoBtn->isHidden(), !k.undo);
        EXPECT_EQ(c().redoBtn->isHidden(), !k.undo);
        EXPECT_EQ(c().panHighlightBtn->frame().x(), k.panX);
        // The drawing tool is the fifth in the row, so it lies four steps of 50 after the first.
        EXPECT_EQ(c().pencilHighlightBtn->frame().x(), k.panX + 200);
    }
    // The bar is wide enough for undo and redo here, so it must be the mode that hides them.
    workspace.mode = StudyDisplayMode::NotebookOnly;
    layOut(1024);
    EXPECT_TRUE(c().undoBtn->isHidden()) << "undo and redo show only with the document alone";
    EXPECT_EQ(c().panHighlightBtn->frame().x(), 5);
}

TEST_F(ToolBarStateTest, AnEpubReaderKeepsOnlyThePanAndTextToolsAndLeavesTheOthersModes)
{
    struct Case
    {
        bool epub;
        qint64 mode;
        qint64 after;
    };
    // For an EPUB the modes 2, 3 and 5 fall back to 1, the text tool, while 0 is kept. A PDF keeps
    // its mode, even 3, which an EPUB would lose.
    const Case cases[] = { { true, 2, 1 }, { true, 3, 1 }, { true, 5, 1 }, { true, 0, 0 }, { false, 3, 3 },
        { false, 6, 6 } };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "epub " << k.epub << " mode " << k.mode);
        showBook(k.epub, k.mode);
        bar.willAppear();
        EXPECT_EQ(reader->highlightMode(), k.after);
        EXPECT_FALSE(c().panHighlightBtn->isHidden());
        EXPECT_FALSE(c().textHighlightBtn->isHidden());
        for (const auto &tool : { c().rectHighlightBtn, c().lassoHighlightBtn, c().pencilHighlightBtn })
            EXPECT_EQ(tool->isHidden(), k.epub);
        // Judged by the mode after the correction: an EPUB in mode 5 ends in 1 and shows no
        // drawing bar, while a PDF in mode 6 does.
        EXPECT_EQ(bar.drawBar()->isHidden(), k.after < 4);
    }
    // The reader stays and loses just its book. The last case left all five tools showing, so this
    // checks that they are hidden again.
    reader->setCurrBook(nullptr);
    bar.willAppear();
    for (const auto &tool : { c().panHighlightBtn, c().textHighlightBtn, c().rectHighlightBtn,
             c().lassoHighlightBtn, c().pencilHighlightBtn })
        EXPECT_TRUE(tool->isHidden()) << "no book, no tools";
}

TEST_F(ToolBarStateTest, TheMarksFollowTheToolThePenKindThePaletteAndTheWidth)
{
    showBook(false, 0);
    layOut(768);
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    struct Tool
    {
        qint64 mode;
        std::shared_ptr<ui::Button> CvUIToolBar::Controls::*button;
    };
    // Modes 0 to 3 have a tool each, and 7 stands here for the modes from 4 up, which belong to
    // the drawing tool and open the drawing bar.
    const Tool tools[] = { { 0, &CvUIToolBar::Controls::panHighlightBtn },
        { 1, &CvUIToolBar::Controls::textHighlightBtn }, { 2, &CvUIToolBar::Controls::rectHighlightBtn },
        { 3, &CvUIToolBar::Controls::lassoHighlightBtn }, { 7, &CvUIToolBar::Controls::pencilHighlightBtn } };
    for (const Tool &t : tools) {
        SCOPED_TRACE(t.mode);
        // The test does not call updateFocus here, so the bar has to move its mark on hearing the
        // notification.
        reader->setHighlightMode(t.mode); // posts highlightModeChanged
        const QRectF b = (c().*t.button)->frame();
        // The mark is inset by 5 on each side and starts 3 above the button's lower edge. For a
        // button 50 by 40 at x 105 that gives x 110, y 37, width 40, height 2.
        EXPECT_EQ(bar.focusView()->frame(), QRectF(b.x() + 5, b.height() - 3, b.width() - 10, 2));
        EXPECT_EQ(bar.drawBar()->isHidden(), t.mode < 4);
        if (t.mode >= 4)
            EXPECT_TRUE(bar.slider()->isHidden()) << "the drawing bar takes the slider's place";
    }

    struct Pen
    {
        const char *lastPen; // null: missing
        bool eraser;
        int marked; // 0 line, 1 pen, 2 brush, 3 eraser
    };
    // A missing pen kind counts as the pen. The eraser flag wins over any stored kind, so "brush"
    // with the eraser on marks the eraser, not the brush.
    const Pen pens[] = { { nullptr, false, 1 }, { "straight", false, 0 }, { "pen", false, 1 },
        { "brush", false, 2 }, { "brush", true, 3 }, { nullptr, true, 3 } };
    for (const Pen &p : pens) {
        SCOPED_TRACE(testing::Message() << (p.lastPen ? p.lastPen : "missing") << " eraser " << p.eraser);
        // A null name must remove the key, or the row would see the kind stored by the row before
        // it.
        if (p.lastPen)
            d.setObject(QString::fromLatin1(p.lastPen), "corvane_lastpenmode");
        else
            d.removeObjectForKey("corvane_lastpenmode");
        d.setBool(p.eraser, "corvane_lasterasermode");
        // The rows change the stored defaults, not the bar, so the bar is told to read them again.
        bar.updateFocus();
        const ui::Button *buttons[]
            = { c().lineBtn.get(), c().penBtn.get(), c().brushBtn.get(), c().eraserBtn.get() };
        // All four are compared, so the previous row's mark must have gone as well as the new one
        // come.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i]->isSelected(), i == p.marked) << i;
    }

    EXPECT_EQ(c().doneBtn->titleForState(ui::ControlStateNormal), "Done");
    // The bar takes the palette as open while it has a menu and as closed once given null;
    // updateFocus after each change brings the title and the mark into line.
    bar.setPaletteContextMenu(std::make_shared<CvContextMenu>());
    bar.updateFocus();
    EXPECT_EQ(c().doneBtn->titleForState(ui::ControlStateNormal), "Close") << "with the palette open";
    EXPECT_TRUE(c().paletteBtn->isSelected());
    bar.setPaletteContextMenu(nullptr);
    bar.updateFocus();
    EXPECT_EQ(c().doneBtn->titleForState(ui::ControlStateNormal), "Done");
    EXPECT_FALSE(c().paletteBtn->isSelected());

    struct Width
    {
        double width;
        int marked; // -1 none
    };
    // A width is marked on an exact match, not the nearest one: 25 lies between 20 and 30 and
    // marks nothing. It comes last, so the mark left by 30 must also be cleared.
    const Width widths[] = { { 15, 0 }, { 20, 1 }, { 30, 2 }, { 25, -1 } };
    for (const Width &w : widths) {
        SCOPED_TRACE(w.width);
        reader->setBlurWidth(w.width);
        bar.updateFocus();
        const ui::Button *buttons[] = { c().width1Btn.get(), c().width2Btn.get(), c().width3Btn.get() };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->isSelected(), i == w.marked) << i;
    }
}

TEST_F(ToolBarStateTest, HistoryButtonsFollowTheCountsAndMissingCountsDisableThem)
{
    struct Case
    {
        QVariantMap info;
        bool back;
        bool forward;
    };
    // The last row carries no counts at all. It follows a row that enabled forward, so an update
    // that ignored missing counts would leave that button on.
    const Case cases[] = {
        { { { "count_back", 2 }, { "count_forw", 0 } }, true, false },
        { { { "count_back", 0 }, { "count_forw", 1 } }, false, true },
        { {}, false, false },
    };
    for (const Case &k : cases) {
        // Posted without a sender, so the bar must not insist on one. The counts decide whether
        // the buttons are enabled; whether they are hidden is a matter of the bar's width.
        fnd::NotificationCenter::defaultCenter().post(notif::kBrowseHistoryChanged, nullptr, k.info);
        EXPECT_EQ(c().gobackBtn->isEnabled(), k.back);
        EXPECT_EQ(c().goforwardBtn->isEnabled(), k.forward);
    }
}

TEST_F(ToolBarStateTest, AnUnchangedThemeLeavesTheImagesAsTheyAre)
{
    // The theme is shared by the whole process, so it is remembered here and put back at the end.
    const QString before = InterfaceTheme::currentTheme();
    ui::Button &pan = *c().panHighlightBtn;
    // The odd size serves as a mark: if the button's picture is still 3 by 3, updateUI did not
    // replace it.
    const ui::Image marker(QImage(3, 3, QImage::Format_ARGB32));
    pan.setImage(marker, ui::ControlStateNormal);
    bar.updateUI();
    EXPECT_EQ(pan.imageForState(ui::ControlStateNormal).size(), marker.size()) << "left as it was";
    const QStringList themes = InterfaceTheme::themeNames();
    // Checked before the second entry is read below, and before the theme is switched, so stopping
    // here leaves nothing to restore.
    ASSERT_GE(themes.size(), 2);
    // Takes the first theme that is not the current one, because setting the same theme again
    // would not count as a change.
    const QString other = themes.at(0) == before ? themes.at(1) : themes.at(0);
    InterfaceTheme::setCurrentTheme(other, nullptr);
    bar.updateUI();
    EXPECT_NE(pan.imageForState(ui::ControlStateNormal).size(), marker.size())
        << "a new theme makes them again";
    // The bar's record of the theme must move on together with its images.
    EXPECT_EQ(bar.lastTheme(), other);
    InterfaceTheme::setCurrentTheme(before, nullptr);
}

TEST_F(ToolBarStateTest, APressTwoPointsBesideTheThumbSquareStillTakesTheSlider)
{
    showBook(false, 0);
    layOut(768);
    ui::Slider &slider = *bar.slider();
    // Hit testing passes over hidden views, so a hidden slider could not be found at any point.
    slider.setHidden(false); // as for a book with pages
    // The range is set before the value, so that 6 already lies inside it; halfway from 1 to 11
    // puts the thumb in the middle of the bar.
    slider.setMinimumValue(1);
    slider.setMaximumValue(11);
    slider.setValue(6); // the thumb centre at x 384; its square 374 to 394, -10 to 10 in the bar
    struct Case
    {
        QPointF point; // in the bar
        bool slider;
    };
    // The last three points lie 1.5 outside the thumb's square: left of 374, right of 394 and
    // above -10. The one at -11.5 is also above the bar's own top edge, so the bar must accept
    // touches beyond its bounds.
    const Case cases[] = {
        { { 384, 0 }, true },
        { { 372.5, 0 }, true },
        { { 395.5, 0 }, true },
        { { 384, -11.5 }, true },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.point.x() << ", " << k.point.y());
        EXPECT_EQ(bar.hitTest(k.point, nullptr) == &slider, k.slider);
    }
    // This point is 74 left of the square and 4 above the slider's top edge, so the extra reach
    // must not stretch along the whole track.
    EXPECT_NE(bar.hitTest(QPointF(300, -14), nullptr), &slider) << "well outside the square";
}

} // namespace
