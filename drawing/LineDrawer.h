#pragma once
// The stroke engine of every drawing surface: touch samples in, smoothed variable-width strokes
// drawn with OpenGL into off-screen layers, every finished stroke recorded as a draw action that
// undoes, redoes and replays. A facade over its parts: StrokeInput (samples, widths, smoothing),
// StrokeRenderer (layers, triangles, eraser, frames) and DrawActionHistory (records, undo, redo,
// timed replay); it keeps the tools they share and converts view points (y down) to drawing
// coordinates (y up) with the bounds each sample brings.
// Operations that draw need the owner's OpenGL context current (see PaintGLView); without
// initContext() they change only the bookkeeping.
// Thread contract: main thread only.
#include "drawing/DrawActionHistory.h"
#include "drawing/StrokeInput.h"
#include "drawing/StrokeRenderer.h"
#include "drawing/StrokeTools.h"

#include <QImage>
#include <QRectF>
#include <QVariantList>

class LineDrawer : private DrawActionHistory::Performer
{
public:
    LineDrawer();
    ~LineDrawer() override;

    // Tools.
    double lineWidth() const { return m_tools.lineWidth; }
    void setLineWidth(double width) { m_tools.lineWidth = width; }
    double eraserWidth() const { return m_tools.eraserWidth; }
    void setEraserWidth(double width) { m_tools.eraserWidth = width; }
    bool eraserMode() const { return m_tools.eraserMode; }
    void setEraserMode(bool on) { m_tools.eraserMode = on; }
    bool invarWidth() const { return m_tools.invarWidth; }
    void setInvarWidth(bool on) { m_tools.setInvarWidth(on); }
    bool straightMode() const { return m_tools.straightMode; }
    void setStraightMode(bool on) { m_tools.straightMode = on; }
    QColor brushColor() const { return m_tools.brushColor; }
    void setBrushColor(const QColor &color) { m_tools.brushColor = color; }
    QColor backColor() const { return m_tools.backColor; }
    void setBackColor(const QColor &color) { m_tools.backColor = color; }
    float overdraw() const { return m_tools.overdraw; }
    double timestampAdjust() const { return m_timestampAdjust; }
    void setTimestampAdjust(double seconds) { m_timestampAdjust = seconds; }

    // Live input: points in view coordinates, timestamps in event seconds, the view's bounds. A
    // penSize above 0 replaces the computed width (undo, redo and replay pass the recorded one).
    void ccTouchesBegan(
        const QPointF &point, double timestamp, double force, const QRectF &bounds, double penSize = 0);
    void ccTouchesMoved(const QPointF &point, double timestamp, double force, const QRectF &bounds,
        double penSize = 0, bool predict = false);
    void ccTouchesEnded(
        const QPointF &point, double timestamp, double force, const QRectF &bounds, double penSize = 0);
    void cancelTempDraw();
    static QPointF convertToGL(const QPointF &point, const QRectF &bounds);

    // Rendering (context current).
    void setScale(qreal scale) { m_renderer.setScale(scale); }
    void initContext();
    void finiContext();
    bool hasContext() const { return m_renderer.hasContext(); }
    void resize(const QSizeF &size);
    void draw();
    std::optional<QRect> takeChangedPixels() { return m_renderer.takeChangedPixels(); }
    void clear();
    QImage uiImage() const { return m_renderer.uiImage(); }
    void setUiImage(const QImage &image);

    // History.
    const QVariantList &drawActionList() const { return m_history.drawActionList(); }
    qint64 drawActionIndex() const { return m_history.drawActionIndex(); }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void undo() { m_history.undo(); }
    void redo() { m_history.redo(); }
    void setUndoList(const QVariantList &actions) { m_history.setUndoList(actions); }
    void perfDrawAction(const QVariantMap &action) { m_history.perfDrawAction(action); }
    void playDrawActionList(const QVariantList &actions, double timestamp)
    {
        m_history.playDrawActionList(actions, timestamp);
    }
    bool runDrawActionList() { return m_history.runDrawActionList(); }
    void stopPlayDrawActionList() { m_history.stopPlayDrawActionList(); }
    bool isDrawActionPlaying() const { return m_history.isDrawActionPlaying(); }

    // The parts, for tests that look inside one.
    const StrokeInput &input() const { return m_input; }

private:
    StrokeTools currentTools() const override { return m_tools; }
    void applyTools(const StrokeTools &tools) override { m_tools = tools; }
    void performBegan(const QVariantMap &point) override;
    void performMoved(const QVariantMap &point) override;
    void performEnded(const QVariantMap &point) override;
    void settle() override { draw(); }
    void showBaseImage(const QImage &image) override;
    void clearTranslucentLayer() override { m_renderer.clearTranslucentLayer(); }
    QVariantMap record(
        const QPointF &point, double timestamp, double force, const QRectF &bounds, float width) const;

    StrokeTools m_tools;
    double m_timestampAdjust = 0;
    StrokeInput m_input;
    StrokeRenderer m_renderer;
    DrawActionHistory m_history;
};
