// Backing images of drawRect: only views that draw get one, huge views draw straight into the
// window's painter, and the images of many rows stay under the byte budget while scrolling.
#include "platform/uikit/BackingImageBudget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Renders windows offscreen and checks both the resulting pixels and the bytes that drawing views
// add to the process-wide BackingImageBudget. Two View subclasses supply the content: one fills
// whatever rectangle it is handed, the other paints a fixed square only while its flag is set. The
// tests follow an image through its life: redrawn after its content vanished, created or withheld
// according to the view's size, and held under a limit as a long list scrolls. Because the budget
// is shared, byte checks compare against an earlier reading or the budget's own limit, not against
// zero.
class Filled : public View
{
public:
    using View::View;
    void drawRect(QPainter &p, const QRectF &rect) override { p.fillRect(rect, Qt::darkGreen); }
};

// Draws a dark square while `ink` is set, nothing otherwise (a drawing whose stroke was undone).
class Inked : public View
{
public:
    using View::View;
    // A plain field, so writing to it does not mark the view; the test has to invalidate the view
    // itself.
    bool ink = true;
    void drawRect(QPainter &p, const QRectF &) override
    {
        if (ink)
            p.fillRect(QRectF(10, 10, 40, 40), Qt::black);
    }
};

} // namespace

TEST(BackingImage, WhatWasDrawnGoesWhenTheViewDrawsNothingThere)
{
    struct Case
    {
        const char *why;
        // The way this case asks for a redraw. The partial rectangle, 0 to 60 on both axes, still
        // covers the whole inked square, which spans 10 to 50.
        std::function<void(View &)> invalidate;
    };
    const Case cases[] = {
        { "the whole view marked", [](View &v) { v.setNeedsDisplay(); } },
        { "a part marked", [](View &v) { v.setNeedsDisplayInRect(QRectF(0, 0, 60, 60)); } },
        { "a rectangle as large as the view marked", [](View &v) { v.setNeedsDisplayInRect(v.bounds()); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 200, 200));
        window->setBackgroundColor(Qt::white);
        auto view = std::make_shared<Inked>(QRectF(20, 20, 100, 100));
        // With no fill of its own, the view lets the window's white through once the square is
        // gone.
        view->setBackgroundColor(Qt::transparent);
        window->addSubview(view);
        ViewRenderer renderer;
        // Window point (50, 50) is (30, 30) inside the view at (20, 20), well within the inked
        // square.
        EXPECT_EQ(renderer.renderToImage(*window).pixelColor(50, 50), QColor(Qt::black)) << "drawn";
        view->ink = false;
        c.invalidate(*view);
        EXPECT_EQ(renderer.renderToImage(*window).pixelColor(50, 50), QColor(Qt::white)) << "gone";
    }
}

TEST(BackingImage, OnlyViewsThatDrawKeepAnImageAndHugeOnesDrawDirectly)
{
    struct Case
    {
        const char *why;
        bool draws;
        QSizeF size;
        qint64 imageBytes; // what the view may add to the budget's bytes
    };
    const Case cases[] = {
        { "a plain view only paints its layer look", false, { 200, 100 }, 0 },
        { "a plain view of 1e6 x 1e6 gets no image either (QPainter would fail on one)", false, { 1e6, 1e6 },
            0 },
        { "a drawing view gets an image of its bounds", true, { 200, 100 }, 200 * 100 * 4 },
        { "a drawing view of 1e6 x 1e6 draws straight into the window, clipped", true, { 1e6, 1e6 }, 0 },
        { "a 800 x 60,000 column is past the image size limit", true, { 800, 60000 }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 300, 300));
        ViewPtr v = c.draws ? ViewPtr(std::make_shared<Filled>(QRectF(QPointF(50, 50), c.size)))
                            : std::make_shared<View>(QRectF(QPointF(50, 50), c.size));
        // Only one source of dark green exists per case: the background for a plain view, drawRect
        // for a drawing one. The pixel check below therefore shows that the right path reached the
        // window.
        v->setBackgroundColor(c.draws ? QColor(Qt::transparent) : QColor(Qt::darkGreen));
        window->addSubview(v);
        const qint64 before = BackingImageBudget::shared().bytes();
        const QImage img = ViewRenderer().renderToImage(*window);
        EXPECT_EQ(BackingImageBudget::shared().bytes() - before, c.imageBytes);
        // A null QImage reports zero bytes, so the same comparison covers views that keep no
        // image.
        EXPECT_EQ(v->backingImage().sizeInBytes(), c.imageBytes);
        EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::darkGreen)) << "the view still shows";
        EXPECT_EQ(v->overridesDrawRect(), c.draws);
    }
}

TEST(BackingImage, RowImagesStayUnderTheBudgetWhileScrollingToTheEnd)
{
    const qreal scales[] = { 1, 2 };
    for (const qreal scale : scales) {
        SCOPED_TRACE(scale);
        auto window = std::make_shared<Window>(QRectF(0, 0, 1200, 900));
        window->setScreenScale(scale);
        auto scroll = std::make_shared<ScrollView>(window->bounds());
        window->addSubview(scroll);
        constexpr int kRows = 2000;
        constexpr qreal kRowHeight = 44;
        // All 2000 labels stay subviews for the whole scroll, so no image is released here by
        // removing its row. At scale 1 a row needs 1200 * 44 * 4 = 211,200 bytes.
        for (int i = 0; i < kRows; ++i) {
            auto row = std::make_shared<Label>(QRectF(0, i * kRowHeight, 1200, kRowHeight));
            row->setText(QString("Row %1: a line of text as a list would show it").arg(i));
            scroll->addSubview(row);
        }
        scroll->setContentSize(QSizeF(1200, kRows * kRowHeight));
        BackingImageBudget &budget = BackingImageBudget::shared();
        ViewRenderer renderer(scale);
        QImage screen(QSize(1200, 900) * scale, QImage::Format_ARGB32_Premultiplied);
        // The ratio lets the painter work in points, so the same 1200 x 900 region fits the 2400 x
        // 1800 pixels of scale 2.
        screen.setDevicePixelRatio(scale);
        qint64 peak = 0;
        // Each step of 400 leaves 500 points of the 900-point window overlapping the previous
        // stop, mixing rows already drawn with new ones.
        for (qreal y = 0; y <= kRows * kRowHeight - 900; y += 400) {
            scroll->setContentOffset(QPointF(0, y));
            QPainter p(&screen);
            renderer.render(*window, p, QRegion(0, 0, 1200, 900));
            peak = std::max(peak, budget.bytes());
            ASSERT_LE(budget.bytes(), budget.budget()) << "at offset " << y;
        }
        EXPECT_LE(peak, budget.budget());
        // The whole list would need this much: the budget is what keeps it out.
        EXPECT_GT(qint64(kRows) * 1200 * 44 * 4 * scale * scale, 10 * budget.budget());
    }
}
