/*
 * Keeps three things in step: the page in the scroll view, the drawing view lying over it, and the
 * band m_pdfPaintRect, which says in PDF coordinates what part of the page the drawing view
 * covers. open() fits the page and queues placeBand(), which sets the band and selects the pen,
 * and that leads into Drawing. A pinch merges the strokes into m_paintNote and goes to Browsing,
 * scroll changes move the band, and the end of the pinch loads the paint for the new band. Strokes
 * are merged with the band they were drawn under, so a merge has to come before the band moves.
 */
#include "drawing/PaintPadPdfMode.h"

#include "drawing/DrawingHost.h"
#include "drawing/PDFPageViewCG.h"
#include "drawing/PagePaints.h"
#include "drawing/PaintGLView.h"
#include "model/CvBookNote.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ScrollView.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {

// The key under which open() queues placeBand(), so that a second open() can cancel the first
// one's call.
const QByteArray kPlaceBand = QByteArrayLiteral("delayZoomInit");

// The pad's merge: page coordinates as they are (no rotation), images at scale 1, smoothed.
PaintFrame padFrame()
{
    PaintFrame frame = PaintFrame::ofPdf(nullptr, 1);
    frame.smooth = true;
    return frame;
}

} // namespace

// Only references to the pad view and the drawing view are kept, so both must outlive this object.
// The scroll view copies the drawing view's frame, resizing mask and border so that the two
// coincide; a difference between them would shift strokes against the page.
PaintPadPdfMode::PaintPadPdfMode(
    ui::View &padView, ui::View &pane, PaintGLView &paint, std::function<void()> selectPen)
    : m_padView(padView)
    , m_paint(paint)
    , m_selectPen(std::move(selectPen))
    , m_scrollView(std::make_shared<ui::ScrollView>(paint.ui::View::frame()))
    , m_pageView(std::make_shared<PDFPageViewCG>())
{
    m_scrollView->setAutoresizingMask(paint.autoresizingMask());
    m_scrollView->layer()->setCornerRadius(paint.layer()->cornerRadius());
    m_scrollView->layer()->setBorderWidth(paint.layer()->borderWidth());
    m_scrollView->layer()->setBorderColor(paint.layer()->borderColor());
    m_scrollView->setClipsToBounds(true);
    m_scrollView->setBackgroundColor(Qt::lightGray);
    m_scrollView->setBounces(false);
    m_scrollView->addSubview(m_pageView);
    m_scrollView->setDelegate(this);
    pane.insertSubviewBelow(m_scrollView, &paint);
}

PaintPadPdfMode::~PaintPadPdfMode()
{
    // The queued placeBand() captures this, and the scroll view, shared with the pane, may live
    // longer than its delegate.
    fnd::DelayedCalls::cancelAll(this);
    m_scrollView->setDelegate(nullptr);
}

// ---- Opening ------------------------------------------------------------------------------------

void PaintPadPdfMode::open()
{
    const std::shared_ptr<DrawingHost> host = m_host.lock();
    int page = m_paintNote.value(PagePaints::kPdfPage).toInt();
    if (page <= 0 && host)
        page = host->currentPage();
    // The host's book comes first; the note's book serves when there is no host or its answer is
    // empty.
    QString book = host ? host->md5real() : QString();
    if (book.isEmpty() && m_note)
        book = m_note->bookmd5();
    m_pageView->setBook(book, page, m_note);

    ui::ScrollView &scroll = *m_scrollView;
    // Limits and zoom go back to 1 first, so that the page view's frame read below is its unscaled
    // size even when open() runs again on a zoomed page.
    scroll.setMinimumZoomScale(1);
    scroll.setMaximumZoomScale(1);
    scroll.setZoomScale(1);
    scroll.setContentSize(m_pageView->frame().size());
    scroll.setContentOffset(QPointF());
    if (m_pageView->mediaRect().isEmpty())
        return; // no page to draw over: the paint stays as it was
    // A page 4800 points wide in a scroll view 480 wide gives a fit of 0.1, and so a largest zoom
    // of 0.8.
    const qreal fit = scroll.bounds().width() / m_pageView->frame().width();
    scroll.setMinimumZoomScale(fit);
    scroll.setMaximumZoomScale(fit * kMaxZoomFactor);
    scroll.setZoomScale(fit, false);
    fnd::DelayedCalls::cancel(this, kPlaceBand, {});
    fnd::DelayedCalls::perform(this, kPlaceBand, {}, kPlaceBandDelayMs, [this] { placeBand(); });
    m_pageView->setNeedsDisplay();
}

void PaintPadPdfMode::placeBand()
{
    const QRectF media = m_pageView->mediaRect();
    const QSizeF drawing = m_paint.bounds().size();
    if (media.isEmpty() || drawing.isEmpty())
        return;
    // The band gets the drawing view's proportions: a 480 by 320 view over a page 600 units wide
    // gives 320 * 600 / 480 = 400 units of height.
    const float height = float(drawing.height() * media.width() / drawing.width());
    float centre = 0;
    if (m_paintNote.contains(PagePaints::kPdfRect)) {
        const QRectF r = m_paintNote.value(PagePaints::kPdfRect).toRectF();
        centre = float(r.y() + r.height() / 2);
    } else if (m_pageView->note()) {
        // Uniting with a null rectangle gives the other one, so the first piece starts the union
        // and no pieces leave it empty.
        QRectF pieces;
        for (const QRectF &piece : m_pageView->selectionRects())
            pieces = pieces.united(piece);
        centre = pieces.isEmpty() ? float(media.y() + media.height() / 2)
                                  : float(pieces.y() + pieces.height() / 2);
    } else {
        const std::shared_ptr<DrawingHost> host = m_host.lock();
        const QPointF focus = host ? host->focusPdfPoint() : QPointF();
        centre = float(focus.y());
        m_pageView->setPdfFocusPoint(focus);
    }
    // PDF y grows upward, so y is the band's lower edge: a centre of 500 and a height of 400 span
    // 300 to 700.
    m_pdfPaintRect = QRectF(float(media.x()), centre - height / 2, float(media.width()), height);
    zoomToRect(bandInPageView());
    // The pad's pen selection ends in switchDrawMode(), which loads the paint by the band, so the
    // band must be set before this call.
    m_selectPen();
}

QRectF PaintPadPdfMode::bandInPageView() const
{
    return m_pageView->viewRectFromPdf(m_pdfPaintRect);
}

// ---- The band and the scroll view ---------------------------------------------------------------

void PaintPadPdfMode::zoomToRect(const QRectF &rect)
{
    // Written as a negation so that a NaN width is refused along with zero and negative ones.
    if (!(rect.width() > 0))
        return;
    ui::ScrollView &scroll = *m_scrollView;
    scroll.setZoomScale(scroll.bounds().width() / rect.width(), false);
    // The offset is worked out from the zoom the scroll view actually took, not from the one asked
    // for.
    const qreal zoom = scroll.zoomScale();
    scroll.setContentOffset(QPointF(std::max(0.0, rect.x() * zoom), std::max(0.0, rect.y() * zoom)));
    // An offset held at 0 shows another stretch than was asked for, so the band is read back from
    // the scroll view.
    syncPaintRect();
}

// Turns the visible part of the content into PDF coordinates, flipping y. With a 600 by 800 page
// at the origin, content of 480 by 640, bounds of 480 by 320 and an offset of (0, 160), y is 800 *
// (1 - 480 / 640) = 200 and the height is 400, so the band spans 200 to 600.
void PaintPadPdfMode::syncPaintRect()
{
    const QRectF media = m_pageView->mediaRect();
    const QSizeF content = m_scrollView->contentSize();
    if (media.isEmpty() || content.isEmpty())
        return;
    const QPointF o = m_scrollView->contentOffset();
    const QSizeF b = m_scrollView->bounds().size();
    const float mx = float(media.x()), my = float(media.y()), mw = float(media.width()),
                mh = float(media.height());
    const float cw = float(content.width()), ch = float(content.height());
    m_pdfPaintRect
        = QRectF(mx + float(o.x()) * mw / cw, my + mh * (1 - (float(o.y()) + float(b.height())) / ch),
            mw * float(b.width()) / cw, mh * float(b.height()) / ch);
}

ui::View *PaintPadPdfMode::viewForZoomingInScrollView(ui::ScrollView *)
{
    return m_pageView.get();
}

void PaintPadPdfMode::scrollViewDidScroll(ui::ScrollView *)
{
    syncPaintRect();
}

void PaintPadPdfMode::scrollViewDidZoom(ui::ScrollView *)
{
    syncPaintRect();
}

// ---- Modes --------------------------------------------------------------------------------------

void PaintPadPdfMode::switchDrawMode()
{
    // Loading again while drawing would replace the strokes not yet merged by the older
    // m_paintNote.
    if (m_mode == Mode::Drawing)
        return;
    m_scrollView->stopDeceleration();
    m_mode = Mode::Drawing;
    m_paint.setUserInteractionEnabled(true);
    loadPaintIntoDrawingView();
    m_paint.setHidden(false);
    zoomToRect(bandInPageView());
    // The drawing view now holds the paint; left on the page as well, it would show twice.
    m_pageView->setPaintNote({});
}

void PaintPadPdfMode::switchBrowseMode()
{
    if (m_mode == Mode::Browsing)
        return;
    m_mode = Mode::Browsing;
    m_paint.setUserInteractionEnabled(false);
    m_paint.setHidden(true);
    // Merges before zoomToRect() can change the band, since the strokes are filed under
    // m_pdfPaintRect.
    saveToPaintNote();
    zoomToRect(bandInPageView());
}

// The paint's share of the band, drawn into a clear picture of the drawing view's size.
void PaintPadPdfMode::loadPaintIntoDrawingView()
{
    if (!PagePaints::isPaint(m_paintNote) || m_pdfPaintRect.isEmpty()) {
        m_paint.clear();
        return;
    }
    const QSizeF s = m_scrollView->bounds().size();
    QImage canvas(s.toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRectF r = m_paintNote.value(PagePaints::kPdfRect).toRectF();
    const QRectF p = m_pdfPaintRect;
    // Scales from band units to view points, still measured from the bottom. With the band (0,
    // 200, 600, 400), a paint at (150, 300, 300, 100) and a 480 by 320 view, this is (120, 80,
    // 240, 80).
    const QRectF upward((r.x() - p.x()) / p.width() * s.width(), (r.y() - p.y()) / p.height() * s.height(),
        r.width() / p.width() * s.width(), r.height() / p.height() * s.height());
    {
        // The painter ends with this block, before the canvas is handed on.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(
            PagePaints::flipped(upward, s.height()), m_paintNote.value(PagePaints::kUiImage).value<QImage>());
    }
    m_paint.setUiImage(canvas);
}

void PaintPadPdfMode::saveToPaintNote()
{
    if (m_paint.dirty()) {
        const QImage strokes = m_paint.uiImage();
        if (!strokes.isNull()) {
            const QVariantMap current = PagePaints::paint(strokes, m_pdfPaintRect, m_pageView->page());
            m_paintNote = PagePaints::combineImage(m_paintNote, current, padFrame());
            if (!PagePaints::isPaint(m_paintNote))
                m_paintNote.clear();
        }
        m_paint.setDirty(false);
        // The drawing view's own flag is cleared by the merge, so this one remembers the change
        // for isDirty().
        m_dirty = true;
    }
    m_pageView->setPaintNote(m_paintNote);
}

// ---- The pinch ----------------------------------------------------------------------------------

bool PaintPadPdfMode::pinchShouldBegin(int touches)
{
    if (touches != 2)
        return false;
    m_paint.cancelTempDraw();
    return true;
}

void PaintPadPdfMode::pinchBegan(const QPointF &a, const QPointF &b)
{
    // The page points under the fingers are taken before switchBrowseMode(), whose zoom could move
    // the page beneath them.
    const QPointF pa = m_padView.convertPointTo(a, m_pageView.get());
    const QPointF pb = m_padView.convertPointTo(b, m_pageView.get());
    // Touches that begin at one point give no scale to follow.
    m_pinching = QLineF(a, b).length() / 2 >= kMinPinchRadius;
    // The limit applies to half the distance, so touches must start at least 2 points apart.
    // Otherwise the mode stays as it is, and pinchChanged() and pinchEnded() do nothing.
    if (!m_pinching)
        return;
    m_pinchRadius = QLineF(pa, pb).length() / 2;
    m_pinchCenterPoint = (pa + pb) / 2;
    switchBrowseMode();
}

void PaintPadPdfMode::pinchChanged(const QPointF &a, const QPointF &b)
{
    if (!m_pinching || m_mode != Mode::Browsing)
        return;
    ui::ScrollView &scroll = *m_scrollView;
    // Spread in the pad over spread on the page is the zoom itself. Touches 200 points apart over
    // 400 page points give a radius of 200; spread to 300 points, they give 150 / 200 = 0.75.
    const qreal zoom = QLineF(a, b).length() / 2 / m_pinchRadius;
    if (!std::isfinite(zoom) || !(zoom > 0))
        return;
    scroll.setZoomScale(zoom, false);
    const qreal z = scroll.zoomScale();
    const QPointF middle = m_padView.convertPointTo((a + b) / 2, m_pageView.get());
    // Brings the page point first grabbed back under the middle of the fingers: if the middle now
    // lies over x 420 instead of 400, the offset shrinks by 20 * z.
    QPointF offset = scroll.contentOffset() - (middle - m_pinchCenterPoint) * z;
    const QSizeF content = scroll.contentSize();
    const QSizeF b0 = scroll.bounds().size();
    // Taking the maximum last keeps the offset at 0 when the content is smaller than the bounds.
    offset.setX(std::max(0.0, std::min(offset.x(), content.width() - b0.width())));
    offset.setY(std::max(0.0, std::min(offset.y(), content.height() - b0.height())));
    scroll.setContentOffset(offset);
}

void PaintPadPdfMode::pinchEnded()
{
    if (!m_pinching)
        return;
    m_pinching = false;
    switchDrawMode();
}

// ---- Result -------------------------------------------------------------------------------------

bool PaintPadPdfMode::isDirty() const
{
    return m_dirty || m_paint.dirty();
}

QVariantMap PaintPadPdfMode::fetchPaintNote(bool *changed)
{
    // m_dirty is not reset, so a later call reports the change again, though it merges only
    // strokes made since.
    const bool dirty = isDirty();
    if (changed)
        *changed = dirty;
    if (dirty)
        saveToPaintNote();
    return m_paintNote;
}
