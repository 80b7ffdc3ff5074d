/*
 * Runs one in-place edit of a row's text. beginEdit configures the overlay, registers it with the
 * outline and then gives the text box focus, after which the box's delegate callbacks drive the
 * rest. Typing resizes the box, a caret outside the visible area scrolls the outline and shifts
 * the container the opposite way, and a repeating delayed call puts the container back on its
 * label. Ending the edit hands the text to the outline and nulls m_editor, which the begin,
 * change, selection, end and touch handlers test first, so they do nothing afterwards.
 */
#include "notes/NoteTitleEditView.h"

#include "model/CvBookNote.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Touch.h"

#include <cmath>

NoteTitleEditView::NoteTitleEditView(const QRectF &frame, const QRectF &boxRect,
    std::shared_ptr<CvBookNote> note, DigestTableView *editor, std::shared_ptr<ui::Label> targetLabel,
    int subIndexOfNote)
    : ui::View(frame)
    , m_container(std::make_shared<ui::View>(boxRect))
    , m_textView(std::make_shared<ui::TextView>(QRectF(QPointF(), boxRect.size())))
    , m_note(std::move(note))
    , m_editor(editor)
    , m_targetLabel(std::move(targetLabel))
    , m_subIndexOfNote(subIndexOfNote)
{
    m_textView->setDelegate(this);
    m_container->addSubview(m_textView);
    addSubview(m_container);
}

std::shared_ptr<NoteTitleEditView> NoteTitleEditView::beginEdit(
    DigestTableView &outline, const DigestTableView::TitleEdit &edit)
{
    ui::View *board = edit.board;
    if (!board || !edit.note)
        return nullptr;
    auto overlay = std::make_shared<NoteTitleEditView>(
        board->bounds(), edit.rect, edit.note, &outline, edit.label, edit.subIndex);
    overlay->setBackgroundColor(Qt::transparent);
    overlay->container()->setBackgroundColor(edit.background);
    ui::TextView *text = overlay->textView();
    text->setBackgroundColor(Qt::transparent);
    if (edit.font)
        text->setFont(*edit.font);
    text->setTextColor(edit.textColor);
    text->setAllowsEditingTextAttributes(edit.richEditing);
    if (edit.attributedText)
        text->setAttributedText(*edit.attributedText);
    else
        text->setText(edit.text);
    text->setTextInsets({ edit.verticalInset, 0, edit.verticalInset, 0 });
    text->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    overlay->setSupportReturn(edit.supportReturn);
    // Only stored here; textViewDidBeginEditing applies it to the box, so it must be set before
    // the box takes focus.
    overlay->setSelectedRange(edit.selectedRange);
    overlay->setInputFrame(edit.inputFrame);
    board->addSubview(overlay);
    // Registered before the box takes focus: when that ends an older overlay's edit, the older one
    // sees it is no longer the registered overlay and leaves this one in place.
    outline.setTitleEditingView(overlay);
    text->becomeFirstResponder();
    return overlay;
}

NoteTitleEditView::~NoteTitleEditView()
{
    // The delayed call captures a raw this, so none may stay pending past this point.
    stopFrameCheck();
    // The text view is shared and may outlive the overlay, so it must not keep a delegate pointer
    // to it.
    m_textView->setDelegate(nullptr);
}

// ---- Frame check ----------------------------------------------------------------------------

void NoteTitleEditView::scheduleFrameCheck()
{
    m_timerRunning = true;
    // One call is pending at a time: each run checks the frame and schedules the next, until
    // stopFrameCheck clears the flag and cancels the pending call.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "checkFrame", {}, kFrameCheckMs, [this] {
        if (!m_timerRunning)
            return;
        checkFrame();
        scheduleFrameCheck();
    });
}

void NoteTitleEditView::stopFrameCheck()
{
    m_timerRunning = false;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "checkFrame", {});
}

void NoteTitleEditView::checkFrame()
{
    ui::View *parent = m_container->superview();
    // With the label out of any window there is no position to follow, so the box stays where it
    // is.
    if (!m_targetLabel || !m_targetLabel->window() || !parent)
        return;
    const QPointF origin = m_targetLabel->convertRectTo(m_targetLabel->bounds(), parent).topLeft();
    // Only the position follows the label; the size belongs to textViewDidChange.
    m_container->setFrame(QRectF(origin, m_container->frame().size()));
}

// ---- Text box ---------------------------------------------------------------------------------

void NoteTitleEditView::textViewDidBeginEditing(ui::TextView *textView)
{
    if (!m_editor)
        return;
    ui::MenuController::shared().setMenuVisible(false, false);
    textView->setSelectedRange(m_selectedRange);
    // Cancels a check left from an earlier begin, so that two chains never run side by side.
    stopFrameCheck();
    scheduleFrameCheck();
}

void NoteTitleEditView::textViewDidChange(ui::TextView *textView)
{
    if (!m_editor)
        return;
    const qreal fits = textView->sizeThatFits(textView->bounds().size()).height();
    const qreal textWidth = textView->frame().width();
    // The fitting height is scaled by container width over text width, then rounded up: 40 at a
    // text width of 200 in a container 300 wide gives 60. A zero text width skips the division.
    const qreal height
        = textWidth > 0 ? std::ceil(fits * m_container->frame().width() / textWidth) : std::ceil(fits);
    const QRectF box = textView->frame();
    textView->setFrame(QRectF(box.topLeft(), QSizeF(box.width(), height + kCaretMargin)));
    const QRectF container = m_container->frame();
    m_container->setFrame(QRectF(container.topLeft(), QSizeF(container.width(), height)));
    // The box grows instead of scrolling inside itself, so its text is kept at the top.
    textView->setContentOffset(QPointF(0, 0));
    // Growth can push the caret out of the visible area without the selection handler having run
    // for the new size.
    textViewDidChangeSelection(textView);
}

void NoteTitleEditView::textViewDidChangeSelection(ui::TextView *textView)
{
    if (!m_editor)
        return;
    const ui::TextRange range = textView->selectedRange();
    const QRectF glyphs
        = range.length > 0 ? textView->boundingRect(range) : textView->caretRect(range.location);
    // Brought into overlay coordinates because m_inputFrame is given in them.
    const QRectF caret = textView->convertRectTo(glyphs, this);
    qreal shift = 0;
    // With the visible bottom at 600 and a caret ending at 580, the shift is 580 + 50 - 600 = 30:
    // the outline's offset grows by 30 and the container moves up 30. Above the top edge the shift
    // is negative and both move the other way.
    if (caret.bottom() + kCaretMargin > m_inputFrame.bottom())
        shift = caret.bottom() + kCaretMargin - m_inputFrame.bottom();
    else if (m_inputFrame.top() > caret.top())
        shift = caret.top() - m_inputFrame.top();
    else
        return;
    m_editor->setContentOffset(m_editor->contentOffset() + QPointF(0, shift));
    // Moved at once, so the box need not wait for the next frame check to catch up with the
    // scrolled row.
    m_container->setFrame(m_container->frame().translated(0, -shift));
}

bool NoteTitleEditView::textViewShouldChangeTextInRange(
    ui::TextView *textView, const ui::TextRange &, const QString &text)
{
    // Only a replacement that is exactly one line break ends editing; returning false keeps that
    // break out of the text.
    if (!m_supportReturn && text == QLatin1String("\n")) {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}

void NoteTitleEditView::textViewDidEndEditing(ui::TextView *textView)
{
    if (!m_editor || textView != m_textView.get())
        return;
    // Leaving the superview and the outline can release the last other references, and members are
    // still used after that.
    const auto keep = shared_from_this();
    DigestTableView *editor = m_editor;
    editor->setNoteTitle(textView, m_note, m_subIndexOfNote);
    editor->setContentInset({});
    stopFrameCheck();
    removeFromSuperview();
    // Editing may already have moved to another row's overlay: only this one is cleared.
    if (editor->titleEditingView().get() == this)
        editor->setTitleEditingView(nullptr);
    m_editor = nullptr;
}

// ---- Touches on the overlay ------------------------------------------------------------------

QPointF NoteTitleEditView::inOutline(const ui::TouchSet &touches) const
{
    // Measured in the outline's coordinates, which startEditAtPoint is given as well.
    return touches.isEmpty() ? QPointF() : touches.first()->locationInView(m_editor);
}

void NoteTitleEditView::touchesBegan(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    m_startPos = inOutline(touches);
    m_mouseMove = false;
}

void NoteTitleEditView::touchesMoved(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    const QPointF p = inOutline(touches);
    // Each axis is tested alone and must exceed 16, so a move of (16, 16) is still a click. Once
    // set, the flag holds until the next touch begins, even if the pointer returns.
    if (std::abs(p.x() - m_startPos.x()) > kMoveSlop || std::abs(p.y() - m_startPos.y()) > kMoveSlop)
        m_mouseMove = true;
}

void NoteTitleEditView::touchesEnded(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    if (!m_mouseMove)
        m_editor->startEditAtPoint(inOutline(touches));
    m_textView->resignFirstResponder();
}

void NoteTitleEditing::beginTitleEdit(DigestTableView &outline, const DigestTableView::TitleEdit &edit)
{
    NoteTitleEditView::beginEdit(outline, edit);
}
