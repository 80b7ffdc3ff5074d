// Control styles reach the painted pixels: each control painted with its default style shows the
// default's colour at a probe point, and painted with a changed style shows the changed colour.
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QFont>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// What one row paints: the probe colour it expects and the image to look at. `restyled` asks the
// row to install a changed style before painting.
struct Painted
{
    // Read from the same style object the control was given, or from its untouched default, so no
    // default colour is written down in the tests.
    QColor expected;
    QImage image;
};

// Each channel is compared on its own: an expected 0x20 (32) accepts 29 to 35. Alpha counts too,
// so a transparent pixel cannot pass for an opaque colour.
bool near(const QColor &a, const QColor &b)
{
    const int tolerance = 3; // antialiasing and premultiplied rounding
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Holds a touch on the first row while the menu is painted. The image must be taken between
// beginTouch and cancelTouch, since the highlight belongs to the row being pressed.
Painted paintMenuHighlight(bool restyled)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> { { "Copy", {} }, { "Paste", {} } });
    PopupMenuStyle style = menu->style();
    // The style is a local copy, so a change has no effect until setStyle hands it back; the other
    // helpers follow the same pattern.
    if (restyled) {
        style.highlight = QColor(0x20, 0xc0, 0x40);
        menu->setStyle(style);
    }
    EXPECT_TRUE(menu->showAtPoint({ 100, 100 }, window.get()));
    // The point is chosen in the menu's own coordinates and converted, because the touch is
    // delivered to the window. It lies half a row below the 4-point top margin, the same height as
    // the probe.
    const int id
        = window->beginTouch(menu->convertPointTo({ 40, 4 + PopupMenu::kRowHeight / 2 }, nullptr), 1);
    Painted out { style.highlight, ViewRenderer().renderToImage(*menu) };
    window->cancelTouch(id, 1.05);
    menu->closeWithItemIndex(-1);
    return out;
}

// A determinate display at full progress, centred in a 200-point host.
Painted paintHud(bool restyled, QColor ProgressHudStyle::*field, const QColor &changed)
{
    auto host = std::make_shared<View>(QRectF(0, 0, 200, 200));
    auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
    hud->setMode(ProgressHud::Mode::Determinate);
    hud->setProgress(1);
    ProgressHudStyle style = hud->style();
    if (restyled) {
        // The member pointer picks the one colour to change, so the box and ring cases share this
        // helper and the remaining colours keep their defaults.
        style.*field = changed;
        hud->setStyle(style);
    }
    hud->layoutIfNeeded();
    return { style.*field, ViewRenderer().renderToImage(*hud) };
}

// The selected state and the style are both in place before layout and painting. The probe at (5,
// 5) stays near the corner, away from the cell's text.
Painted paintSelectedCell(bool restyled)
{
    auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, QStringLiteral("c"));
    TableViewCellStyle style = cell->cellStyle();
    if (restyled) {
        style.selectedBackground = QColor(0xe0, 0xc0, 0x30);
        cell->setCellStyle(style);
    }
    cell->setSelected(true);
    cell->layoutIfNeeded();
    return { style.selectedBackground, ViewRenderer().renderToImage(*cell) };
}

Painted paintAlertBox(bool restyled)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto alert
        = AlertController::alertControllerWithTitle(QStringLiteral("Title"), QStringLiteral("Message"));
    AlertStyle style = alert->style();
    if (restyled) {
        style.background = QColor(0x30, 0x90, 0x90);
        alert->setStyle(style);
    }
    EXPECT_TRUE(alert->showInWindow(window.get()));
    // Only the box is rendered, not the window around it, so the probe (20, 5) counts from the
    // box's own top-left corner.
    Painted out { style.background, ViewRenderer().renderToImage(*alert->alertView()) };
    // No button was added, so -1 stands for closing without a choice. It comes after the
    // rendering, which needs the alert on show.
    alert->dismissWithButtonIndex(-1);
    return out;
}

// A full block glyph fills the label's centre with the text colour.
Painted paintDisabledLabel(bool restyled)
{
    auto label = std::make_shared<Label>(QRectF(0, 0, 80, 80));
    label->setFont(ui::Font::systemFont(48));
    label->setTextAlignment(TextAlignment::Center);
    label->setText(QString(QChar(0x2588)));
    label->setEnabled(false);
    LabelStyle style = label->style();
    if (restyled) {
        style.disabledText = QColor(0x40, 0xa0, 0x60);
        label->setStyle(style);
    }
    return { style.disabledText, ViewRenderer().renderToImage(*label) };
}

// Uses a full block glyph as the title, so the middle of the button is solid title colour instead
// of thin strokes that antialiasing would blend.
Painted paintDisabledButtonTitle(bool restyled)
{
    auto button = std::make_shared<Button>(Button::ButtonType::System, QRectF(0, 0, 80, 80));
    // Only a title for the normal state is set, and no title colour, which leaves the disabled
    // colour to the style.
    button->setTitle(QString(QChar(0x2588)), ControlStateNormal);
    button->setEnabled(false);
    ButtonStyle style = button->style();
    if (restyled) {
        style.disabledTitle = QColor(0xa0, 0x50, 0x20);
        button->setStyle(style);
    }
    button->layoutIfNeeded();
    return { style.disabledTitle, ViewRenderer().renderToImage(*button) };
}

// Two segments share 160 points, so the first spans 0 to 80 and its block glyph is centred near
// (40, 14), where the probe looks.
Painted paintSelectedSegmentTitle(bool restyled)
{
    auto control = std::make_shared<SegmentedControl>(
        QStringList { QString(QChar(0x2588)), QStringLiteral("b") }, QRectF(0, 0, 160, 29));
    control->setSelectedSegmentIndex(0);
    SegmentedControlStyle style = control->style();
    if (restyled) {
        style.selectedTitle = QColor(0x60, 0x20, 0x90);
        control->setStyle(style);
    }
    return { style.selectedTitle, ViewRenderer().renderToImage(*control) };
}

// The bubble hangs below an anchor at the window's top left; the probe sits inside its body.
Painted paintPopoverBubble(bool restyled)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto popover = std::make_shared<Popover>(std::make_shared<View>(QRectF(0, 0, 200, 100)));
    PopoverStyle style = popover->style();
    if (restyled) {
        style.bubble = QColor(0x50, 0x70, 0xb0);
        popover->setStyle(style);
    }
    EXPECT_TRUE(
        popover->presentFromRect(QRectF(300, 100, 20, 20), window.get(), PopoverArrowDirectionUp, false));
    // Both frames share one coordinate system; subtracting the popover's top-left turns the body's
    // centre into a position within the popover's own image. The placement is read after
    // presenting, since it depends on the anchor and the window.
    const QPointF inside = popover->placement().contentFrame.center() - popover->placement().frame.topLeft();
    QImage image = ViewRenderer().renderToImage(*popover);
    popover->dismissPopoverAnimated(false);
    // The content view is transparent, so the body's middle shows the bubble; the cut-out square
    // centres it under the row's probe.
    const QPoint at = inside.toPoint();
    return { style.bubble, image.copy(at.x() - 50, at.y() - 50, 100, 100) };
}

} // namespace

TEST(ControlStyles, ChangedStyleReachesPixels)
{
    struct Case
    {
        const char *why;
        // Called twice per case, and each call builds its controls afresh, so the changed pass
        // does not start from the default pass's objects.
        std::function<Painted(bool restyled)> paint;
        // A pixel position in the returned image, which for most cases is the control's own
        // coordinates and for the popover is the cut-out square.
        QPoint probe;
    };
    const Case cases[] = {
        { "the menu's highlight comes from its style, whose default is the palette tint", paintMenuHighlight,
            QPoint(6, 4 + int(PopupMenu::kRowHeight / 2)) },
        { "the progress box colour comes from its style",
            [](bool r) { return paintHud(r, &ProgressHudStyle::box, QColor(0xc0, 0x20, 0x20)); },
            QPoint(100, 100 + int(ProgressHud::kIndicatorSize / 2) + 8) },
        { "the progress ring fills with the style's foreground",
            [](bool r) { return paintHud(r, &ProgressHudStyle::foreground, QColor(0x20, 0x40, 0xe0)); },
            QPoint(100, 100) },
        { "the selected cell's fill comes from its style", paintSelectedCell, QPoint(5, 5) },
        { "the alert box colour comes from its style", paintAlertBox, QPoint(20, 5) },
        { "a disabled label paints (its re-coloured layout once lost its lines) in its style's colour",
            paintDisabledLabel, QPoint(40, 40) },
        { "a disabled button's title colour comes from its style", paintDisabledButtonTitle, QPoint(40, 40) },
        { "a selected segment's title colour comes from its style", paintSelectedSegmentTitle,
            QPoint(40, 14) },
        { "the popover's bubble colour comes from its style", paintPopoverBubble, QPoint(50, 50) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The default pass alone would also succeed for a control that paints a hard-coded colour
        // equal to its default. The changed pass catches that, because such a control would keep
        // painting the old colour.
        for (const bool restyled : { false, true }) {
            SCOPED_TRACE(restyled ? "changed style" : "default style");
            const Painted p = c.paint(restyled);
            // Stops the test if the control came out smaller than the probe expects, since
            // pixelColor outside an image yields an invalid colour.
            ASSERT_TRUE(p.image.rect().contains(c.probe));
            const QColor got = p.image.pixelColor(c.probe);
            EXPECT_TRUE(near(got, p.expected))
                << "painted " << qPrintable(got.name(QColor::HexArgb)) << ", style says "
                << qPrintable(p.expected.name(QColor::HexArgb));
        }
    }
}

TEST(ControlStyles, MenuDefaultFollowsPaletteTint)
{
    const QColor saved = Palette::current().tint;
    // The tint has to change before the helper runs, because the helper builds the menu and reads
    // its default style straight away.
    Palette::current().tint = QColor(0x90, 0x30, 0xa0);
    const Painted p = paintMenuHighlight(false);
    // The palette is shared with other tests, so it is restored before the checks. The helper uses
    // only non-fatal expectations, so a failure inside it still reaches this line.
    Palette::current().tint = saved;
    // An exact match is possible here because this colour comes from the style and was never
    // painted; the pixel below needs the tolerance.
    EXPECT_EQ(p.expected, QColor(0x90, 0x30, 0xa0));
    EXPECT_TRUE(near(p.image.pixelColor(6, 4 + int(PopupMenu::kRowHeight / 2)), p.expected));
}
