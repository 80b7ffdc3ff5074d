#include "platform/uikit/TextView.h"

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
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

QSizeF TextView::sizeThatFits(const QSizeF &size) const
{
    const qreal width = size.width() > 0 ? size.width() : bounds().width();
    const EdgeInsets &in = textInsets();
    const QSizeF text = textSizeForWidth(std::max<qreal>(0, width - in.left - in.right));
    return { width, std::ceil(text.height() + in.top + in.bottom) };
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
