#pragma once
// Multi-line editable rich text (see TextInputView): wraps at its width, scrolls by its own
// content offset, Return types a line break (asked as the replacement "\n"). Text container
// insets default to 8 points above and below, with no line padding. The wheel scrolls it while
// idle as the editor does while editing (over the same range), and goes on to what encloses it
// once the text cannot move further that way.
// Thread contract: main thread only.
#include "platform/uikit/TextInputView.h"
#include "platform/uikit/TextViewDelegate.h"

namespace ui {

class TextView : public TextInputView
{
public:
    explicit TextView(const QRectF &frame = {});

    TextViewDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(TextViewDelegate *delegate);

    // The height the text needs at size.width (the current width when 0 or less), insets included.
    QSizeF sizeThatFits(const QSizeF &size) const override;
    // The largest content offset: the laid-out text's extent past the text area, never negative.
    QPointF maximumContentOffset() const;
    bool scrollWheel(Event &event) override;

protected:
    bool askShouldBeginEditing() override;
    void tellDidBeginEditing() override;
    bool askShouldEndEditing() override;
    void tellDidEndEditing() override;
    bool askShouldChangeText(const TextRange &range, const QString &replacement) override;
    void tellDidChangeSelection() override;
    void tellDidChange() override;

private:
    TextViewDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
};

} // namespace ui
