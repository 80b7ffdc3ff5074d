#pragma once
// Typing a node's text where the map draws it. The backing view covers the study workspace (clear,
// so the map shows through); its container lies over the clicked label and holds the text view,
// drawn at the node's size on screen through the text view's font scale factor while the text,
// its ranges and its caret stay those of the unscaled text. The container grows with the text,
// and the map scrolls so the caret stays 50 points inside the visible part of the map. A click
// elsewhere on the backing view ends editing and, when the pointer did not move more than 16
// points, starts editing the label under it. Ending editing hands the text back to the canvas,
// which stores it, and the backing view removes itself.
//
// States: opening (the backing view exists, the text view becomes first responder 0.5 s later)
// -> editing -> ended (text handed back, `editor` null, no longer in a view).
// Thread contract: main thread only.
#include "platform/uikit/TextRange.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/View.h"

#include <QDateTime>

#include <memory>

class MindMapCanvas;
class MindMapNote;

namespace ui {
class TextView;
}

class NoteTitleBackView : public ui::View, public ui::TextViewDelegate
{
public:
    static constexpr qreal kMoveSlop = 16;
    static constexpr qreal kCaretMargin = 50;
    // The text view's height above its text while typing, so a new line never scrolls it.
    static constexpr qreal kGrowMargin = 120;
    // The container follows its label this often, for this long after editing began.
    static constexpr int kFollowStepMs = 50;
    static constexpr int kFollowForMs = 2000;

    explicit NoteTitleBackView(const QRectF &frame);
    ~NoteTitleBackView() override;

    const std::shared_ptr<ui::TextView> &textView() const { return m_textView; }
    void setTextView(std::shared_ptr<ui::TextView> textView);
    // The canvas that opened the editor; null once editing has ended.
    MindMapCanvas *editor() const { return m_editor; }
    void setEditor(MindMapCanvas *canvas) { m_editor = canvas; }
    const std::shared_ptr<MindMapNote> &mnote() const { return m_mnote; }
    void setMnote(std::shared_ptr<MindMapNote> node) { m_mnote = std::move(node); }
    ui::View *containerView() const { return m_containerView.lock().get(); }
    void setContainerView(const std::shared_ptr<ui::View> &view) { m_containerView = view; }
    int subIndexOfNote() const { return m_subIndexOfNote; }
    void setSubIndexOfNote(int index) { m_subIndexOfNote = index; }
    ui::TextRange selectedRange() const { return m_selectedRange; }
    void setSelectedRange(const ui::TextRange &range) { m_selectedRange = range; }
    // The visible part of the map, in this view's coordinates.
    QRectF inputFrame() const { return m_inputFrame; }
    void setInputFrame(const QRectF &frame) { m_inputFrame = frame; }
    // Return types a line break (excerpt, comments) or ends editing (title).
    bool supportReturn() const { return m_supportReturn; }
    void setSupportReturn(bool on) { m_supportReturn = on; }

    // Keeps the container over `rect` (canvas points) while the map still moves: every
    // kFollowStepMs until kFollowForMs after `since`.
    void delayRefreshEdit(const QDateTime &since, const QRectF &rect);

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

    void textViewDidBeginEditing(ui::TextView *textView) override;
    bool textViewShouldChangeTextInRange(
        ui::TextView *textView, const ui::TextRange &range, const QString &text) override;
    void textViewDidChange(ui::TextView *textView) override;
    void textViewDidChangeSelection(ui::TextView *textView) override;
    void textViewDidEndEditing(ui::TextView *textView) override;

private:
    QPointF inCanvas(const ui::TouchSet &touches) const;

    std::shared_ptr<ui::TextView> m_textView;
    MindMapCanvas *m_editor = nullptr; // not owned: the canvas clears it before it goes
    std::shared_ptr<MindMapNote> m_mnote;
    std::weak_ptr<ui::View> m_containerView;
    int m_subIndexOfNote = 0;
    ui::TextRange m_selectedRange;
    QRectF m_inputFrame;
    bool m_supportReturn = false;
    QPointF m_startPos;
    bool m_mouseMove = false;
};
