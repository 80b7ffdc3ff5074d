#include "review/FlashPageView.h"

#include "platform/uikit/PanGestureRecognizer.h"

FlashPageView::FlashPageView(const QRectF &frame)
    : ui::View(frame)
{
    m_panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
    m_panRecognizer->setMaximumNumberOfTouches(1);
    m_panRecognizer->setEnabled(false);
    addGestureRecognizer(m_panRecognizer);
}

FlashPageView::~FlashPageView() = default;

ui::View *FlashPageView::card() const
{
    return subviews().isEmpty() ? nullptr : subviews().first().get();
}
