/*
 * Adds a placeholder, a painted clear button and a right view to the shared text input, and passes
 * editing questions and news to a weakly held delegate. The width that sideWidth reserves at the
 * right narrows the text, the native editor and the fitting size alike, which keeps them in step.
 * A change of editing state requests a layout, which shows or hides the right view, and a repaint,
 * which does the same for the clear button.
 */
#include "platform/uikit/TextField.h"

#include "platform/uikit/Touch.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace ui {

TextField::TextField(const QRectF &frame)
    : TextInputView(true, frame)
{
}

void TextField::setDelegate(TextFieldDelegate *delegate)
{
    m_delegate = delegate;
    // The token expires when the delegate is destroyed, and delegate() then returns null instead
    // of the stale pointer. Both members must therefore be set together.
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

void TextField::setPlaceholder(const QString &placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    // The placeholder is painted but never measured, so a repaint is enough and no layout is
    // needed.
    setNeedsDisplay();
}

void TextField::setPlaceholderColor(const QColor &color)
{
    m_placeholderColor = color;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(ViewMode mode)
{
    if (mode == m_clearMode)
        return;
    m_clearMode = mode;
    sideViewsChanged();
}

void TextField::setRightView(const ViewPtr &view)
{
    if (view == m_rightView)
        return;
    // The old view leaves before the new one enters, so the field holds at most one right view.
    // Null just removes it.
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = view;
    if (m_rightView)
        addSubview(m_rightView);
    sideViewsChanged();
}

void TextField::setRightViewMode(ViewMode mode)
{
    if (mode == m_rightMode)
        return;
    m_rightMode = mode;
    sideViewsChanged();
}

void TextField::sideViewsChanged()
{
    textLookChanged();
    setNeedsLayout();
}

bool TextField::shownInMode(ViewMode mode) const
{
    switch (mode) {
    case ViewMode::Never:
        return false;
    case ViewMode::WhileEditing:
        return isEditing();
    case ViewMode::UnlessEditing:
        return !isEditing();
    case ViewMode::Always:
        return true;
    }
    return false;
}

// Goes by the modes, not by what is visible now: a clear button in mode WhileEditing and a right
// view 30 wide reserve 27 + 30 = 57 even while idle.
qreal TextField::sideWidth() const
{
    qreal w = 0;
    if (m_clearMode != ViewMode::Never)
        w += kClearButtonArea;
    if (m_rightView && m_rightMode != ViewMode::Never)
        w += m_rightView->frame().width();
    return w;
}

QRectF TextField::rightViewRect() const
{
    if (!m_rightView)
        return {};
    const QRectF b = bounds();
    const QSizeF s = m_rightView->frame().size();
    return QRectF(b.right() - s.width(), b.top() + (b.height() - s.height()) / 2, s.width(), s.height());
}

QRectF TextField::clearButtonRect() const
{
    const QRectF b = bounds();
    qreal right = b.right();
    if (m_rightView && m_rightMode != ViewMode::Never)
        right -= m_rightView->frame().width();
    const qreal side = kClearButtonSide;
    // Centres the 19 point square in its 27 point area, leaving 4 on either side. In a field 200
    // wide without a right view it runs from 200 - 23 = 177 to 196.
    return QRectF(right - (kClearButtonArea + side) / 2, b.top() + (b.height() - side) / 2, side, side);
}

bool TextField::isClearButtonShown() const
{
    return !text().isEmpty() && shownInMode(m_clearMode);
}

QRectF TextField::textRect() const
{
    return TextInputView::textRect().adjusted(0, 0, -sideWidth(), 0);
}

// The native editor stops short of the side views, since it would otherwise cover the clear button
// and the right view.
QRectF TextField::widgetRect() const
{
    return bounds().adjusted(0, 0, -sideWidth(), 0);
}

QSizeF TextField::sizeThatFits(const QSizeF &) const
{
    const EdgeInsets &in = textInsets();
    const QSizeF text = textSizeForWidth(-1);
    // Rounding up keeps a fractional width from cutting the text: 50.2 becomes 51.
    return { std::ceil(text.width() + in.left + in.right + sideWidth()),
        std::ceil(text.height() + in.top + in.bottom) };
}

void TextField::layoutSubviews()
{
    if (!m_rightView)
        return;
    m_rightView->setFrame(rightViewRect());
    // Visibility depends on isEditing(), which is why the begin and end notices below request a
    // layout.
    m_rightView->setHidden(!shownInMode(m_rightMode));
}

void TextField::drawDecorations(QPainter &painter, const QRectF &textArea)
{
    if (text().isEmpty() && !m_placeholder.isEmpty()) {
        // Laid out as the text would be, so the caret sits where the placeholder starts.
        QTextLayout layout(m_placeholder, font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        painter.save();
        painter.setClipRect(textArea, Qt::IntersectClip);
        painter.setPen(m_placeholderColor);
        const QPointF origin = textContainerOrigin();
        // The offset is for the free space beside the text: a placeholder 80 wide in an area of
        // 200 starts at 60 when centred and at 120 when right aligned. Other alignments start at
        // the origin.
        qreal dx = 0;
        if (textAlignment() == TextAlignment::Center)
            dx = (textArea.width() - line.naturalTextWidth()) / 2;
        else if (textAlignment() == TextAlignment::Right)
            dx = textArea.width() - line.naturalTextWidth();
        line.draw(&painter, origin + QPointF(dx, 0));
        painter.restore();
    }
    if (isClearButtonShown()) {
        const QRectF r = clearButtonRect();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_placeholderColor);
        painter.drawEllipse(r);
        painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Each arm reaches 19 * 0.28 = 5.32 from the centre both ways, which keeps the cross
        // inside the circle.
        const qreal k = r.width() * 0.28;
        const QPointF c = r.center();
        painter.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
        painter.drawLine(c + QPointF(-k, k), c + QPointF(k, -k));
        painter.restore();
    }
}

void TextField::touchesEnded(const TouchSet &touches, Event &event)
{
    // Growing the 19 point square by 4 on each side makes the whole 27 point area respond. The
    // button is only painted, so its taps have to be picked out here by position.
    if (!touches.isEmpty() && isClearButtonShown()
        && clearButtonRect().adjusted(-4, -4, 4, 4).contains(touches.first()->locationInView(this))) {
        TextFieldDelegate *d = delegate();
        if (!d || d->textFieldShouldClear(this))
            replaceAllText(QString());
        // The tap is used up even if the delegate refuses to clear, so the base class does not
        // treat it as a tap on the text.
        return;
    }
    TextInputView::touchesEnded(touches, event);
}

void TextField::didMoveToWindow()
{
    TextInputView::didMoveToWindow();
    if (!window() && isSecureTextEntry() && !text().isEmpty()) {
        // The secret goes with the window it was typed in; nothing keeps a copy.
        setText(QString());
    }
}

// Without a living delegate the answer is yes, so a field works with none set. The questions about
// ending and changing text fall back the same way.
bool TextField::askShouldBeginEditing()
{
    TextFieldDelegate *d = delegate();
    return !d || d->textFieldShouldBeginEditing(this);
}

void TextField::tellDidBeginEditing()
{
    // These requests come before the delegate call, so they are made whatever the delegate does in
    // its callback.
    setNeedsLayout();
    setNeedsDisplay();
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidBeginEditing(this);
}

bool TextField::askShouldEndEditing()
{
    TextFieldDelegate *d = delegate();
    return !d || d->textFieldShouldEndEditing(this);
}

void TextField::tellDidEndEditing()
{
    setNeedsLayout();
    setNeedsDisplay();
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidEndEditing(this);
}

bool TextField::askShouldChangeText(const TextRange &range, const QString &replacement)
{
    TextFieldDelegate *d = delegate();
    return !d || d->textFieldShouldChangeCharactersInRange(this, range, replacement);
}

void TextField::tellDidChangeSelection()
{
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidChangeSelection(this);
}

void TextField::tellDidChange()
{
    setNeedsDisplay(); // the placeholder and the clear button follow the text
    if (TextFieldDelegate *d = delegate())
        d->textFieldDidChange(this);
}

void TextField::returnPressed()
{
    if (TextFieldDelegate *d = delegate())
        d->textFieldShouldReturn(this);
}

} // namespace ui
