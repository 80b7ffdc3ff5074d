// The page slider driven by a reader (see the header).
#include "reader/PageSlider.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"

#include <QString>

namespace {

const QByteArray kHideLabel = QByteArrayLiteral("delayHideSliderLabel");

} // namespace

PageSlider::~PageSlider()
{
    // The pending hide captures this and must not outlive it.
    cancelPendingHide();
}

void PageSlider::setControls(std::shared_ptr<ui::Slider> slider, std::shared_ptr<ui::Label> label,
    std::shared_ptr<ui::ProgressView> progressView, std::shared_ptr<ui::Label> progressInfo)
{
    // Only the references change hands. A hide still pending acts on whichever label is held when
    // it fires.
    m_slider = std::move(slider);
    m_label = std::move(label);
    m_progressView = std::move(progressView);
    m_progressInfo = std::move(progressInfo);
}

void PageSlider::setPageCount(int count)
{
    if (!m_slider)
        return;
    m_slider->setMinimumValue(1);
    m_slider->setMaximumValue(count);
}

void PageSlider::showSlider(bool shown)
{
    if (m_slider) {
        m_slider->setEnabled(shown);
        m_slider->setAlpha(shown ? 1 : 0);
    }
    // The label has two separate switches: alpha, set here, and the hidden flag, set by
    // showSliderLabel and its timer. It can be seen only when both allow it.
    if (m_label)
        m_label->setAlpha(shown ? 1 : 0);
    if (shown) {
        if (m_progressView)
            m_progressView->setHidden(true);
        if (m_progressInfo)
            m_progressInfo->setHidden(true);
    } else if (m_progressView) {
        // Hiding the slider resets the bar but does not reveal it; showProgress does that.
        m_progressView->setProgress(0);
    }
}

int PageSlider::page() const
{
    // A thumb resting at 7.9 still means page 7.
    return m_slider ? int(m_slider->value()) : 0;
}

void PageSlider::setPage(int page)
{
    if (m_slider)
        m_slider->setValue(page);
}

void PageSlider::showPage(int page, int count)
{
    setPage(page);
    if (m_label)
        m_label->setText(QStringLiteral("%1 / %2").arg(page).arg(count));
    // Called even when the page did not change, so each call restarts the hide delay.
    showSliderLabel();
}

int PageSlider::maximum() const
{
    return m_slider ? int(m_slider->maximumValue()) : 0;
}

void PageSlider::showPlace(const QString &text)
{
    if (m_label)
        m_label->setText(text);
    showSliderLabel();
}

void PageSlider::showProgress()
{
    if (m_progressView)
        m_progressView->setHidden(false);
    if (m_progressInfo)
        m_progressInfo->setHidden(false);
}

void PageSlider::setProgress(double share)
{
    if (m_progressView)
        m_progressView->setProgress(float(share));
}

void PageSlider::refreshSliderLabel()
{
    // Without a slider there is no page to name, so the label is neither changed nor shown.
    if (!m_slider)
        return;
    // Both numbers are truncated as in page() and maximum(), so the label agrees with them.
    if (m_label)
        m_label->setText(
            QStringLiteral("%1 / %2").arg(int(m_slider->value())).arg(int(m_slider->maximumValue())));
    showSliderLabel();
}

void PageSlider::showSliderLabel()
{
    if (m_label)
        m_label->setHidden(false);
    const void *self = this;
    // Replaces the pending hide; otherwise an earlier one would hide the label in the middle of a
    // drag.
    fnd::DelayedCalls::cancel(self, kHideLabel, {});
    fnd::DelayedCalls::perform(self, kHideLabel, {}, kLabelHideMs, [this] { delayHideSliderLabel(); });
}

void PageSlider::delayHideSliderLabel()
{
    if (m_label)
        m_label->setHidden(true);
}

void PageSlider::cancelPendingHide()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kHideLabel, {});
}
