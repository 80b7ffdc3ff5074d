#include "review/FlashPageView.h"

#include "base/CallTrace.h"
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

void FlashPageView::setFlipView(std::shared_ptr<ui::View> flipView)
{
    if (flipView == m_flipView)
        return;
    if (m_flipView)
        m_flipView->removeFromSuperview();
    m_flipView = std::move(flipView);
    if (m_flipView)
        addSubview(m_flipView); // above the card, which stays the first subview
}

void FlashPageView::startFlipAnimation()
{
    CallTrace::record(QStringLiteral("FlashPageView::startFlipAnimation"));
}

void FlashPageView::startAnimation(int sequenceType, int direction)
{
    CallTrace::record(QStringLiteral("FlashPageView::startAnimation:"),
        { { QStringLiteral("sequenceType"), sequenceType }, { QStringLiteral("direction"), direction } });
}
