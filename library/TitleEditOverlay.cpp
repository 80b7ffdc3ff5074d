/*
 * Runs an in-place title editor from showing to removal. showField builds the box and the field
 * and schedules the focus; Return and a touch on the veil both lead to textFieldDidEndEditing,
 * where m_ended lets the ending happen once. showField must come before any touch, since the touch
 * handler uses the field without a test.
 */
#include "library/TitleEditOverlay.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Touch.h"

namespace {

const QColor kVeil = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.2f);
constexpr qreal kFieldFontSize = 14;

} // namespace

TitleEditOverlay::TitleEditOverlay(const QRectF &frame)
    : ui::View(frame)
{
}

// The pending focus call captures this, so it must not outlive the editor.
TitleEditOverlay::~TitleEditOverlay()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void TitleEditOverlay::showField(const QRectF &box, const QString &text)
{
    setBackgroundColor(kVeil);
    auto boxView = std::make_shared<ui::View>(box);
    boxView->setBackgroundColor(Qt::white);
    addSubview(boxView);
    m_textView = std::make_shared<ui::TextField>(QRectF(QPointF(), box.size()));
    m_textView->setDelegate(this);
    m_textView->setFont(ui::Font::systemFont(kFieldFontSize));
    if (!text.isNull())
        m_textView->setText(text);
    boxView->addSubview(m_textView);

    // Needs a shared owner already in place, so showField cannot be called from a constructor.
    const std::weak_ptr<ui::View> weakEditor = sharedFromThis();
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "becomeFirstResponder", {}, kFocusDelayMs, [this, weakEditor] {
            if (!weakEditor.expired() && !m_ended)
                m_textView->becomeFirstResponder();
        });
}

void TitleEditOverlay::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    for (const ui::Touch *touch : touches) {
        const QPointF at = touch->locationInView(m_textView.get());
        if (!m_textView->bounds().contains(at)) {
            // A focused field ends editing through its delegate call. Before the delayed focus
            // there is nothing to resign, so the ending is called directly.
            if (m_textView->isFirstResponder())
                m_textView->resignFirstResponder();
            else
                textFieldDidEndEditing(m_textView.get());
            return;
        }
    }
    ui::View::touchesEnded(touches, event);
}

bool TitleEditOverlay::textFieldShouldReturn(ui::TextField *textField)
{
    textField->resignFirstResponder();
    return true;
}

void TitleEditOverlay::textFieldDidEndEditing(ui::TextField *textField)
{
    if (m_ended)
        return;
    // Set before the steps below, because removing a focused field could lead back here.
    m_ended = true;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The editor may be the last owner of itself once it leaves its superview.
    const ui::ViewPtr keep = sharedFromThis();
    finishEditing(textField->text());
    removeFromSuperview();
}
