#pragma once
// The paint pad over a PDF page: the page (PDFPageViewCG, 8 points per PDF unit) in a scroll view
// under the pad's drawing view, which covers a band of the page as wide as the page. Strokes land
// in the band; a two-finger pinch (a touch pad pinch or Ctrl with the wheel) hides the drawing
// view, merges its strokes into the page paint and moves the page; lifting the fingers draws over
// the band then in view.
//
// Modes: Start until the band is placed, Drawing (the drawing view shown, holding the paint, the
// page without it), Browsing (the drawing view hidden, the page showing the merged paint).
// The band (`pdfPaintRect`, PDF coordinates) always follows what the scroll view shows.
// Merging: the drawing view's picture over the band is combined with the earlier paint at scale 1
// without page rotation (PagePaints), the new strokes replacing the earlier ones under the band,
// at most 921,600 square points, trimmed to its drawn pixels; a paint erased blank is none.
// Thread contract: main thread only.
#include "platform/uikit/ScrollViewDelegate.h"

#include <QPointF>
#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>

class CvBookNote;
class DrawingHost;
class PaintGLView;
class PDFPageViewCG;
namespace ui {
class ScrollView;
class View;
}

class PaintPadPdfMode : public ui::ScrollViewDelegate
{
public:
    enum class Mode { Start = 0, Drawing = 1, Browsing = 2 };

    // How far the page zooms in past fitting its width, and the least pinch spread (points).
    static constexpr qreal kMaxZoomFactor = 8;
    static constexpr qreal kMinPinchRadius = 1;
    static constexpr int kPlaceBandDelayMs = 100;

    // `pane` receives the scroll view under `paint`, in the same frame; `selectPen` chooses the
    // pen as the pad's control does.
    PaintPadPdfMode(ui::View &padView, ui::View &pane, PaintGLView &paint, std::function<void()> selectPen);
    ~PaintPadPdfMode() override;

    void setHost(std::weak_ptr<DrawingHost> host) { m_host = std::move(host); }
    void setNote(std::shared_ptr<CvBookNote> note) { m_note = std::move(note); }
    // The page paint being edited ({"uiImage", "pdf_rect", "pdf_page"}; a new drawing has none).
    void setPaintNote(const QVariantMap &paint) { m_paintNote = paint; }
    const QVariantMap &paintNote() const { return m_paintNote; }

    // When the pad has appeared: shows the page ("pdf_page", or the reader's current page when
    // that is 0 or missing) fitted to its width, and places the band 0.1 s later.
    void open();
    // Places the band across the page: on the paint, else on the note's selection on the page
    // (the page's middle without any), else on the reader's focus point; then zooms to it and
    // chooses the pen.
    void placeBand();
    // Zooms so a rectangle of the page view fills the scroll view's width, its top at the top.
    void zoomToRect(const QRectF &pageViewRect);
    // The band from what the scroll view shows.
    void syncPaintRect();
    void switchDrawMode();
    void switchBrowseMode();
    // Merges the drawing view's strokes into the paint, and shows the paint on the page.
    void saveToPaintNote();

    // The pinch, in the pad's view's coordinates. shouldBegin: only two touches, which drops the
    // stroke in progress. A pinch whose touches begin less than a point apart moves nothing.
    bool pinchShouldBegin(int touches);
    void pinchBegan(const QPointF &a, const QPointF &b);
    void pinchChanged(const QPointF &a, const QPointF &b);
    void pinchEnded();

    // Strokes were drawn or merged since opening.
    bool isDirty() const;
    // The result: merges when dirty (`changed` tells whether it was) and answers the paint,
    // empty when it became blank.
    QVariantMap fetchPaintNote(bool *changed);

    Mode mode() const { return m_mode; }
    QRectF pdfPaintRect() const { return m_pdfPaintRect; }
    ui::ScrollView &scrollView() const { return *m_scrollView; }
    PDFPageViewCG &pageView() const { return *m_pageView; }

    // ScrollViewDelegate
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidZoom(ui::ScrollView *scrollView) override;

private:
    void loadPaintIntoDrawingView();
    QRectF bandInPageView() const;

    ui::View &m_padView;
    PaintGLView &m_paint;
    std::function<void()> m_selectPen;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<PDFPageViewCG> m_pageView;
    std::weak_ptr<DrawingHost> m_host;
    std::shared_ptr<CvBookNote> m_note;
    QVariantMap m_paintNote;
    QRectF m_pdfPaintRect;
    Mode m_mode = Mode::Start;
    bool m_dirty = false;
    bool m_pinching = false;
    qreal m_pinchRadius = 0;
    QPointF m_pinchCenterPoint;
    bool m_syncing = false;
};
