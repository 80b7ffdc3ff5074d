#pragma once
// The drawing surface of the system: an OGLView with one stroke engine (LineDrawer) drawn on an
// OpenGL surface (PaintGLLayer) that fills it. Turns touches into engine calls (a pen's force,
// its coalesced samples; mouse and finger with force 0), keeps a display loop running while the
// user draws and 3 s after, and offers its controllers the engine's tools, image, undo, redo and
// replay, each run with the surface's context current and the previous one restored afterwards.
// Without a context yet, setUiImage() and clear() try again after 0.1 s; undo, redo and the
// replay do nothing.
// `dirty`: the drawing changed since the controller last saved it. A cancelled touch leaves it
// as it was, so strokes finished before the cancel are still saved.
// Thread contract: main thread only.
#include "drawing/LineDrawer.h"
#include "drawing/OGLView.h"

#include <QVariantList>
#include <memory>

class PaintGLLayer;
namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
}

class PaintGLView : public OGLView
{
public:
    explicit PaintGLView(const QRectF &frame = {});
    ~PaintGLView() override;

    static inline const QString kApplePencilModeKey = QStringLiteral("corvane_applepencilmode");

    // Tools, forwarded to the engine; no context needed.
    double lineWidth() const { return m_lineDrawer->lineWidth(); }
    void setLineWidth(double width) { m_lineDrawer->setLineWidth(width); }
    double eraserWidth() const { return m_lineDrawer->eraserWidth(); }
    void setEraserWidth(double width) { m_lineDrawer->setEraserWidth(width); }
    bool eraserMode() const { return m_lineDrawer->eraserMode(); }
    void setEraserMode(bool on) { m_lineDrawer->setEraserMode(on); }
    bool straightMode() const { return m_lineDrawer->straightMode(); }
    void setStraightMode(bool on) { m_lineDrawer->setStraightMode(on); }
    bool invarWidth() const { return m_lineDrawer->invarWidth(); }
    void setInvarWidth(bool on) { m_lineDrawer->setInvarWidth(on); }
    QColor brushColor() const { return m_lineDrawer->brushColor(); }
    void setBrushColor(const QColor &color) { m_lineDrawer->setBrushColor(color); }
    QColor backColor() const { return m_lineDrawer->backColor(); }
    void setBackColor(const QColor &color) { m_lineDrawer->setBackColor(color); }
    double timestampAdjust() const { return m_lineDrawer->timestampAdjust(); }
    void setTimestampAdjust(double seconds) { m_lineDrawer->setTimestampAdjust(seconds); }

    // The drawing (null without a context); a new base image (null clears).
    QImage uiImage();
    void setUiImage(const QImage &image);
    void clear();

    void undo();
    void redo();
    bool canUndo() const { return m_lineDrawer->canUndo(); }
    bool canRedo() const { return m_lineDrawer->canRedo(); }
    void setUndoList(const QVariantList &actions) { m_lineDrawer->setUndoList(actions); }
    const QVariantList &drawActionList() const { return m_lineDrawer->drawActionList(); }
    void playDrawActionList(const QVariantList &actions, double timestamp);
    void runDrawActionList();
    void stopPlayDrawActionList();
    bool isDrawActionPlaying() const { return m_lineDrawer->isDrawActionPlaying(); }

    bool applePencilMode() const { return m_applePencilMode; }
    void setApplePencilMode(bool on);
    void cancelTempDraw() { m_lineDrawer->cancelTempDraw(); }
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

    // Touch entry points below the handlers. A sample is {"pos": QPointF (view points),
    // "force": double, "timestamp": double}.
    void ccTouchesBegan(const QPointF &point, double timestamp, double force);
    void ccTouchesMoved(const QVariantList &samples, const QVariantList &predicted = {});
    void ccTouchesEnded(const QVariantList &samples);
    void ccTouchesCancelled();

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

    // The display loop: frames every 1/60 s from start until 3 s after the last end.
    void startDisplayLoop();
    void endDisplayLoop();
    bool isDisplayLoopRunning() const;

    // Called by the layer: the context's brackets and one frame.
    void initContext();
    void finiContext();
    void render();

    void layoutSubviews() override;

    PaintGLLayer &glLayer() const { return *m_layer; }
    LineDrawer &lineDrawer() const { return *m_lineDrawer; }
    bool hasContext() const;

private:
    void initSelf();
    void displayBurst();
    void frame();
    void setupMatrix();
    void handlePanGesture(ui::GestureRecognizer &gesture);
    QVariantMap sampleOf(const ui::Touch &touch) const;

    std::unique_ptr<LineDrawer> m_lineDrawer;
    std::shared_ptr<PaintGLLayer> m_layer;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    bool m_touchStart = false;
    bool m_ccTouchStarted = false;
    bool m_touchMoved = false;
    bool m_displayOnQueue = false;
    bool m_applePencilMode = false;
    bool m_dirty = false;
};
