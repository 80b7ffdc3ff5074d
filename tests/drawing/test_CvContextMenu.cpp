// The pen palette over a drawing controller without OpenGL: its rows as a person finds them for
// the pen and the brush, what a colour or width chosen sets and stores, the picker editing the
// palette's colour table, reopening and closing, and a touch reaching the picker through the rows.
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PaintGLView.h"
#include "drawing/PenSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The tests open a CvContextMenu on a HighlightViewController, choose entries by index through
// colorClick and widthClick, and check the results in the rows, in the controller and in the user
// defaults. SetUp removes the stored keys first, so that choices stored by one test do not reach
// the next, and puts the controller into pen mode. To reopen, the tests call openPalette again,
// which makes a fresh menu on the same controller and so shows what was kept from the earlier one.
fnd::UserDefaults &paletteDefaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

QString hexOf(const QColor &color)
{
    // The alpha comes first: "#ffffff00" is opaque yellow, not a transparent white.
    return color.name(QColor::HexArgb);
}

class PaletteTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The keys go before the controller is made and penMode() is called, so both start without
        // stored choices.
        for (const QString &key : { HighlightViewController::kPainterColorKey,
                 HighlightViewController::kPainterWidthKey, HighlightViewController::kBrushColorKey,
                 HighlightViewController::kBrushWidthKey, CvContextMenu::kColorTableKey })
            paletteDefaults().removeObjectForKey(key);
        pen = std::make_shared<HighlightViewController>();
        pen->penMode();
    }
    // The palette as the reader pane makes it: one row high above its tool bar.
    std::shared_ptr<CvContextMenu> openPalette(const std::shared_ptr<HighlightViewController> &controller)
    {
        auto menu = std::make_shared<CvContextMenu>(QRectF(0, 500, 282, 44));
        // Set before startOption, which lays out the rows and changes the frame.
        menu->setBUp(true);
        menu->startOption(controller);
        return menu;
    }
    // The colour buttons in the rows (a colour entry without one is "-") and the width buttons,
    // selected ones starred; colours as the dots show them (opaque).
    static QStringList rowsOf(const CvContextMenu &menu)
    {
        QStringList shown;
        for (const auto &entry : menu.choiceButtons().colors()) {
            // The entry's components are already multiplied by its alpha, so dividing by it gives
            // the colour of the dot: (0.7, 0.7, 0) at alpha 0.7 becomes (1, 1, 0), opaque yellow.
            // The alpha must not be zero.
            const QColor c = entry.color;
            const QColor dot
                = QColor::fromRgbF(c.redF() / c.alphaF(), c.greenF() / c.alphaF(), c.blueF() / c.alphaF());
            // A button without a superview is not in the rows.
            shown << (entry.button->superview() ? hexOf(dot) : QStringLiteral("-"))
                    + (entry.button->isSelected() ? "*" : "");
        }
        for (const auto &entry : menu.choiceButtons().widths())
            shown << QString::number(entry.width) + (entry.button->isSelected() ? "*" : "");
        return shown;
    }

    std::shared_ptr<HighlightViewController> pen;
};

TEST_F(PaletteTest, ThePensFirstOpeningShowsFiveColoursAndSixWidths)
{
    const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
    EXPECT_EQ(rowsOf(*menu),
        QStringList({ "#ff000000*", "#ffffff00", "#ff00ff00", "#ff0000ff", "#ffff0000", "-", "1", "3*", "5",
            "7", "9", "11" }));
    EXPECT_EQ(hexOf(menu->colorTable().last()), "#ffffffff") << "white stays in the table";
    // The bottom edge stays at 544 while the height goes from 44 to 88, so the top moves from 500
    // to 456.
    EXPECT_EQ(menu->frame(), QRectF(0, 456, 282, 88)) << "grown upward to two rows";
    ASSERT_TRUE(menu->subContainer());
    // In the coordinates of the rows: the second row starts at y = 44, and the button ends at x =
    // 274, inside the width of 282.
    EXPECT_EQ(menu->pickerButton()->frame(), QRectF(230, 44, 44, 44));
    EXPECT_EQ(menu->pickerButton()->superview(), menu->subContainer());

    // Indexes count from 0 in the order of the rows: colour 3 is blue and width 5 is 11.
    menu->colorClick(3);
    menu->widthClick(5);
    EXPECT_EQ(PenSettings::storedColor(HighlightViewController::kPainterColorKey)->name(), "#0000ff");
    EXPECT_EQ(PenSettings::storedWidth(HighlightViewController::kPainterWidthKey), 11.0);
    EXPECT_EQ(hexOf(pen->lineColor()), "#ff0000ff");
    EXPECT_EQ(rowsOf(*menu).mid(3, 1), QStringList { "#ff0000ff*" });
}

TEST_F(PaletteTest, TheBrushsDotsLookTheSameButSetTheirColourAtAlphaSeventenths)
{
    // 25 lies between the buttons for 24 and 28; a width has to match a button to select it.
    PenSettings::storeWidth(HighlightViewController::kBrushWidthKey, 25);
    pen->brushMode();
    const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
    EXPECT_EQ(rowsOf(*menu),
        QStringList({ "#ff000000", "#ffffff00", "#ff00ff00", "#ff0000ff", "#ffff0000", "-", "12", "16", "20",
            "24", "28", "32" }))
        << "the default brush colour and a width of 25 select no button";
    menu->colorClick(1);
    const QColor stored = *PenSettings::storedColor(HighlightViewController::kBrushColorKey);
    // Yellow is (1, 1, 0); its components are scaled by 0.7 along with the alpha, which gives
    // (0.7, 0.7, 0, 0.7). The tolerance covers rounding in the stored form.
    EXPECT_NEAR(stored.alphaF(), 0.7, 1e-3);
    EXPECT_NEAR(stored.redF(), 0.7, 1e-3);
    EXPECT_NEAR(stored.greenF(), 0.7, 1e-3);
    EXPECT_NEAR(stored.blueF(), 0, 1e-3);
    EXPECT_EQ(rowsOf(*openPalette(pen)).mid(1, 1), QStringList { "#ffffff00*" })
        << "reopened, yellow is chosen";
}

TEST_F(PaletteTest, APickedColourReplacesTheSelectedTableColourForTheNextOpening)
{
    const QColor orange = QColor::fromRgbF(1, 0.5, 0);
    {
        const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
        // The click selects table entry 4, and this selection decides which entry the picked
        // colour replaces.
        menu->colorClick(4); // red
        menu->colorPickerDidChangeColor(orange);
        // 0.5 x 255 = 127.5 is rounded to 128, hex 80.
        EXPECT_EQ(hexOf(pen->lineColor()), "#ffff8000");
        menu->closeOption();
    }
    const QList<QColor> table = PenSettings::colorTable(CvContextMenu::kColorTableKey);
    EXPECT_EQ(hexOf(table.at(4)), "#ffff8000");
    EXPECT_EQ(rowsOf(*openPalette(pen)).mid(0, 6),
        QStringList({ "#ff000000", "#ffffff00", "#ff00ff00", "#ff0000ff", "#ffff8000*", "-" }));
}

TEST_F(PaletteTest, APickedColourWithNoneSelectedChangesOnlyTheDrawingColour)
{
    pen->setLineColor(QColor::fromRgbF(0.2, 0.3, 0.4)); // no button's colour
    const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
    EXPECT_TRUE(menu->choiceButtons().selectedColors().isEmpty());
    // Finishing the picker sets the drawing colour just as a change during picking does.
    menu->colorPickerDidFinish(QColor::fromRgbF(0, 0.5, 0.5));
    EXPECT_EQ(hexOf(pen->lineColor()), "#ff008080");
    // With no colour selected, there is no entry for the picked colour to replace.
    EXPECT_EQ(PenSettings::colorTable(CvContextMenu::kColorTableKey), PenSettings::defaultColorTable());
}

TEST_F(PaletteTest, OpeningAgainKeepsTheRowsButChoicesGoToTheNewerControllerAndClosingTwiceIsHarmless)
{
    const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
    CvMenuContainerView *rows = menu->subContainer();
    auto newer = std::make_shared<HighlightViewController>();
    newer->penMode();
    menu->startOption(newer);
    // The same pointer shows that the second startOption kept the rows instead of building new
    // ones, and the frame has not grown by another row.
    EXPECT_EQ(menu->subContainer(), rows);
    EXPECT_EQ(menu->frame(), QRectF(0, 456, 282, 88));
    menu->widthClick(0);
    EXPECT_EQ(newer->lineWidth(), 1);

    menu->closeOption();
    EXPECT_FALSE(menu->subContainer());
    EXPECT_EQ(menu->frame(), QRectF(0, 500, 282, 44));
    EXPECT_TRUE(menu->choiceButtons().colors().isEmpty());
    // Shrinking a second time would take another 44 points off the frame.
    menu->closeOption();
    EXPECT_EQ(menu->frame(), QRectF(0, 500, 282, 44)) << "a closed palette stays as it is";
}

TEST_F(PaletteTest, AStoredTableOfThreeIsCompletedToSix)
{
    PenSettings::storeColorTable(CvContextMenu::kColorTableKey,
        { QColor::fromRgbF(0.5, 0, 0), QColor::fromRgbF(0, 0.5, 0), QColor::fromRgbF(0, 0, 0.5) });
    const std::shared_ptr<CvContextMenu> menu = openPalette(pen);
    // The missing entries are filled from the default table at the same positions, 3 to 5: blue,
    // red and white. The pen's black is no longer in the table, so no entry is starred.
    EXPECT_EQ(rowsOf(*menu).mid(0, 6),
        QStringList({ "#ff800000", "#ff008000", "#ff000080", "#ff0000ff", "#ffff0000", "-" }));
}

TEST_F(PaletteTest, ATapOnThePickerOutsideTheRowsBoundsReachesIt)
{
    // A narrower menu: the picker button sticks out of the rows at their right.
    auto menu = std::make_shared<CvContextMenu>(QRectF(0, 500, 250, 44));
    menu->startOption(pen);
    CvMenuContainerView &rows = *menu->subContainer();
    // The rows are 250 wide and the picker spans x from 230 to 274, so a hit test limited to the
    // rows' own bounds would miss the point at 260.
    EXPECT_EQ(rows.hitTest(QPointF(260, 60), nullptr), menu->pickerButton()) << "outside the rows";
    EXPECT_EQ(rows.hitTest(QPointF(240, 60), nullptr), menu->pickerButton()) << "inside them";
    EXPECT_EQ(rows.hitTest(QPointF(400, 60), nullptr), nullptr) << "beyond the picker too";
}

} // namespace
