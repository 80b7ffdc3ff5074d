#pragma once
// Retyping a title, an excerpt or a comment text in a row of the notebook outline. The overlay lies
// over the outline; its text box sits in a container glued to the label being edited (checked every
// 0.2 s while editing, so it follows the outline's scrolling), grows with its text, and scrolls the
// outline so the caret stays 50 points inside the visible area. A click elsewhere on the overlay
// moves editing to the row under it; a drag of more than 16 points only ends editing. When the box
// ends editing its text goes back to the outline, which stores it, and the overlay removes itself.
// Thread contract: main thread only.
#include "outline/DigestTableView.h"
#include "outline/OutlineTitleEditor.h"
#include "platform/uikit/TextRange.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/View.h"

#include <memory>

class CvBookNote;
class DigestTableView;
namespace ui {
class Label;
class TextView;
}

class NoteTitleEditView : public ui::View, public ui::TextViewDelegate
{
public:
    static constexpr qreal kMoveSlop = 16;
    static constexpr qreal kCaretMargin = 50;
    static constexpr int kFrameCheckMs = 200;

    // `frame`: the overlay; `boxRect`: the text box's container inside it. `editor` is not owned:
    // the outline owns the overlay.
    NoteTitleEditView(const QRectF &frame, const QRectF &boxRect, std::shared_ptr<CvBookNote> note,
        DigestTableView *editor, std::shared_ptr<ui::Label> targetLabel, int subIndexOfNote);
    ~NoteTitleEditView() override;

    // Opens an overlay over the edit's board with its box at the edit's rectangle, holding the text
    // the outline chose, in its look, and editing; it becomes the outline's titleEditingView. An
    // overlay already open ends when the new one starts editing. Null without a board or note.
    static std::shared_ptr<NoteTitleEditView> beginEdit(
        DigestTableView &outline, const DigestTableView::TitleEdit &edit);

    ui::TextView *textView() const { return m_textView.get(); }
    ui::View *container() const { return m_container.get(); }
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    // Null once editing ended.
    DigestTableView *editor() const { return m_editor; }
    int subIndexOfNote() const { return m_subIndexOfNote; }

    // Applied to the text box when editing begins.
    void setSelectedRange(const ui::TextRange &range) { m_selectedRange = range; }
    // The outline's visible area in the overlay's coordinates.
    void setInputFrame(const QRectF &frame) { m_inputFrame = frame; }
    QRectF inputFrame() const { return m_inputFrame; }
    // Return types a line break instead of ending editing.
    void setSupportReturn(bool on) { m_supportReturn = on; }
    bool supportReturn() const { return m_supportReturn; }
    // True while the frame check is scheduled.
    bool frameCheckRunning() const { return m_timerRunning; }

    // Glues the box's container to the target label (the repeating check while editing).
    void checkFrame();

    void textViewDidBeginEditing(ui::TextView *textView) override;
    void textViewDidChange(ui::TextView *textView) override;
    void textViewDidChangeSelection(ui::TextView *textView) override;
    bool textViewShouldChangeTextInRange(
        ui::TextView *textView, const ui::TextRange &range, const QString &text) override;
    void textViewDidEndEditing(ui::TextView *textView) override;

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

private:
    void scheduleFrameCheck();
    void stopFrameCheck();
    QPointF inOutline(const ui::TouchSet &touches) const;

    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<CvBookNote> m_note;
    DigestTableView *m_editor;
    std::shared_ptr<ui::Label> m_targetLabel;
    int m_subIndexOfNote;
    ui::TextRange m_selectedRange;
    QRectF m_inputFrame;
    bool m_supportReturn = false;
    bool m_timerRunning = false;
    QPointF m_startPos;
    bool m_mouseMove = false;
};

// The outline's title editor: opens a NoteTitleEditView over the row. Whoever makes an outline that
// edits in place keeps one and sets it on the outline (DigestTableView::setTitleEditor).
class NoteTitleEditing final : public OutlineTitleEditor
{
public:
    void beginTitleEdit(DigestTableView &outline, const DigestTableView::TitleEdit &edit) override;
};
