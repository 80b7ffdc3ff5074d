// Undo and redo while a drawing is open over the reader: they take back and bring back its strokes,
// drawn in its OpenGL drawing view, before any edit of the notes. Runs under Xvfb (label xvfb).
#include "study/PaneKeysFixture.h"

#include "drawing/HighlightViewController.h"
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/DrawingEditor.h"
#include "reader/HighlightMaker.h"

namespace {

// Two strokes fed to the drawing view, a sample every 20 ms.
void drawTwoStrokes(PaintGLView &paint)
{
    double t = 1;
    for (const double y : { 100.0, 200.0 }) {
        paint.ccTouchesBegan({ 50, y }, t, 0);
        for (int i = 1; i < 5; ++i)
            paint.ccTouchesMoved({ QVariantMap {
                { "pos", QPointF(50 + 40 * i, y) }, { "force", 0.0 }, { "timestamp", t += 0.02 } } });
        paint.ccTouchesEnded(
            { QVariantMap { { "pos", QPointF(250, y) }, { "force", 0.0 }, { "timestamp", t += 0.02 } } });
    }
    paint.glLayer().display();
}

// Whether the drawing view shows its first and its second stroke (its picture on screen).
std::pair<bool, bool> strokesShown(HighlightViewController &drawing)
{
    drawing.paintView().glLayer().display();
    const QImage image = drawing.paintView().glLayer().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto inked
        = [&](double y) { return image.pixelColor(QPointF(150 * scale, y * scale).toPoint()).alpha() > 128; };
    return { inked(100), inked(200) };
}

} // namespace

TEST_F(PaneKeysTest, WhileADrawingIsOpenUndoTakesBackItsStrokesFirstAndLeavesTheNotesAlone)
{
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    ASSERT_TRUE(tool()->savedb());
    ASSERT_EQ(storedNotes(), 1);
    int refreshes = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kRefreshAfterDBChange, nullptr,
        [&refreshes](const fnd::Notification &) { ++refreshes; });

    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    const auto drawing = std::make_shared<HighlightViewController>();
    drawing->view()->setFrame(QRectF(0, 0, 400, 300));
    pane->view()->addSubview(drawing->view());
    ASSERT_TRUE(drawing->paintView().glLayer().hasContext()) << "Mesa gives the drawing view a context";
    drawTwoStrokes(drawing->paintView());
    reader->drawingEditor().setEditor(drawing);

    ASSERT_TRUE(offered(QStringLiteral("z"), kCommand));
    workspace->keyDown(QStringLiteral("z"), kCommand);
    EXPECT_EQ(strokesShown(*drawing), (std::pair { true, false })) << "the last stroke is taken back";
    EXPECT_EQ(storedNotes(), 1) << "the highlight stays in the store file";
    EXPECT_TRUE(tool()->getNoteFromId(note->noteid()));
    EXPECT_EQ(refreshes, 0) << "a stroke changes no note: nothing is announced";

    ASSERT_TRUE(offered(QStringLiteral("z"), kCommand | kShift));
    workspace->keyDown(QStringLiteral("z"), kCommand | kShift);
    EXPECT_EQ(strokesShown(*drawing), (std::pair { true, true })) << "the stroke comes back";
    EXPECT_FALSE(offered(QStringLiteral("z"), kCommand | kShift))
        << "while the drawing is open only its own strokes are redone";

    // All strokes taken back: the store's edit is next, and announced.
    workspace->keyDown(QStringLiteral("z"), kCommand);
    workspace->keyDown(QStringLiteral("z"), kCommand);
    EXPECT_EQ(strokesShown(*drawing), (std::pair { false, false }));
    EXPECT_FALSE(drawing->canUndo());
    EXPECT_EQ(storedNotes(), 1);
    workspace->keyDown(QStringLiteral("z"), kCommand);
    EXPECT_EQ(storedNotes(), 0) << "then the highlight goes";
    EXPECT_EQ(refreshes, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    reader->drawingEditor().setEditor(nullptr);
}
