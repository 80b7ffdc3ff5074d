// The paint pad on a real X display, used by mouse (xdotool) and grabbed from the screen: a stroke
// dragged across the canvas shows and comes back cut below it; undo takes it off the screen and
// redo brings it back; the eraser over it leaves a blank canvas (a change with no picture); a
// stroke at the very bottom comes back as tall as the canvas. Over a PDF page: the page shows under
// the drawing, strokes made before and after a pinch come back as one page paint, and a paint
// erased whole comes back as none. The pictures go to the test's temporary folder (and to
// $VL_DEMO_SHOTS when set).
// Runs under Xvfb (label xvfb).
#include "base/SelectionPiece.h"
#include "base/media/MediaImageSources.h"
#include "drawing/FakeDrawingHost.h"
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "drawing/PaintPadPdfMode.h"
#include "drawing/PaintPadViewController.h"
#include "model/CvBookNote.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/PdfBuilder.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void keepPadShot(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("paint-pad"));
    EXPECT_TRUE(shot.save(dir + '/' + name));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + '/' + name));
    }
}

// A mouse drag in the host's window along a row, from x0 to x1.
void dragAlong(ui::HostWidget &host, int y, int x0, int x1)
{
    const QString wid = QString::number(host.winId());
    QStringList drag
        = { "mousemove", "--window", wid, QString::number(x0), QString::number(y), "mousedown", "1" };
    for (int x = x0 + 20; x <= x1; x += 20)
        drag << "sleep"
             << "0.02"
             << "mousemove"
             << "--window" << wid << QString::number(x) << QString::number(y);
    drag << "mouseup"
         << "1";
    vltest::xdotool(drag);
}

void clickAt(ui::HostWidget &host, QPointF point)
{
    const QString wid = QString::number(host.winId());
    vltest::xdotool({ "mousemove", "--window", wid, QString::number(int(point.x())),
        QString::number(int(point.y())), "click", "1" });
}

QPointF centreOf(ui::View &view)
{
    return view.convertRectTo(view.bounds(), nullptr).center();
}

// Frames of the drawing view until the screen caught up.
QImage shotOf(ui::HostWidget &host, PaintPadViewController &pad)
{
    for (int i = 0; i < 3; ++i)
        pad.paintView().glLayer().display();
    return vltest::shootHost(host);
}

class PaintPadDemo : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
        for (const QString &key : { PaintPadViewController::kColorKey, PaintPadViewController::kWidthKey,
                 PaintPadViewController::kColorTableKey, PaintGLView::kApplePencilModeKey })
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
        host.resize(768, 294);
        host.show();
        ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        root = std::make_shared<ui::ViewController>();
        host.window()->setRootViewController(root);
        root->view()->setBackgroundColor(Qt::white);
    }
    std::shared_ptr<PaintPadViewController> openPad()
    {
        auto pad = std::make_shared<PaintPadViewController>();
        pad->view()->setFrame(QRectF(0, 0, 768, 294));
        root->view()->addSubview(pad->sharedView());
        pad->viewWillAppear(false);
        pad->viewDidAppear(false);
        EXPECT_TRUE(waitFor([&] { return pad->paintView().hasContext(); }))
            << "the display loop brings the context";
        return pad;
    }

    ui::HostWidget host;
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(PaintPadDemo, AStrokeDrawnUndoneRedoneAndErasedByMouse)
{
    const std::shared_ptr<PaintPadViewController> pad = openPad();
    dragAlong(host, 40, 100, 500);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }))
        << "the drag made one stroke";
    const QRect strokeBand(120, 30, 360, 20);
    const QImage drawn = shotOf(host, *pad);
    keepPadShot(drawn, "paint-pad-stroke.png");
    EXPECT_GT(vltest::darkPixels(drawn, strokeBand), 300) << "the stroke shows";
    EXPECT_GT(vltest::darkPixels(drawn, QRect(0, 250, 300, 44), 200), 100) << "the tool strip's pictures";
    EXPECT_GT(vltest::tintedPixels(drawn, QRect(326, 250, 132, 44)), 50) << "the yellow and green buttons";

    // Undo by the strip's button: the stroke leaves the screen, not only the history.
    ASSERT_TRUE(waitFor([&] { return pad->undoButton().isEnabled(); })) << "the history enables undo";
    clickAt(host, centreOf(pad->undoButton()));
    ASSERT_TRUE(waitFor([&] { return pad->canRedo(); })) << "the click undid the stroke";
    const QImage undone = shotOf(host, *pad);
    keepPadShot(undone, "paint-pad-undone.png");
    EXPECT_EQ(vltest::darkPixels(undone, strokeBand), 0) << "the undone stroke is gone from the screen";
    bool changed = false;
    EXPECT_TRUE(pad->fetchPaintNote(&changed).isEmpty()) << "nothing left to keep";

    clickAt(host, centreOf(pad->redoButton()));
    ASSERT_TRUE(waitFor([&] { return !pad->canRedo(); }));
    const QImage redone = shotOf(host, *pad);
    EXPECT_GT(vltest::darkPixels(redone, strokeBand), 300) << "redo brings it back";
    changed = false;
    const QImage kept = pad->fetchPaintNote(&changed).value("uiImage").value<QImage>();
    EXPECT_TRUE(changed);
    const double scale = pad->paintView().glLayer().scale();
    EXPECT_EQ(kept.width(), qRound(768 * scale));
    EXPECT_GT(kept.height(), qRound(40 * scale)) << "down to below the stroke";
    EXPECT_LT(kept.height(), qRound(60 * scale)) << "and no further than ten rows past it";

    // The eraser over the whole stroke: a change with no picture.
    clickAt(host, centreOf(pad->eraserButton()));
    ASSERT_TRUE(waitFor([&] { return pad->paintView().eraserMode(); }));
    EXPECT_TRUE(pad->buttonsView().isHidden()) << "the eraser has no colour";
    dragAlong(host, 40, 80, 520);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 2; }));
    const QImage erased = shotOf(host, *pad);
    keepPadShot(erased, "paint-pad-erased.png");
    EXPECT_EQ(vltest::darkPixels(erased, strokeBand), 0);
    changed = false;
    EXPECT_TRUE(pad->fetchPaintNote(&changed).isEmpty());
    EXPECT_TRUE(changed) << "erasing everything is a change";
}

TEST_F(PaintPadDemo, AStrokeAtTheVeryBottomComesBackAsTallAsTheCanvas)
{
    const std::shared_ptr<PaintPadViewController> pad = openPad();
    dragAlong(host, 248, 100, 300);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }));
    bool changed = false;
    const QImage kept = pad->fetchPaintNote(&changed).value("uiImage").value<QImage>();
    EXPECT_TRUE(changed);
    const double scale = pad->paintView().glLayer().scale();
    EXPECT_EQ(kept.size(), QSize(qRound(768 * scale), qRound(250 * scale)));
}

// ---- Over a PDF page ----------------------------------------------------------------------------

class PaintPadPdfDemo : public PaintPadDemo
{
public:
    void SetUp() override
    {
        PaintPadDemo::SetUp();
        const std::string dir = vltest::makeTempDir("paint-pad-pdf");
        const QString path = QString::fromStdString(dir + "/book.pdf");
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(path.toStdString(), vltest::PdfBuilder::simpleDocument(2)));
        MediaImageSources::setBookFile(
            [path](const QString &md5) { return md5 == "b00k" ? path : QString(); });
        reader->current = 1;
    }
    void TearDown() override { MediaImageSources::setBookFile({}); }

    // The pad over page 1 with the note's selection about the middle of the black lower-left
    // quarter, so the band shows the square's top edge on the left and white paper on the right.
    std::shared_ptr<PaintPadViewController> openPdfPad(const QVariantMap &paint)
    {
        auto note = std::make_shared<CvBookNote>();
        note->setUserData(
            { { QStringLiteral("selLst"), SelectionPiece::toList({ { 1, QRectF(40, 380, 200, 20) } }) } });
        auto pad = std::make_shared<PaintPadViewController>();
        pad->setIsPdfPaint(true);
        pad->setPaintNote(paint);
        pad->setNote(note);
        pad->setHost(reader);
        pad->view()->setFrame(QRectF(0, 0, 768, 294));
        root->view()->addSubview(pad->sharedView());
        pad->viewWillAppear(false);
        pad->viewDidAppear(false);
        EXPECT_TRUE(waitFor([&] { return pad->paintView().hasContext(); }));
        EXPECT_TRUE(waitFor([&] { return pad->pdfMode()->mode() == PaintPadPdfMode::Mode::Drawing; }));
        return pad;
    }

    std::shared_ptr<drawingtest::FakeDrawingHost> reader = std::make_shared<drawingtest::FakeDrawingHost>();
};

TEST_F(PaintPadPdfDemo, StrokesOverThePageAreMergedAcrossAPinchIntoOnePagePaint)
{
    const std::shared_ptr<PaintPadViewController> pad = openPdfPad({ { "pdf_page", 0 } });
    PaintPadPdfMode &pdf = *pad->pdfMode();
    // The page under the drawing: the black square's top edge (y 396) lies in the band.
    QImage page;
    ASSERT_TRUE(waitFor([&] {
        page = shotOf(host, *pad);
        return vltest::darkPixels(page, QRect(20, 200, 300, 40)) > 2000;
    })) << "the page's tiles draw";
    EXPECT_LT(vltest::darkPixels(page, QRect(420, 20, 300, 60)), 50) << "white paper on the right";
    keepPadShot(page, "paint-pad-pdf-page.png");

    dragAlong(host, 60, 420, 700);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }));
    const QRectF firstBand = pdf.pdfPaintRect();
    const QImage stroke = shotOf(host, *pad);
    keepPadShot(stroke, "paint-pad-pdf-stroke.png");
    EXPECT_GT(vltest::darkPixels(stroke, QRect(440, 50, 240, 20)), 300) << "the stroke over the paper";

    // Two fingers drag the page down by 100 points: the stroke goes with the page.
    const QPointF a(300, 100), b(500, 100);
    ASSERT_TRUE(pdf.pinchShouldBegin(2));
    pdf.pinchBegan(a, b);
    EXPECT_FALSE(pad->paintView().dirty()) << "the stroke went into the page paint";
    pdf.pinchChanged(a + QPointF(0, 100), b + QPointF(0, 100));
    pdf.pinchEnded();
    EXPECT_GT(pdf.pdfPaintRect().y(), firstBand.y()) << "the band moved up the page";
    dragAlong(host, 200, 420, 700);
    ASSERT_TRUE(waitFor([&] { return pad->paintView().dirty(); })) << "a stroke over the new band";
    const QImage both = shotOf(host, *pad);
    keepPadShot(both, "paint-pad-pdf-merged.png");
    EXPECT_GT(vltest::darkPixels(both, QRect(440, 150, 240, 20)), 300) << "the first stroke, moved down";
    EXPECT_GT(vltest::darkPixels(both, QRect(440, 192, 240, 16)), 300) << "the second stroke";

    bool changed = false;
    const QVariantMap result = pad->fetchPaintNote(&changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(result.value("pdf_page").toInt(), 1);
    const QRectF r = result.value("pdf_rect").toRectF();
    const double perUnit = 768 / 612.0; // the band fills the pane's width
    EXPECT_NEAR(r.x(), 420 / perUnit, 6) << "from the strokes' left end";
    EXPECT_NEAR(r.right(), 700 / perUnit, 6);
    EXPECT_NEAR(r.height(), (200 - 160) / perUnit, 6) << "the two strokes, 40 points apart after the move";
    const QImage merged = result.value("uiImage").value<QImage>();
    EXPECT_NEAR(merged.width() / r.width(), perUnit * pad->paintView().glLayer().scale(), 0.1)
        << "at the drawing view's resolution";
}

TEST_F(PaintPadPdfDemo, ErasingTheWholePaintAnswersNone)
{
    // A red bar 200 x 8 units about y 390; the band centres on it.
    QImage bar(QSize(200, 8), QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::red);
    const std::shared_ptr<PaintPadViewController> pad
        = openPdfPad({ { "uiImage", bar }, { "pdf_rect", QRectF(100, 386, 200, 8) }, { "pdf_page", 1 } });
    const double perUnit = 768 / 612.0;
    QImage shown;
    ASSERT_TRUE(waitFor([&] {
        shown = shotOf(host, *pad);
        return vltest::tintedPixels(shown, QRect(int(120 * perUnit), 115, int(160 * perUnit), 20)) > 500;
    })) << "the paint shows in the drawing view";
    keepPadShot(shown, "paint-pad-pdf-paint.png");

    clickAt(host, centreOf(pad->eraserButton()));
    ASSERT_TRUE(waitFor([&] { return pad->paintView().eraserMode(); }));
    dragAlong(host, 125, int(80 * perUnit), int(320 * perUnit));
    ASSERT_TRUE(waitFor([&] { return pad->paintView().drawActionList().size() == 1; }));
    bool changed = false;
    EXPECT_TRUE(pad->fetchPaintNote(&changed).isEmpty()) << "nothing left of the paint";
    EXPECT_TRUE(changed);
}

} // namespace
