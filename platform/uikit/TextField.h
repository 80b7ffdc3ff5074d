#pragma once
// One-line editable text (see TextInputView): the text is centred vertically in the text rect,
// scrolls sideways while editing and shows its start again after. Besides the text: a
// placeholder while empty, a clear button and a right view, each shown per its mode, and secure
// entry. Return asks the delegate (should return) and inserts nothing; pasted line breaks become
// spaces.
// Secure entry edits in a line edit that shows bullets and lets nothing out: no copy, cut, drag
// or undo, no context menu; the idle field draws bullets as well. A secure field forgets its text
// when it leaves its window (an alert that closes), so read text() before taking it down.
// Thread contract: main thread only.
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/TextInputView.h"

namespace ui {

class TextField : public TextInputView
{
public:
    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };

    static constexpr qreal kClearButtonSide = 19;
    // The clear button's square, with its spacing to the text.
    static constexpr qreal kClearButtonArea = 27;

    explicit TextField(const QRectF &frame = {});

    TextFieldDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(TextFieldDelegate *delegate);

    const QString &placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    const QColor &placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &color);
    bool isSecureTextEntry() const { return isSecure(); }
    void setSecureTextEntry(bool secure) { setSecure(secure); }
    ViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(ViewMode mode);
    const ViewPtr &rightView() const { return m_rightView; }
    void setRightView(const ViewPtr &view);
    ViewMode rightViewMode() const { return m_rightMode; }
    void setRightViewMode(ViewMode mode);

    // Where the text, the clear button and the right view go in bounds (the touch interface's
    // textRectForBounds, clearButtonRectForBounds, rightViewRectForBounds).
    QRectF textRect() const override;
    QRectF clearButtonRect() const;
    QRectF rightViewRect() const;
    bool isClearButtonShown() const;

    // The text's natural width and one line's height, insets and side views included.
    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void didMoveToWindow() override;

protected:
    bool askShouldBeginEditing() override;
    void tellDidBeginEditing() override;
    bool askShouldEndEditing() override;
    void tellDidEndEditing() override;
    bool askShouldChangeText(const TextRange &range, const QString &replacement) override;
    void tellDidChangeSelection() override;
    void tellDidChange() override;
    void returnPressed() override;
    QRectF widgetRect() const override;
    void drawDecorations(QPainter &painter, const QRectF &textArea) override;

private:
    bool shownInMode(ViewMode mode) const;
    // The width kept at the right for the side views (kept while their mode may show them, so
    // the text does not move when editing starts).
    qreal sideWidth() const;
    void sideViewsChanged();

    TextFieldDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    QString m_placeholder;
    QColor m_placeholderColor { 0xb3, 0xb3, 0xb3 };
    ViewMode m_clearMode = ViewMode::Never;
    ViewPtr m_rightView;
    ViewMode m_rightMode = ViewMode::Never;
};

} // namespace ui
