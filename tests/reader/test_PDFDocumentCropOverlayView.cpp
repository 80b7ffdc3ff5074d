// The crop overlay: the window as fractions of the bounds, kept across resizes, the drag rules of
// the eight knobs (two-knob minimum, bounds last) and one KnobUpdate per move.
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/PDFDocumentCropOverlayKnob.h"
#include "reader/PDFDocumentCropOverlayView.h"

#include <gtest/gtest.h>

namespace {

void expectNear(const QRectF &got, const QRectF &want, double eps = 1e-9)
{
    EXPECT_NEAR(got.x(), want.x(), eps);
    EXPECT_NEAR(got.y(), want.y(), eps);
    EXPECT_NEAR(got.width(), want.width(), eps);
    EXPECT_NEAR(got.height(), want.height(), eps);
}

// Counts KnobUpdate posts of one overlay while alive.
struct KnobUpdates
{
    explicit KnobUpdates(const void *sender)
    {
        fnd::NotificationCenter::defaultCenter().addObserver(this, PDFDocumentCropOverlayView::kKnobUpdate,
            sender, [this](const fnd::Notification &) { ++count; });
    }
    ~KnobUpdates() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

} // namespace

TEST(PDFDocumentCropOverlayView, CropRectIsFractionsOfTheBounds)
{
    auto overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(10, 20, 400, 600));
    const struct
    {
        const char *why;
        QRectF set, knobRect, read;
    } cases[] = {
        { "all zero selects the whole overlay", {}, { 0, 0, 400, 600 }, { 0, 0, 1, 1 } },
        { "a centred half", { 0.25, 0.25, 0.5, 0.5 }, { 100, 150, 200, 300 }, { 0.25, 0.25, 0.5, 0.5 } },
        { "values beyond the bounds are taken as given", { -0.5, 0, 2, 1 }, { -200, 0, 800, 600 },
            { -0.5, 0, 2, 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        overlay->setCropRect(c.set);
        expectNear(overlay->knobRect(), c.knobRect);
        expectNear(overlay->cropRect(), c.read);
    }
}

TEST(PDFDocumentCropOverlayView, ResizeKeepsTheFractionsAndTheKnobsFollow)
{
    auto overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(0, 0, 400, 600));
    overlay->setCropRect({ 0.1, 0.2, 0.3, 0.4 });
    overlay->setFrame(QRectF(0, 0, 800, 1200));
    expectNear(overlay->cropRect(), { 0.1, 0.2, 0.3, 0.4 });
    overlay->layoutIfNeeded();
    EXPECT_EQ(overlay->leftTopKnob()->center(), QPointF(80, 240));
    EXPECT_EQ(overlay->rightBottomKnob()->center(), QPointF(320, 720));
    EXPECT_EQ(overlay->topKnob()->center(), QPointF(200, 240));
    EXPECT_EQ(overlay->rightKnob()->center(), QPointF(320, 480));

    // From no size at all there are no fractions to keep: the window takes the whole overlay.
    auto unsized = std::make_shared<PDFDocumentCropOverlayView>();
    unsized->setFrame(QRectF(0, 0, 300, 300));
    expectNear(unsized->cropRect(), { 0, 0, 1, 1 });
}

TEST(PDFDocumentCropOverlayView, DragRulesOfTheKnobs)
{
    using Knob = PDFDocumentCropOverlayKnob *(PDFDocumentCropOverlayView::*)() const;
    const struct
    {
        const char *why;
        Knob knob;
        QPointF to;
        QRectF window; // knob rectangle after the move, from (100, 100, 200, 300) in 400 x 600
    } cases[] = {
        { "left knob past the right edge stops two knobs (56 pt) short of it",
            &PDFDocumentCropOverlayView::leftKnob, { 390, 250 }, { 244, 100, 56, 300 } },
        { "left knob past the overlay's edge stops at the edge", &PDFDocumentCropOverlayView::leftKnob,
            { -50, 250 }, { 0, 100, 300, 300 } },
        { "an edge knob moves one edge only", &PDFDocumentCropOverlayView::bottomKnob, { 10, 450 },
            { 100, 100, 200, 350 } },
        { "a corner knob moves two edges", &PDFDocumentCropOverlayView::rightTopKnob, { 350, 50 },
            { 100, 50, 250, 350 } },
        { "top knob past the bottom keeps 56 pt", &PDFDocumentCropOverlayView::topKnob, { 0, 590 },
            { 100, 344, 200, 56 } },
        { "right bottom corner past both far edges stops at the bounds",
            &PDFDocumentCropOverlayView::rightBottomKnob, { 900, 900 }, { 100, 100, 300, 500 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(0, 0, 400, 600));
        overlay->setCropRect({ 0.25, 100.0 / 600, 0.5, 0.5 });
        overlay->layoutIfNeeded();
        KnobUpdates updates(overlay.get());
        overlay->knobMoveTo((overlay.get()->*c.knob)(), c.to);
        expectNear(overlay->knobRect(), c.window);
        EXPECT_EQ(updates.count, 1) << "one KnobUpdate per move";
    }
}

TEST(PDFDocumentCropOverlayView, BoundsWinOverTheMinimumInATinyOverlay)
{
    auto overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(0, 0, 40, 40));
    overlay->layoutIfNeeded();
    overlay->knobMoveTo(overlay->leftKnob(), { 30, 20 });
    // 56 pt from the right knob would be left of the bounds: the bounds hold it at 0.
    expectNear(overlay->knobRect(), { 0, 0, 40, 40 });
}

TEST(PDFDocumentCropOverlayView, ADragThroughTheWindowMovesTheKnobByTheFingersMotion)
{
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 700));
    auto overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(50, 50, 400, 600));
    window->addSubview(overlay);
    overlay->setCropRect({ 0.25, 0.25, 0.5, 0.5 });
    window->layoutTree();
    KnobUpdates updates(overlay.get());

    // The left knob's centre is at (100, 300) in the overlay, (150, 350) in the window; grabbed
    // 5 pt off its centre, the knob still moves by the finger's motion, not to the finger.
    const int id = window->beginTouch({ 155, 355 }, 0);
    window->moveTouch(id, { 175, 355 }, 0.1);
    window->layoutTree();
    window->moveTouch(id, { 185, 400 }, 0.2);
    window->endTouch(id, { 185, 400 }, 0.3);
    expectNear(overlay->knobRect(), { 130, 150, 170, 300 });
    EXPECT_EQ(updates.count, 2);
}
