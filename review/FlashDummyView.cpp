#include "review/FlashDummyView.h"

FlashDummyView::FlashDummyView(const QRectF &frame)
    : ui::View(frame)
{
}

void FlashDummyView::touchesBegan(const ui::TouchSet &, ui::Event &)
{
    // Taken, so that nothing below the dimmed ground sees the touch.
}

void FlashDummyView::touchesEnded(const ui::TouchSet &, ui::Event &)
{
    // The handler may remove this view: keep it alive until the call returns.
    const ui::ViewPtr self = sharedFromThis();
    if (const auto dismiss = m_dismissContents)
        dismiss();
}
