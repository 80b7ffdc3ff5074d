// Native widgets (a web page, a text field) among views on a real X display, grabbed from the
// screen as a user sees it: what the tree paints over a native widget stays visible. A round
// button lying on a page, a form sheet presented over it and a field inside a popover all show;
// a clear view over the page hides nothing; a click on the button goes to the tree, not the page.
// The picture is written to the test's temporary folder and checked at sample points.
// Runs under Xvfb (label xvfb).
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

const QColor kPage(255, 0, 0), kButton(0, 160, 0), kSheet(0, 0, 255), kBubble(255, 236, 170),
    kField(0, 200, 200);

// A native widget filled with one colour.
QWidget *filled(const QColor &color)
{
    auto *w = new QWidget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

bool waitUntilExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

struct Point
{
    QPoint at;
    QColor color;
    const char *why;
};

void expectPoints(const QImage &shot, const std::vector<Point> &points)
{
    for (const Point &p : points) {
        const QColor c = shot.pixelColor(p.at);
        EXPECT_TRUE(near(c, p.color))
            << p.why << " at " << p.at.x() << "," << p.at.y() << ": " << c.name().toStdString()
            << " instead of " << p.color.name().toStdString();
    }
}

void keep(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("native-stacking"));
    EXPECT_TRUE(shot.save(dir + '/' + name)) << (dir + '/' + name).toStdString();
}

} // namespace

TEST(NativeStacking, WhatThePagesNeighboursPaintOverItStaysVisibleAndTakesItsClicks)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    HostWidget host;
    host.resize(600, 400);
    host.show();
    ASSERT_TRUE(waitUntilExposed(host));
    auto root = std::make_shared<ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::white);

    // The page fills the left part; a round button and a clear touch catcher lie on it.
    auto page = std::make_shared<NativeWidgetView>(QRectF(0, 0, 400, 400));
    page->setWidget(filled(kPage));
    root->view()->addSubview(page);
    auto button = std::make_shared<View>(QRectF(20, 170, 60, 60));
    button->setBackgroundColor(kButton);
    button->layer()->setCornerRadius(30);
    root->view()->addSubview(button);
    auto catcher = std::make_shared<View>(QRectF(200, 0, 200, 400));
    root->view()->addSubview(catcher);
    const QImage plain = vltest::shootHost(host);
    keep(plain, "page-and-button.png");
    expectPoints(plain,
        {
            { { 50, 200 }, kButton, "the round button on the page" },
            { { 150, 200 }, kPage, "the page beside it" },
            { { 23, 173 }, kPage, "the page at the round button's corner" },
            { { 300, 200 }, kPage, "the page under a clear view" },
            { { 500, 200 }, Qt::white, "the tree beside the page" },
        });
    EXPECT_EQ(host.childAt(QPoint(50, 200)), nullptr) << "a click on the button goes to the tree";
    EXPECT_EQ(host.childAt(QPoint(150, 200)), page->widget()) << "a click beside it to the page";

    // A form sheet over the page, holding a field of its own.
    auto sheet = std::make_shared<ViewController>();
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    sheet->setPreferredContentSize(QSizeF(300, 200));
    sheet->view()->setBackgroundColor(kSheet);
    auto sheetField = std::make_shared<NativeWidgetView>(QRectF(20, 20, 100, 30));
    sheetField->setWidget(filled(kField));
    sheet->view()->addSubview(sheetField);
    root->presentViewController(sheet, false);
    const QImage sheeted = vltest::shootHost(host);
    keep(sheeted, "form-sheet.png");
    // The sheet is centred: 150..450 across, 100..300 down.
    expectPoints(sheeted,
        {
            { { 300, 250 }, kSheet, "the sheet over the page" },
            { { 220, 135 }, kField, "the sheet's own field" },
        });
    const QColor dimmed = sheeted.pixelColor(50, 50);
    EXPECT_TRUE(dimmed.red() < 240 && dimmed.red() > 60 && dimmed.green() < 40)
        << "the page dimmed around the sheet: " << dimmed.name().toStdString();
    EXPECT_TRUE(sheetField->widget()->isVisible());
    EXPECT_TRUE(page->widget()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the page takes no clicks under the sheet";
    EXPECT_FALSE(sheetField->widget()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the sheet's field takes its clicks";
    sheet->dismissViewController(false);

    // A popover over the page holding a field.
    ModalOverlay overlay(host.window(), QColor(Qt::transparent), {});
    auto bubble = std::make_shared<View>(QRectF(100, 60, 200, 120));
    bubble->setBackgroundColor(kBubble);
    overlay.view()->addSubview(bubble);
    auto field = std::make_shared<NativeWidgetView>(QRectF(20, 20, 160, 40));
    field->setWidget(filled(kField));
    bubble->addSubview(field);
    const QImage popped = vltest::shootHost(host);
    keep(popped, "popover-field.png");
    expectPoints(popped,
        {
            { { 200, 100 }, kField, "the field inside the popover" },
            { { 200, 160 }, kBubble, "the popover around it" },
            { { 150, 300 }, kPage, "the page outside the popover" },
            { { 50, 200 }, kButton, "the button still on the page" },
        });
    EXPECT_FALSE(field->widget()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the popover's field takes its clicks";
    overlay.close();
}
