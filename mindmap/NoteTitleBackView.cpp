/*
 * Drives in-place editing of a map label. While the map still moves, a timed call keeps the
 * container over the label's canvas rect; typing resizes the text view and container, then scrolls
 * the map to the caret. Touches and text callbacks meet in the end-editing callback, which hands
 * the text to the canvas and takes the view down. The canvas pointer doubles as the state: once it
 * is null, touches, following and resizing do nothing. The text view, container and canvas must be
 * set before any of this takes effect.
 */
#include "mindmap/NoteTitleBackView.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Touch.h"

#include <cmath>

namespace {

const QByteArray kFollow = QByteArrayLiteral("delayRefreshEdit");

} // namespace

NoteTitleBackView::NoteTitleBackView(const QRectF &frame)
    : ui::View(frame)
{
    setBackgroundColor(Qt::transparent);
}

NoteTitleBackView::~NoteTitleBackView()
{
    // The pending follow call captures a bare `this`, so it must not outlive the view.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_textView)
        m_textView->setDelegate(nullptr);
}

void NoteTitleBackView::setTextView(std::shared_ptr<ui::TextView> textView)
{
    // The old text view may live on elsewhere; detached, it can no longer report changes here.
    if (m_textView)
        m_textView->setDelegate(nullptr);
    m_textView = std::move(textView);
    if (m_textView)
        m_textView->setDelegate(this);
}

void NoteTitleBackView::delayRefreshEdit(const QDateTime &since, const QRectF &rect)
{
    ui::View *container = containerView();
    if (!m_textView || !m_editor || !container)
        return;
    ui::View *parent = container->superview();
    if (parent) {
        const QRectF v = m_editor->convertRectTo(rect, parent);
        const QRectF c = container->frame();
        // Height is left out of the comparison because typing changes it. The container keeps its
        // own proportions instead: at 200 x 50, a label now 300 wide gives 300 x 75.
        if ((c.topLeft() != v.topLeft() || c.width() != v.width()) && c.width() > 0)
            container->setFrame(QRectF(v.topLeft(), QSizeF(v.width(), v.width() * c.height() / c.width())));
    }
    // `since` is passed on unchanged, so the repeats run out. Cancelling first leaves one pending
    // call when a new follow starts during an old one.
    if (since.msecsTo(fnd::Clock::now()) < kFollowForMs) {
        const void *key = static_cast<const void *>(this);
        fnd::DelayedCalls::cancel(key, kFollow, {});
        fnd::DelayedCalls::perform(
            key, kFollow, {}, kFollowStepMs, [this, since, rect] { delayRefreshEdit(since, rect); });
    }
}

// ---- Clicks on the map while editing --------------------------------------------------------------

QPointF NoteTitleBackView::inCanvas(const ui::TouchSet &touches) const
{
    return touches.isEmpty() ? QPointF() : touches.first()->locationInView(m_editor);
}

void NoteTitleBackView::touchesBegan(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    m_startPos = inCanvas(touches);
    m_mouseMove = false;
}

void NoteTitleBackView::touchesMoved(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    const QPointF p = inCanvas(touches);
    // Each axis is tested alone and the flag sticks until the next touch begins: 15 points both
    // ways is still a click, 17 one way is not, even after moving back.
    if (std::abs(p.x() - m_startPos.x()) > kMoveSlop || std::abs(p.y() - m_startPos.y()) > kMoveSlop)
        m_mouseMove = true;
}

void NoteTitleBackView::touchesEnded(const ui::TouchSet &touches, ui::Event &)
{
    if (!m_editor)
        return;
    // Comes before resigning, because the end of editing clears `m_editor`.
    if (!m_mouseMove)
        m_editor->startEditAtPoint(inCanvas(touches));
    if (m_textView)
        m_textView->resignFirstResponder();
}

// ---- The text view ----------------------------------------------------------------------------------

void NoteTitleBackView::textViewDidBeginEditing(ui::TextView *textView)
{
    ui::PopupMenu::dismissShownMenu(false);
    textView->setSelectedRange(m_selectedRange);
}

bool NoteTitleBackView::textViewShouldChangeTextInRange(
    ui::TextView *textView, const ui::TextRange &, const QString &text)
{
    if (!m_supportReturn && text == QLatin1String("\n")) {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}

void NoteTitleBackView::textViewDidChange(ui::TextView *textView)
{
    ui::View *container = containerView();
    if (!m_editor || !container)
        return;
    const qreal fits = textView->sizeThatFits(textView->bounds().size()).height();
    const QRectF box = textView->frame();
    textView->setFrame(QRectF(box.topLeft(), QSizeF(box.width(), fits + kGrowMargin)));
    const qreal width = textView->bounds().width();
    const QRectF c = container->frame();
    // Scales the text's height to the container's width: text 400 wide and 100 high in a container
    // 200 wide gives 50. The grow margin stays out of it.
    const qreal height = width > 0 ? std::ceil(c.width() * fits / width) : std::ceil(fits);
    container->setFrame(QRectF(c.topLeft(), QSizeF(c.width(), height)));
    textView->setContentOffset(QPointF(0, 0));
    textViewDidChangeSelection(textView);
}

void NoteTitleBackView::textViewDidChangeSelection(ui::TextView *textView)
{
    ui::View *container = containerView();
    MindMapScrollView *scroll = m_editor ? m_editor->parentScrollView() : nullptr;
    if (!m_editor || !container || !scroll)
        return;
    const ui::TextRange range = textView->selectedRange();
    const QRectF glyphs
        = range.length > 0 ? textView->boundingRect(range) : textView->caretRect(range.location);
    const QRectF caret = textView->convertRectTo(glyphs, this);
    qreal d = 0;
    // With the visible part ending at 600 and the caret at 580, d is 580 + 50 - 600 = 30. Above
    // the top edge d is negative, without a margin.
    if (caret.bottom() + kCaretMargin > m_inputFrame.bottom())
        d = caret.bottom() + kCaretMargin - m_inputFrame.bottom();
    else if (m_inputFrame.top() > caret.top())
        d = caret.top() - m_inputFrame.top();
    else
        return;
    scroll->setContentOffset(scroll->contentOffset() + QPointF(0, d));
    // Moves against the scroll so the container stays over its label.
    container->setFrame(container->frame().translated(0, -d));
}

void NoteTitleBackView::textViewDidEndEditing(ui::TextView *textView)
{
    if (!m_editor || textView != m_textView.get())
        return;
    // Leaving the superview and the canvas may drop the last references, and members are still
    // used after that.
    const auto keep = sharedFromThis();
    MindMapCanvas *canvas = m_editor;
    // Cleared first: storing may reload the map, and nothing may reach this editor again.
    m_editor = nullptr;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    canvas->setNoteTitle(textView, m_mnote, m_subIndexOfNote);
    removeFromSuperview();
    canvas->refreshTiles();
    // A click on another label may already have installed a new editor, which must stay.
    if (canvas->editBackView().get() == this)
        canvas->clearEditBackView();
}
