/*
 * Builds a popup around one rounded, clipped card frame that resizes with it and leaves room on
 * the right for an open column.
 */
#include "notes/LinkPopupView.h"

#include "platform/uikit/Layer.h"

namespace {
constexpr qreal kCardInset = 15;
constexpr qreal kCardTop = 100;
// The card's right edge keeps this far left of the column.
constexpr qreal kColumnGap = 340;
constexpr qreal kCornerRadius = 15;
} // namespace

LinkPopupView::LinkPopupView(const QRectF &frame, bool hasNoteLine)
    : ui::View(frame)
    , m_hasNoteLine(hasNoteLine)
{
    // A frame 1000 wide gives 1000 - 15 - 340 = 645 beside the column and 970 without it; a frame
    // too narrow gives 0, not a negative width.
    const qreal width = qMax<qreal>(0, frame.width() - kCardInset - (hasNoteLine ? kColumnGap : kCardInset));
    m_editFrameView = std::make_shared<ui::View>(
        QRectF(kCardInset, kCardTop, width, qMax<qreal>(0, frame.height() - 2 * kCardTop)));
    m_editFrameView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_editFrameView->layer()->setCornerRadius(kCornerRadius);
    m_editFrameView->setClipsToBounds(true);
    addSubview(m_editFrameView);
}

LinkPopupView::~LinkPopupView() = default;
