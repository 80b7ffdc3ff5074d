/*
 * Sizes and scrolls a multi-line text, and passes the editing hooks of its base class on to a
 * delegate. Hooks that ask answer yes when there is no delegate; hooks that tell then do nothing.
 * maximumContentOffset sets the range scrollWheel stays in.
 */
#include "platform/uikit/TextView.h"

#include "platform/uikit/Event.h"
#include "platform/uikit/KeyCommand.h"

#include <algorithm>
#include <cmath>

namespace ui {

TextView::TextView(const QRectF &frame)
    : TextInputView(false, frame)
{
    setTextInsets({ 8, 0, 8, 0 });
}

void TextView::setDelegate(TextViewDelegate *delegate)
{
    m_delegate = delegate;
    // The pointer alone cannot show that its object is gone, so the lifetime token is kept with
    // it; a null delegate leaves an empty token, which counts as expired.
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

QSizeF TextView::sizeThatFits(const QSizeF &size) const
{
    const qreal width = size.width() > 0 ? size.width() : bounds().width();
    const EdgeInsets &in = textInsets();
    const QSizeF text = textSizeForWidth(std::max<qreal>(0, width - in.left - in.right));
    // Rounded up so the height never falls short by a fraction: text of 33.2 with insets of 8 and
    // 8 gives 50.
    return { width, std::ceil(text.height() + in.top + in.bottom) };
}

QPointF TextView::maximumContentOffset() const
{
    const QSizeF text = documentSize();
    const QSizeF area = textRect().size();
    // Text 500 high in an area of 300 gives 200. The floor of 0 keeps the limits scrollWheel hands
    // to std::clamp in order.
    return { std::max<qreal>(0, text.width() - area.width()),
        std::max<qreal>(0, text.height() - area.height()) };
}

bool TextView::scrollWheel(Event &event)
{
    // While editing, the native editor under the pointer has the wheel; a Command-wheel is a zoom.
    if (isEditing() || (event.modifierFlags() & KeyModifierCommand))
        return TextInputView::scrollWheel(event);
    const QPointF max = maximumContentOffset(), now = contentOffset(), delta = event.scrollDelta();
    const QPointF to(std::clamp<qreal>(now.x() - delta.x(), 0, max.x()),
        std::clamp<qreal>(now.y() - delta.y(), 0, max.y()));
    // A step cut short is still used up here: at 190 of 200, a delta of -30 moves to 200 and is
    // not passed on.
    if (to == now)
        return TextInputView::scrollWheel(event);
    setContentOffset(to);
    return true;
}

bool TextView::askShouldBeginEditing()
{
    TextViewDelegate *d = delegate();
    return !d || d->textViewShouldBeginEditing(this);
}

void TextView::tellDidBeginEditing()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidBeginEditing(this);
}

bool TextView::askShouldEndEditing()
{
    TextViewDelegate *d = delegate();
    return !d || d->textViewShouldEndEditing(this);
}

void TextView::tellDidEndEditing()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidEndEditing(this);
}

bool TextView::askShouldChangeText(const TextRange &range, const QString &replacement)
{
    TextViewDelegate *d = delegate();
    return !d || d->textViewShouldChangeTextInRange(this, range, replacement);
}

void TextView::tellDidChangeSelection()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidChangeSelection(this);
}

void TextView::tellDidChange()
{
    if (TextViewDelegate *d = delegate())
        d->textViewDidChange(this);
}

} // namespace ui
