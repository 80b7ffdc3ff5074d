// A native widget cannot turn, scale or fade: while its view does, the host hides the widget and
// the tree paints the widget's picture in its place; plain moves keep the widget itself.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/Window.h"

#include <QLabel>
#include <QMatrix4x4>
#include <QTransform>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

TEST(NativeStandIn, TransformedOrFadedWidgetsShowAsTheirPicture)
{
    HostWidget host;
    host.setBackgroundColor(Qt::white);
    host.resize(300, 300);
    auto parent = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto field = std::make_shared<NativeWidgetView>(QRectF(100, 100, 100, 40));
    auto *label = new QLabel;
    // A solid blue fill makes the widget's picture easy to tell from the white host.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 200));
    label->setPalette(pal);
    field->setWidget(label);
    host.window()->addSubview(parent);
    parent->addSubview(field);
    struct Case
    {
        const char *why;
        std::function<void()> change;
        bool standIn;
    };
    // Changes add up: the new centre from the second case stays for the rest, while the scale
    // takes the place of the rotation.
    const Case cases[] = {
        { "plain: the widget itself", [] {}, false },
        { "moved: still the widget",
            [&] {
                field->setCenter({ 160, 130 });
            },
            false },
        { "rotated: its picture", [&] { field->setTransform(QTransform().rotate(10)); }, true },
        { "scaled: its picture", [&] { field->setTransform(QTransform::fromScale(1.5, 1.5)); }, true },
        { "turned in depth: its picture",
            [&] {
                QMatrix4x4 turn;
                turn(3, 2) = -1.0f / 500;
                turn.rotate(35, 0, 1, 0);
                field->layer()->setTransform3D(turn);
            },
            true },
        { "a fading ancestor: its picture",
            [&] {
                // Must undo the depth turn of the case before as well. Otherwise the fade would
                // not be tested alone, and the last case, which only restores the parent's alpha,
                // could not get the widget back.
                field->setTransform(QTransform());
                parent->setAlpha(0.5);
            },
            true },
        { "back to normal: the widget again", [&] { parent->setAlpha(1); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.change();
        // The checks below read what this call settles, so it has to follow the change.
        host.syncNow();
        EXPECT_EQ(field->showsStandIn(), c.standIn);
        EXPECT_EQ(label->isHidden(), c.standIn);
        const QImage tree = host.grabTree();
        // Converted out of the field each time, so the sampled point follows the view when it
        // moves.
        const QPoint middle = field->convertPointTo(field->bounds().center(), nullptr).toPoint();
        const QColor seen = tree.pixelColor(middle);
        // Blue 200 over white at half alpha gives a blue of about 227 and a red of about 127, a
        // gap of 100, so a margin of 40 holds even for the faded case. Bare white has no gap.
        if (c.standIn)
            EXPECT_GT(seen.blue(), seen.red() + 40) << "the widget's blue drawn by the tree";
        else
            EXPECT_EQ(seen, QColor(Qt::white)) << "the tree leaves the widget's place to the widget";
    }
}
