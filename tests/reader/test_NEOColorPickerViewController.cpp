// The highlight colour picker (pad layout): the swatch grid, taps inside and outside it, the style
// control opened from a note's style, the sample, the large swatch over its checkerboard, and a
// delegate that is told everything at once and is never called once gone.
#include "base/views/FUISegmentedControl.h"
#include "base/views/NEOColorPickerViewControllerDelegate.h"
#include "model/HighlightStyle.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/ColorPickerFixture.h"
#include "reader/NEOColorPickerViewController.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// A picker opened as the note line opens it: colour, style from a note style, caption, delegate.
std::shared_ptr<NEOColorPickerViewController> openPicker(
    RecordingDelegate &delegate, const QString &noteStyle, QColor colour = {})
{
    // Colour, style and caption are set before the view is asked for, so the tests see what the
    // picker makes of its opening values. The delegate is passed by reference and stays owned by
    // the caller.
    auto picker = std::make_shared<NEOColorPickerViewController>(sixteenColours());
    picker->setDelegate(&delegate);
    picker->setSelectedColor(colour);
    // Segment 0 stands for the default, so the fill digits are shifted by one: digit 2 selects
    // segment 3.
    picker->setSelectedStyle(HighlightStyle::fillTypeOfStyle(noteStyle) + 1);
    picker->setSelectedColorText(QStringLiteral("Highlight"));
    // Called for its effect: it brings the view into being, and the result is not needed here.
    picker->view();
    picker->viewDidAppear(false);
    return picker;
}

} // namespace

TEST(NEOColorPickerViewController, SixteenColoursMakeFourRowsOfFourPadSwatches)
{
    RecordingDelegate delegate;
    auto picker = openPicker(delegate, HighlightStyle::kDefaultStyle);
    const auto &swatches = picker->swatches();
    ASSERT_EQ(swatches.size(), 16);
    EXPECT_EQ(swatches.first()->frame(), QRectF(8, 8, 70, 40));
    // Index 5 is the second column of the second row: 8 + 78 = 86 and 8 + 48 = 56. The last swatch
    // lies three steps on from the first: 8 + 234 = 242 and 8 + 144 = 152.
    EXPECT_EQ(swatches[5]->frame(), QRectF(86, 56, 70, 40)) << "pitch 78 x 48";
    EXPECT_EQ(swatches.last()->frame(), QRectF(242, 152, 70, 40));
    EXPECT_EQ(swatches[10]->backgroundColor(), sixteenColours()[10]);
    EXPECT_GT(swatches[0]->shadowOpacity(), 0) << "swatches cast a soft shadow";
    EXPECT_EQ(picker->selectedColorLabel()->text(), QStringLiteral("Highlight"));
    EXPECT_EQ(picker->styleLabel()->text(), QStringLiteral("Style in Book"));
}

// The gaps between swatches count as part of the grid, so a tap is refused only beyond the fourth
// column or row. For example, x 160 lies between swatch 5, which ends at 156, and swatch 6, which
// starts at 164, and goes to 5.
TEST(NEOColorPickerViewController, GridTapsChooseOrKeepTheColourAndAlwaysReport)
{
    const QList<QColor> colours = sixteenColours();
    const struct
    {
        const char *why;
        QPointF tap; // grid coordinates
        int chosen; // index of the colour reported; -1: the opening colour (index 3) is kept
    } cases[] = {
        { "inside the first swatch", { 20, 20 }, 0 },
        { "the gap left of and above the first swatch counts as it", { 3, 2 }, 0 },
        { "inside the last swatch", { 300, 180 }, 15 },
        { "the gap after a swatch belongs to it", { 160, 100 }, 5 },
        { "right of the fourth column keeps the colour", { 330, 20 }, -1 },
        { "below the fourth row keeps the colour", { 100, 230 }, -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        RecordingDelegate delegate;
        // Opens on colour 3, which no accepted tap in the table chooses, so a kept colour cannot
        // be confused with a new one.
        auto picker = openPicker(delegate, HighlightStyle::styleName(3), colours[3]);
        picker->colorGridTapped(c.tap);
        const QColor expected = colours[c.chosen < 0 ? 3 : c.chosen];
        // Comparing the whole list shows that a tap reports exactly once, also when it leaves the
        // colour as it was, and that opening the picker reports nothing.
        EXPECT_EQ(delegate.reports, QStringList { colourReport(expected) });
        EXPECT_EQ(picker->selectedColorLayer()->backgroundColor(), expected) << "the large swatch follows";
    }
}

TEST(NEOColorPickerViewController, OpensOnTheNotesStyleAndReportsSegmentChanges)
{
    const QList<QColor> colours = sixteenColours();
    RecordingDelegate delegate;
    const QString style = QStringLiteral("tarnel-annotation2a");
    // The last two characters of the style are the fill digit 2 and the hex colour digit a, which
    // is index 10.
    auto picker = openPicker(delegate, style, colours[HighlightStyle::colorIndexOfStyle(style)]);
    EXPECT_EQ(picker->segControl()->selectedSegmentIndex(), 3) << "fill digit 2: border";
    EXPECT_EQ(picker->selectedColorLayer()->backgroundColor(), colours[10]) << "colour digit a";
    EXPECT_EQ(picker->styleLabel()->backgroundColor(), QColor(Qt::transparent)) << "border: no fill";
    // The sample shows a border style by its underline and a fill style by its background; the
    // other part is transparent.
    EXPECT_EQ(picker->styleUnderline()->backgroundColor(), colours[10]);

    picker->segControl()->setSelectedSegmentIndex(2);
    // The event is sent by hand, in place of the tap that would cause it on screen.
    picker->segControl()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // The delegate is told the segment number, 2, not the fill digit, which is one lower.
    EXPECT_EQ(delegate.reports, QStringList { QStringLiteral("style 2") });
    EXPECT_EQ(picker->selectedStyle(), 2);
    EXPECT_EQ(picker->styleLabel()->backgroundColor(), colours[10]) << "fill: the sample is filled";
    EXPECT_EQ(picker->styleUnderline()->backgroundColor(), QColor(Qt::transparent));
}

TEST(NEOColorPickerViewController, SegmentsShowDefaultThenTheThreeStylePictures)
{
    RecordingDelegate delegate;
    auto picker = openPicker(delegate, HighlightStyle::kDefaultStyle);
    FUISegmentedControl *seg = picker->segControl();
    ASSERT_EQ(seg->numberOfSegments(), 4);
    EXPECT_EQ(seg->titleForSegmentAtIndex(0), QStringLiteral("Default"));
    EXPECT_TRUE(seg->imageForSegmentAtIndex(0).isNull());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(seg->imageForSegmentAtIndex(i).isNull()) << i;
    // Two different pictures, so the segments are not all given the same one.
    EXPECT_FALSE(seg->imageForSegmentAtIndex(1) == seg->imageForSegmentAtIndex(3));
}

TEST(NEOColorPickerViewController, WithoutAColourTheLargeSwatchIsBlackOverTheCheckerboard)
{
    RecordingDelegate delegate;
    auto picker = openPicker(delegate, HighlightStyle::kDefaultStyle);
    EXPECT_EQ(picker->selectedColorLayer()->backgroundColor(), QColor(Qt::black));

    // The checkerboard shows through a translucent colour: two neighbouring squares differ.
    picker->setSelectedColor(QColor(255, 0, 0, 64));
    // Brings the large swatch in line with the colour set just before, now that the view already
    // exists.
    picker->updateSelectedColor();
    // At scale 1 a point is one pixel, so frame coordinates can be used directly to pick pixels.
    const QImage shot = ui::ViewRenderer(1).renderToImage(*picker->view(), 1);
    const QPointF at = picker->selectedColorView()->frame().topLeft();
    // The two samples lie on the same row, 8 points apart, which is enough to land on neighbouring
    // squares.
    const QColor a = shot.pixelColor((at + QPointF(12, 12)).toPoint());
    const QColor b = shot.pixelColor((at + QPointF(20, 12)).toPoint());
    EXPECT_NE(a, b) << "checker squares under the colour";
    // The colour has an alpha of 64 out of 255, about a quarter, so the squares stay visible while
    // red still outweighs green.
    EXPECT_GT(a.red(), a.green()) << "tinted red";
}

TEST(NEOColorPickerViewController, DoneAndCancelReportAndAGoneDelegateIsNeverCalled)
{
    const QList<QColor> colours = sixteenColours();
    // Held by a unique_ptr so that the delegate can be destroyed while the picker lives on.
    auto delegate = std::make_unique<RecordingDelegate>();
    auto picker = openPicker(*delegate, HighlightStyle::kDefaultStyle, colours[1]);
    // Done reports the current colour, and cancel can follow on the same picker; the list below
    // also fixes the order of the two reports.
    picker->done();
    picker->cancel();
    EXPECT_EQ(delegate->reports,
        (QStringList {
            QStringLiteral("select ") + colours[1].name(QColor::HexArgb), QStringLiteral("cancel") }));
    EXPECT_FALSE(picker->selectedColor().isValid()) << "cancel clears the choice";

    delegate.reset();
    // The picker does not keep the delegate alive and answers null once it is gone, so callers may
    // destroy the two in either order.
    EXPECT_EQ(picker->delegate(), nullptr);
    picker->colorGridTapped({ 20, 20 }); // would crash on a dangling delegate
}
