#pragma once
// The native editor a text field or text view shows while it is the first responder. It edits the
// view's own document, so the glyphs it paints are the ones the idle view painted. No frame and a
// clear ground: the view's own look shows around and under the text. One-line editors do not wrap,
// show no scroll bars, turn Return into a call and paste line breaks as spaces. With rich editing
// on, Ctrl+B, Ctrl+I and Ctrl+U switch bold, italic and underline on the selection, or on what is
// typed next when nothing is selected; the editor claims those keys before key commands see them.
// A paste or a drop is offered to the insertion gate before it goes in, so that a refused one is
// never inserted (nor laid out, which for a long word takes minutes).
// Thread contract: main thread only.
#include "platform/uikit/TextRange.h"

#include <QTextEdit>
#include <functional>

namespace ui {

class TextEditorWidget : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEditorWidget(bool singleLine, QWidget *parent = nullptr);

    bool isSingleLine() const { return m_singleLine; }
    void setTextMargins(const QMargins &margins);
    bool richEditing() const { return m_rich; }
    void setRichEditing(bool on);
    // One-line editors only; runs instead of inserting a line break.
    void setReturnHandler(std::function<void()> handler) { m_onReturn = std::move(handler); }

    // Runs for each paste or drop with the range it replaces and the plain text it brings (line
    // breaks as "\n"); the gate calls `insert` to let it in, or returns without calling it to
    // refuse it whole. Without a gate everything goes in.
    using InsertionGate = std::function<void(
        const TextRange &range, const QString &text, const std::function<void()> &insert)>;
    void setInsertionGate(InsertionGate gate) { m_insertionGate = std::move(gate); }

    // Switches one of bold, italic, underline as the keys do.
    enum class Style { Bold, Italic, Underline };
    void toggleStyle(Style style);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // The style a rich-editing key switches, if the event is one.
    bool styleKey(const QKeyEvent *event, Style *style) const;
    // Offers `text` to the gate as the replacement of the selection; `insert` puts it in.
    void insertThroughGate(const QString &text, const std::function<void(QTextCursor &)> &insert);

    bool m_singleLine;
    bool m_rich = false;
    std::function<void()> m_onReturn;
    InsertionGate m_insertionGate;
};

} // namespace ui
