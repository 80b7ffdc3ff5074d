// The square colour picker: seeds read back, the square moves only saturation and brightness,
// the bar only hue, every move is reported and Done once; checked on what the picker draws.
#include "base/views/ColorSquarePickerController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Keeps the reported colours in order, with moves and final choices in separate lists, so a test
// can check both how many reports came and what they held. Cancelling is not recorded.
struct PickerDelegate : NEOColorPickerViewControllerDelegate
{
    std::vector<QColor> changed;
    std::vector<QColor> selected;
    void colorPickerViewControllerDidChangeColor(NEOColorPickerBaseViewController *, const QColor &c) override
    {
        changed.push_back(c);
    }
    void colorPickerViewControllerDidSelectColor(NEOColorPickerBaseViewController *, const QColor &c) override
    {
        selected.push_back(c);
    }
    void colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *) override { }
};

// Compares red, green and blue separately, each within the given number of levels out of 255;
// alpha is ignored. Converting through hue, saturation and brightness rounds, so exact equality
// would be too strict.
bool pickerColourNear(const QColor &a, const QColor &b, int levels)
{
    return std::abs(a.red() - b.red()) <= levels && std::abs(a.green() - b.green()) <= levels
        && std::abs(a.blue() - b.blue()) <= levels;
}

class SquarePicker : public testing::Test
{
public:
    // Assigning the new picker destroys the previous one, so a caller that shows several has to
    // take the old view out of the window first. The view must be in the window for drag() to
    // reach it.
    void show(const QColor &seed)
    {
        picker = std::make_unique<ColorSquarePickerController>(seed);
        picker->setDelegate(&delegate);
        window->addSubview(picker->view()->shared_from_this());
    }
    // Touches down at the first point, moves through the others and lifts at the last one. A list
    // of one point is therefore a tap. With three points and time at 10, the touch begins at 10.1,
    // moves at 10.12 and 10.14, and ends at 10.16.
    void drag(const QList<QPointF> &points)
    {
        const int id = window->beginTouch(points.first(), time += 0.1);
        for (qsizetype i = 1; i < points.size(); ++i)
            window->moveTouch(id, points[i], time += 0.02);
        window->endTouch(id, points.last(), time += 0.02);
    }
    QImage shot() { return ui::ViewRenderer().renderToImage(*picker->view()); }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 320, 480));
    std::unique_ptr<ColorSquarePickerController> picker;
    PickerDelegate delegate;
    // Carries on across drags within a test, so a later touch is always stamped after an earlier
    // one.
    double time = 10;
};

} // namespace

TEST_F(SquarePicker, ASeedReadsBackAndShowsInTheSwatch)
{
    const QColor seeds[] = { QColor(200, 40, 90), QColor(17, 130, 255), QColor(128, 128, 128),
        QColor(3, 2, 1), QColor(Qt::white) };
    for (const QColor &seed : seeds) {
        SCOPED_TRACE(seed.name().toStdString());
        show(seed);
        EXPECT_TRUE(pickerColourNear(picker->selectedColor(), seed, 1));
        EXPECT_EQ(picker->preferredContentSize(), QSizeF(320, 480));
        EXPECT_TRUE(pickerColourNear(shot().pixelColor(40, 398), seed, 1)) << "the swatch shows it";
        picker->view()->removeFromSuperview();
    }
    EXPECT_TRUE(delegate.changed.empty()) << "seeding is no change of the user's";
}

TEST_F(SquarePicker, TheSquareMovesSaturationAndBrightnessTheBarTheHue)
{
    const QColor seed(200, 40, 90);
    show(seed);
    const QRectF square = picker->squareFrame();
    const qreal seedHue = picker->hue();

    // The expected values imply a side of 280 points. Saturation grows to the right and brightness
    // upwards: (70, 210) gives 70/280 = 0.25 and 1 - 210/280 = 0.25, while (210, 70) gives 0.75
    // for both.
    drag({ square.center(), square.topLeft() + QPointF(70, 210), square.topLeft() + QPointF(210, 70) });
    EXPECT_NEAR(picker->hue(), seedHue, 1e-9) << "the square leaves the hue";
    EXPECT_NEAR(picker->saturation(), 0.75, 1e-9);
    EXPECT_NEAR(picker->brightness(), 0.75, 1e-9);
    // Lifting the finger at the last point must add no fourth report.
    ASSERT_EQ(delegate.changed.size(), 3u) << "every move is reported: the touch down and two moves";
    EXPECT_TRUE(pickerColourNear(delegate.changed[1], QColor::fromHsvF(float(seedHue), 0.25f, 0.25f), 1));
    EXPECT_EQ(delegate.changed.back(), picker->selectedColor());

    const QRectF bar = picker->hueBarFrame();
    // A single tap a third of the way along the bar, which is hue 1/3.
    drag({ QPointF(bar.left() + bar.width() / 3, bar.center().y()) });
    EXPECT_NEAR(picker->hue(), 1.0 / 3, 1e-9) << "green";
    EXPECT_NEAR(picker->saturation(), 0.75, 1e-9) << "the bar leaves saturation and brightness";
    EXPECT_NEAR(picker->brightness(), 0.75, 1e-9);
    EXPECT_TRUE(pickerColourNear(picker->selectedColor(), QColor::fromHsvF(1.f / 3, 0.75f, 0.75f), 1));

    const QImage image = shot();
    EXPECT_TRUE(
        pickerColourNear(image.pixelColor(square.right() - 2, square.top() + 2), QColor(0, 255, 0), 6))
        << "the square's top right corner is the bar's hue at full strength";
    EXPECT_TRUE(pickerColourNear(image.pixelColor(square.left() + 2, square.top() + 2), Qt::white, 6));
    EXPECT_TRUE(pickerColourNear(image.pixelColor(square.center().x(), square.bottom() - 1), Qt::black, 6));
    // Three points in, the hue has already moved away from pure red, hence the wide tolerance of
    // 24 levels.
    const QColor barStart = image.pixelColor(bar.left() + 3, bar.center().y());
    EXPECT_TRUE(pickerColourNear(barStart, Qt::red, 24))
        << "the bar starts at red: " << barStart.name().toStdString();
    EXPECT_TRUE(pickerColourNear(image.pixelColor(40, 398), picker->selectedColor(), 1));

    // Dragging on the square and the bar must not count as choosing; that takes the tap on Done
    // below.
    EXPECT_TRUE(delegate.selected.empty());
    drag({ picker->doneButton()->frame().center() });
    ASSERT_EQ(delegate.selected.size(), 1u) << "Done reports the choice once";
    EXPECT_EQ(delegate.selected.front(), picker->selectedColor());
}
