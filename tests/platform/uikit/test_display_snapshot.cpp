// A subtree rendered to a picture equals what the screen shows of it, pixel for pixel (within two
// levels where a field's rounded corner is blended), its native text field included (as a grab of
// the field), on a real X display.
// Runs under Xvfb (label xvfb).
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Runs the event loop in slices of at most 50 ms until the window is exposed, for 5 seconds at
// most. windowHandle() is null until the native window exists, so it is tested before use. The
// state is read again at the end, so running out of time returns false instead of hanging.
bool waitSnapshotHostExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

} // namespace

TEST(Snapshot, ASubtreePictureEqualsTheScreenNativeFieldIncluded)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    HostWidget host;
    host.resize(500, 300);
    host.show();
    ASSERT_TRUE(waitSnapshotHostExposed(host));
    auto root = std::make_shared<ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::white);

    auto panel = std::make_shared<View>(QRectF(40, 30, 400, 220));
    panel->setBackgroundColor(QColor(250, 240, 200));
    root->view()->addSubview(panel);
    auto title = std::make_shared<Label>(QRectF(20, 20, 360, 30));
    title->setText(QStringLiteral("Snapshot of a panel"));
    panel->addSubview(title);
    auto swatch = std::make_shared<View>(QRectF(20, 150, 80, 50));
    swatch->setBackgroundColor(QColor(30, 120, 200));
    swatch->layer()->setCornerRadius(8);
    panel->addSubview(swatch);
    auto field = std::make_shared<NativeWidgetView>(QRectF(20, 80, 300, 34));
    auto *edit = new QLineEdit;
    edit->setText(QStringLiteral("typed in a native field"));
    field->setWidget(edit);
    panel->addSubview(field);

    // The rectangle cut out is the panel's frame in the host, so pixel (x, y) means the same point
    // of the panel in both images. Both go to RGB32 so that alpha plays no part in the comparison.
    const QImage screen
        = vltest::shootHost(host).copy(40, 30, 400, 220).convertToFormat(QImage::Format_RGB32);
    const QImage picture = ViewRenderer().renderToImage(*panel).convertToFormat(QImage::Format_RGB32);
    // Stops the test here on a mismatch, as the loop reads the picture at the screen image's
    // coordinates.
    ASSERT_EQ(picture.size(), screen.size());
    int differing = 0;
    QPoint first(-1, -1);
    // A channel that is off by 2 passes and one off by 3 counts. The first mismatch in row order
    // is kept for the message.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (const QRgb a = screen.pixel(x, y), b = picture.pixel(x, y); std::abs(qRed(a) - qRed(b)) > 2
                || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2) {
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
    EXPECT_EQ(differing, 0) << "first difference at " << first.x() << "," << first.y();
    // Two pictures that both lack the text would be equal too, so the text is looked for on its
    // own. The scanned area, x 25 to 299 and y 85 to 109, lies inside the field's frame (20, 80,
    // 300, 34), clear of its outer edge.
    int darkest = 255;
    for (int y = 85; y < 110; ++y)
        for (int x = 25; x < 300; ++x)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    EXPECT_LT(darkest, 128) << "the field's text is in the picture";
}
