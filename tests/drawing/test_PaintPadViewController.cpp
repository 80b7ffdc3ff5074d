// The paint pad without OpenGL (the offscreen platform has none): its tool strip and colour group
// as a person finds them, the tools' colours, the colour table the picker edits and keeps across a
// restart, the stop button of stylus-only drawing, what it hands back when nothing was drawn, and
// the free canvas's cut below the lowest stroke.
#include "drawing/PaintGLView.h"
#include "drawing/PaintPadCrop.h"
#include "drawing/PaintPadViewController.h"
#include "drawing/PenSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "support/QtPrinters.h"

#include <QPainter>
#include <QRectF>

#include <gtest/gtest.h>

namespace {

// Builds paint pads, works their buttons and modes, and reads the outcome from the drawing view,
// the buttons and the stored defaults. The defaults are shared by the whole process, so the
// fixture clears the pad's four keys before each of its tests. A restart is played by destroying
// one pad and making another, which leaves the defaults as the way for a choice to reach the
// second. The last two tests need no pad: one cuts plain images, the other reads colour tables
// under a key of its own.
fnd::UserDefaults &padDefaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The alpha comes first in this form, so "#8000ff00" is green at alpha 0.5. Comparing names also
// rounds each channel to 8 bits, which absorbs the small errors of colours built from fractions.
QString colorName(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

class PaintPadTest : public testing::Test
{
public:
    void SetUp() override
    {
        // Nothing is cleaned up after a test; what one leaves under these keys is removed here
        // before the next begins.
        for (const QString &key : { PaintPadViewController::kColorKey, PaintPadViewController::kWidthKey,
                 PaintPadViewController::kColorTableKey, PaintGLView::kApplePencilModeKey })
            padDefaults().removeObjectForKey(key);
    }
    // The colours of the colour buttons and the widths of the width buttons, selected ones marked
    // with a star.
    static QStringList buttonsOf(PaintPadViewController &pad)
    {
        // The result is dropped: the call is here so that a pad just constructed has its view
        // before its buttons are read.
        pad.view();
        QStringList shown;
        for (const auto &entry : pad.choiceButtons().colors())
            shown << colorName(entry.color) + (entry.button->isSelected() ? "*" : "");
        for (const auto &entry : pad.choiceButtons().widths())
            shown << QString::number(entry.width) + (entry.button->isSelected() ? "*" : "");
        // Colours come before widths, so with three colour buttons mid(0, 3) of this list is
        // exactly the colours.
        return shown;
    }
};

TEST_F(PaintPadTest, ANewPadShowsItsToolsThreeTableColoursAndFiveWidths)
{
    PaintPadViewController pad;
    EXPECT_EQ(pad.view()->frame().size(), QSizeF(768, 294));
    EXPECT_EQ(pad.paintView().ui::View::frame(), QRectF(0, 0, 768, 250))
        << "the strip keeps the bottom 44 points";
    // The places in this list are the indexes that the click methods take: colour 1 is yellow and
    // 2 green, and width 4 is the 11-point one.
    EXPECT_EQ(
        buttonsOf(pad), QStringList({ "#ff000000*", "#ffffff00", "#ff00ff00", "1", "3*", "5", "9", "11" }));
    EXPECT_TRUE(pad.penButton().isSelected());
    EXPECT_FALSE(pad.eraserButton().isSelected());
    EXPECT_TRUE(pad.stopPencilButton().isHidden());
    EXPECT_EQ(colorName(pad.paintView().brushColor()), "#ff000000");
    EXPECT_EQ(pad.paintView().lineWidth(), 3);
    EXPECT_EQ(pad.paintView().eraserWidth(), 30);
    // The strip's places: the tools, then the colour group with its picker between colours and widths.
    const QRectF group = pad.buttonsView().frame();
    EXPECT_EQ(group.x(), 316);
    EXPECT_EQ(pad.penButton().frame().x(), 50);
    EXPECT_EQ(pad.eraserButton().frame().x(), 150);
    EXPECT_EQ(pad.redoButton().frame().x(), 250);
    EXPECT_EQ(pad.pickerButton().frame().x(), 142);
    EXPECT_EQ(pad.choiceButtons().widths().last().button->frame().x(), 362);
}

TEST_F(PaintPadTest, EachToolDrawsInItsColourAndTheEraserHidesTheColourGroup)
{
    PaintPadViewController pad;
    // Green and not the default black, because black premultiplied by its alpha is still black and
    // would not show whether the brush colour is right.
    pad.colorClick(2); // green
    struct Step
    {
        const char *tool;
        std::function<void()> choose;
        const char *drawn;
        bool constantWidth, straight, eraser, groupHidden;
    };
    // The steps run in this order on one pad, so each tool must also clear what the one before it
    // set: the pen drops the brush's constant width and, at the end, the eraser flag, and brings
    // the colour group back.
    const Step steps[] = {
        { "brush", [&] { pad.brushMode(); }, "#8000ff00", true, false, false, false },
        { "pen", [&] { pad.penMode(true); }, "#ff00ff00", false, false, false, false },
        { "straight line", [&] { pad.straightMode(); }, "#ff00ff00", false, true, false, false },
        { "eraser", [&] { pad.eraserMode(); }, "#ff00ff00", false, false, true, true },
        { "pen again", [&] { pad.penMode(true); }, "#ff00ff00", false, false, false, false },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tool);
        s.choose();
        const PaintGLView &paint = pad.paintView();
        // The brush is the colour premultiplied at alpha 0.5: its opaque form is the colour again.
        const QColor drawn = paint.brushColor();
        // Dividing by the alpha undoes the premultiplication: the green brush is held as (0, 0.5,
        // 0) at alpha 0.5 and comes back as (0, 1, 0). The opaque tools divide by 1. This needs an
        // alpha above 0.
        EXPECT_EQ(colorName(QColor::fromRgbF(drawn.redF() / drawn.alphaF(), drawn.greenF() / drawn.alphaF(),
                      drawn.blueF() / drawn.alphaF(), drawn.alphaF())),
            s.drawn);
        EXPECT_EQ(paint.invarWidth(), s.constantWidth);
        EXPECT_EQ(paint.straightMode(), s.straight);
        EXPECT_EQ(paint.eraserMode(), s.eraser);
        EXPECT_EQ(pad.buttonsView().isHidden(), s.groupHidden);
        EXPECT_EQ(pad.colorView().isHidden(), s.groupHidden);
    }
    EXPECT_TRUE(pad.penButton().isSelected());
    EXPECT_FALSE(pad.eraserButton().isSelected());
}

TEST_F(PaintPadTest, ColourAndWidthChosenAreStoredAndShowOnTheNextPad)
{
    {
        // This pad lives in its own block, so it is gone before the next one is made and its
        // choices must have been stored by then.
        PaintPadViewController pad;
        pad.colorClick(1);
        pad.widthClick(4);
        EXPECT_EQ(pad.paintView().lineWidth(), 11);
    }
    EXPECT_EQ(PenSettings::storedWidth(PaintPadViewController::kWidthKey), 11.0);
    PaintPadViewController next;
    EXPECT_EQ(
        buttonsOf(next), QStringList({ "#ff000000", "#ffffff00*", "#ff00ff00", "1", "3", "5", "9", "11*" }));
    EXPECT_EQ(colorName(next.paintView().brushColor()), "#ffffff00");
}

TEST_F(PaintPadTest, APickedColourReplacesTheSelectedButtonsTableColourAcrossARestart)
{
    const QColor violet = QColor::fromRgbF(0.5, 0, 1);
    {
        PaintPadViewController pad;
        // The choice of button decides which table entry the picker will replace, here the second.
        pad.colorClick(1); // yellow
        // One pick must reach five places together: the button, the table, the current colour, the
        // drawing view's brush and the colour patch. The 0.5 of red shows as 80 in hexadecimal.
        pad.colorPickerDidChangeColor(violet);
        EXPECT_EQ(buttonsOf(pad).mid(0, 3), QStringList({ "#ff000000", "#ff8000ff*", "#ff00ff00" }));
        EXPECT_EQ(colorName(pad.colorTable().at(1)), "#ff8000ff");
        EXPECT_EQ(colorName(pad.currentColor()), "#ff8000ff");
        EXPECT_EQ(colorName(pad.paintView().brushColor()), "#ff8000ff");
        EXPECT_EQ(colorName(pad.colorView().backgroundColor()), "#ff8000ff");
    }
    PaintPadViewController next;
    EXPECT_EQ(buttonsOf(next).mid(0, 3), QStringList({ "#ff000000", "#ff8000ff*", "#ff00ff00" }));
    // Three colours show as buttons, but the stored table holds all six entries.
    EXPECT_EQ(PenSettings::colorTable(PaintPadViewController::kColorTableKey).size(), 6);
    EXPECT_EQ(colorName(next.currentColor()), "#ff8000ff");
}

TEST_F(PaintPadTest, APickedColourWithNoButtonSelectedChangesOnlyTheDrawingColour)
{
    // Stored before the pad is made, so the pad starts with red, which matches none of its black,
    // yellow and green buttons. That is how a pad comes to have no selected colour.
    PenSettings::storeColor(PaintPadViewController::kColorKey, QColor::fromRgbF(1, 0, 0)); // no button
    PaintPadViewController pad;
    EXPECT_TRUE(pad.choiceButtons().selectedColors().isEmpty());
    pad.colorPickerDidFinish(QColor::fromRgbF(0, 0.5, 0.5));
    EXPECT_EQ(colorName(pad.paintView().brushColor()), "#ff008080");
    // With no button to write to, the table keeps its defaults, while the current colour is still
    // stored. Without a format argument, name() leaves the alpha out, hence the shorter text in
    // the last check.
    EXPECT_EQ(
        PenSettings::colorTable(PaintPadViewController::kColorTableKey), PenSettings::defaultColorTable());
    EXPECT_EQ(PenSettings::storedColor(PaintPadViewController::kColorKey)->name(), "#008080");
}

TEST_F(PaintPadTest, TheStopButtonShowsOnlyInStylusOnlyModeAndHidesWhenTapped)
{
    PaintPadViewController pad;
    pad.checkUndoRedo();
    EXPECT_TRUE(pad.stopPencilButton().isHidden());
    EXPECT_FALSE(pad.undoButton().isEnabled()) << "nothing to undo";
    pad.paintView().setApplePencilMode(true);
    // The button is brought in line with the mode by this call, so the test repeats it after
    // switching the mode on.
    pad.checkUndoRedo();
    EXPECT_FALSE(pad.stopPencilButton().isHidden());
    // Fires the button's own action as a tap would. No checkUndoRedo() follows, so the action
    // itself must hide the button and switch the mode off.
    pad.stopPencilButton().sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(pad.stopPencilButton().isHidden());
    EXPECT_FALSE(pad.paintView().applePencilMode());
}

TEST_F(PaintPadTest, AnUntouchedPadHandsBackOnlyAPagePaintAndLeavesChangedAlone)
{
    const QVariantMap pagePaint { { "hand", true }, { "pdf_rect", QRectF(10, 20, 300, 200) },
        { "pdf_page", 3 } };
    struct Case
    {
        const char *what;
        bool pdfPaint;
        QVariantMap handedIn;
        QVariantMap expected;
    };
    // For a page paint the map comes back as it went in. A free drawing comes back empty, even
    // when a map with "hand" was handed in.
    const Case cases[] = {
        { "over a PDF page", true, pagePaint, pagePaint },
        { "a free drawing", false, { { "hand", true } }, {} },
        { "a new free drawing", false, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaintPadViewController pad;
        pad.setIsPdfPaint(c.pdfPaint);
        pad.setPaintNote(c.handedIn);
        pad.view();
        // Starts as false and must still be false afterwards: the pad may not report a change when
        // nothing was drawn.
        bool changed = false;
        EXPECT_EQ(pad.fetchPaintNote(&changed), c.expected);
        EXPECT_FALSE(changed);
    }
}

TEST(PaintPadCrop, TheCanvasIsCutTenRowsBelowItsLowestStroke)
{
    struct Case
    {
        const char *what;
        QRect stroke; // empty: nothing drawn
        QSize expected; // empty: no image
    };
    // Worked rows: a stroke on rows 4 to 6 keeps rows 0 to 16, which is 6 + 1 + 10 = 17. A stroke
    // ending on row 90 would need 101 rows and one ending on row 99 would need 110, so both stop
    // at the canvas height of 100.
    const Case cases[] = {
        { "a short stroke at the top", QRect(20, 4, 30, 3), QSize(200, 17) },
        { "a stroke at the very bottom", QRect(20, 96, 30, 4), QSize(200, 100) },
        { "a stroke nine rows above the bottom", QRect(20, 88, 30, 3), QSize(200, 100) },
        { "a blank canvas", QRect(), QSize() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The drawing view's picture: transparent white, strokes black.
        QImage canvas(200, 100, QImage::Format_RGBA8888);
        canvas.fill(QColor(255, 255, 255, 0));
        if (!c.stroke.isEmpty()) {
            QPainter p(&canvas);
            p.fillRect(c.stroke, Qt::black);
        }
        // Set after the painting, since a painter on an image with ratio 2 would scale the stroke
        // and put it on other pixel rows than the case states.
        canvas.setDevicePixelRatio(2);
        const QImage cropped = PaintPadCrop::cropBelowLowestStroke(canvas);
        // A null image reports a size of 0 x 0, while a default QSize is -1 x -1, so the null case
        // is mapped by hand to compare equal.
        EXPECT_EQ(cropped.isNull() ? QSize() : cropped.size(), c.expected);
        if (!cropped.isNull()) {
            EXPECT_EQ(cropped.devicePixelRatio(), 1);
            // The stroke is found at its old coordinates, so the cut takes rows from the bottom
            // and shifts nothing.
            EXPECT_EQ(cropped.pixelColor(c.stroke.center()), QColor(Qt::black));
        }
    }
}

TEST(PenSettings, AStoredTableIsReadUpToSixAndCompletedFromTheDefaults)
{
    const QString key = QStringLiteral("test_pen_table");
    const QList<QColor> defaults = PenSettings::defaultColorTable();
    const QColor grey = QColor::fromRgbF(0.5, 0.5, 0.5);
    struct Case
    {
        const char *what;
        QVariant stored;
        QList<QColor> expected;
    };
    // Each stored colour is a text of four numbers. A short list is filled from the defaults at
    // the same places, so three greys are followed by defaults 3 to 5, and a long one is cut after
    // six. One unreadable entry drops the whole list, including the grey that could be read.
    const Case cases[] = {
        { "nothing stored", QVariant(), defaults },
        { "three colours", QStringList { "0.5 0.5 0.5 1", "0.5 0.5 0.5 1", "0.5 0.5 0.5 1" },
            { grey, grey, grey, defaults[3], defaults[4], defaults[5] } },
        { "eight colours", QStringList(8, "0.5 0.5 0.5 1"), QList<QColor>(6, grey) },
        { "an unreadable colour", QStringList { "0.5 0.5 0.5 1", "red" }, defaults },
        { "not a list", QVariant(42), defaults },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        padDefaults().removeObjectForKey(key);
        // An invalid variant stands for an absent key, so nothing is written and the lookup finds
        // no entry.
        if (c.stored.isValid())
            padDefaults().setObject(c.stored, key);
        EXPECT_EQ(PenSettings::colorTable(key), c.expected);
    }
    padDefaults().removeObjectForKey(key);
}

} // namespace
