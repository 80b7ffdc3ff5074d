// The reader pane's tool bar holds the pane's other controls: each at its place for a bar 768
// wide, following the bar's width by its autoresizing, with its picture, and hidden until the tool
// modes show it.
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageTheme.h"
#include "study/CvUIToolBar.h"

#include <gtest/gtest.h>

namespace {

using Controls = CvUIToolBar::Controls;

struct Place
{
    const char *name;
    std::shared_ptr<ui::Button> Controls::*button;
    QRectF frame; // in a bar 768 wide
    ui::AutoresizingMask flags;
    bool onToolBar; // else on the drawing or the study bar
};

constexpr ui::AutoresizingMask kLeft = ui::AutoresizingFlexibleLeftMargin;
constexpr ui::AutoresizingMask kRight = ui::AutoresizingFlexibleRightMargin;
constexpr ui::AutoresizingMask kTop = ui::AutoresizingFlexibleTopMargin;
constexpr ui::AutoresizingMask kBottom = ui::AutoresizingFlexibleBottomMargin;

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
    ASSERT_EQ(bar.frame(), QRectF(0, 0, 768, 40));
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        const ui::Button &button = *(bar.controls().*p.button);
        EXPECT_EQ(button.frame(), p.frame);
        EXPECT_EQ(button.autoresizingMask(), p.flags);
        const ui::View *holder = button.superview();
        EXPECT_TRUE(
            p.onToolBar ? holder == &bar : holder == bar.drawBar().get() || holder == bar.studyBar().get());
        // Hidden until the tool modes show them: on the bar themselves, else with their bar.
        EXPECT_TRUE(p.onToolBar ? button.isHidden() : button.superview()->isHidden());
    }
    EXPECT_EQ(bar.controls().doneBtn->superview(), bar.drawBar().get());
    EXPECT_EQ(bar.controls().width1Btn->superview(), bar.studyBar().get());
    EXPECT_EQ(bar.focusView()->frame(), QRectF(0, 0, 50, 2));
    EXPECT_TRUE(bar.focusView()->isHidden());

    // A wider bar: the buttons on the right keep their distance from its right edge, those on
    // the left their place, and the drawing and study bars cover it.
    bar.setFrame(QRectF(0, 0, 1024, 40));
    EXPECT_EQ(bar.controls().commentBtn->frame().x(), 718 + 256);
    EXPECT_EQ(bar.controls().multiviewBtn->frame().x(), 660 + 256);
    EXPECT_EQ(bar.controls().pageupBtn->frame().x(), 176);
    EXPECT_EQ(bar.controls().undoBtn->frame().x(), 55);
    EXPECT_EQ(bar.drawBar()->frame(), bar.bounds());
    EXPECT_EQ(bar.studyBar()->frame(), bar.bounds());
    EXPECT_EQ(bar.controls().doneBtn->frame().x(), 708 + 256);
}

TEST(CvUIToolBarTest, EveryHeldButtonShowsItsPicture)
{
    CvUIToolBar bar;
    const auto images = bar.buttonImages();
    EXPECT_EQ(images.size(), 19);
    for (const auto &[button, name] : images) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ui::ImageTheme::themeIconName(name).isEmpty()) << "the name has a picture";
        EXPECT_FALSE(ui::ImageTheme::imageNamed(name, 2).isNull()) << "and it draws";
        EXPECT_FALSE(button->imageForState(ui::ControlStateNormal).isNull()) << "the button shows it";
    }
    EXPECT_EQ(bar.controls().doneBtn->titleForState(ui::ControlStateNormal), QStringLiteral("Done"));
}

} // namespace
