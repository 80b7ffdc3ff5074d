/*
 * Filters a pan's touches and forwards the accepted ones to the reader's HighlightViewController.
 * touchesBegan() does the set-up: it records whether the touch is a stylus and whether it hit a
 * note handle, and the later handlers reuse both flags through editorForTouches(). The base
 * recogniser handles each event first, so a touch withheld from the editor still counts for the
 * pan itself.
 */
#include "reader/DrawPanGesture.h"

#include "drawing/HighlightViewController.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"
#include "reader/BookViewController.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionGestures.h"

namespace {
// Highlight modes from this one up are drawing tools (below: pan, text, area, lasso).
constexpr qint64 kFirstDrawingMode = 4;
} // namespace

DrawPanGesture::~DrawPanGesture() = default;

bool DrawPanGesture::moreThanOneTouch(const ui::TouchSet &touches) const
{
    // A second finger that joins later arrives alone; the recogniser tracks both by then.
    return touches.size() > 1 || numberOfTouches() > 1;
}

void DrawPanGesture::switchPaneToStylusMode()
{
    BookViewController *reader = controller();
    const std::shared_ptr<ReaderPane> pane = reader ? reader->readerPane() : nullptr;
    // A pane already in stylus mode ends here, so the setting is written and the notification
    // posted only on the change itself.
    if (!pane || pane->applePencilMode())
        return;
    pane->setApplePencilMode(true);
    fnd::UserDefaults::standardUserDefaults().setBool(true, QString::fromLatin1(kApplePencilModeKey));
    // The sender is an identity only: posting after the recogniser is gone is harmless.
    const void *sender = this;
    fnd::MainThread::after(kModeChangedDelayMs,
        [sender] { fnd::NotificationCenter::defaultCenter().post(notif::kHighlightModeChanged, sender); });
}

bool DrawPanGesture::hitsFocusedNoteHandle(const BookViewController &reader, const ui::Touch &touch) const
{
    // With no note focused, a handle of the current selection (no note) holds the drag too.
    const std::shared_ptr<CvBookNote> focus = reader.focusNote();
    for (const auto &page : reader.layout().visiblePages()) {
        PDFPageView *pageView = page ? page->imageView() : nullptr;
        if (!pageView)
            continue;
        // Page indexes start at 0 while the selection code is given page numbers from 1, so index
        // 0 is asked about as page 1. The touch is converted anew for each page view.
        const SelectionGestures::SelectionGrab grab = reader.selectionGestures().willModifySelection(
            touch.locationInView(pageView), qint64(page->index()) + 1, pageView);
        // Two null notes compare equal, which is how a plain selection's handle matches when no
        // note is focused. The ret test is needed because a miss could carry a null note too.
        if (grab.ret != 0 && grab.note == focus)
            return true;
    }
    return false;
}

HighlightViewController *DrawPanGesture::editorForTouches(const ui::TouchSet &touches, Count count) const
{
    BookViewController *reader = controller();
    // touchesBegan() clears m_hitNote before it asks for the editor and sets it afterwards, so a
    // hit blocks the moves and the end that follow.
    if (!reader || m_hitNote)
        return nullptr;
    if (count == Count::Checked && moreThanOneTouch(touches))
        return nullptr;
    const std::shared_ptr<ReaderPane> pane = reader->readerPane();
    if (pane && pane->applePencilMode() && !m_applePencilTouch)
        return nullptr;
    if (reader->highlightMode() < kFirstDrawingMode)
        return nullptr;
    return reader->highlightViewController().get();
}

void DrawPanGesture::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesBegan(touches, event);
    // Cleared before the early returns below, so a hit from an earlier touch cannot hold back a
    // new one.
    m_hitNote = false;
    if (touches.isEmpty())
        return;
    const ui::Touch &touch = *touches.first();
    m_applePencilTouch = touch.type() == ui::Touch::Type::Stylus;
    // Must come before the stylus-mode test below: the first pen touch switches the pane and is
    // then accepted as a stylus, while a finger touch after it is turned away.
    if (m_applePencilTouch)
        switchPaneToStylusMode();

    // Held as a shared pointer so the reader stays alive through the calls below.
    const std::shared_ptr<BookViewController> reader = m_controller.lock();
    if (!reader)
        return;
    const std::shared_ptr<ReaderPane> pane = reader->readerPane();
    if (moreThanOneTouch(touches) || (pane && pane->applePencilMode() && !m_applePencilTouch))
        return;
    // The palette is cancelled and penHighlight() runs before the editor is looked up, so the
    // touch goes to whichever editor the reader holds after that call.
    if (reader->highlightMode() >= kFirstDrawingMode) {
        if (pane)
            pane->cancelPalette();
        reader->noteCommands().penHighlight(
            touch.locationInView(reader->isViewLoaded() ? reader->view() : nullptr));
    }
    HighlightViewController *editor = editorForTouches(touches, Count::Checked);
    if (!editor)
        return;
    // Tested only once an editor would take the touch; without one the reader keeps the touch
    // anyway.
    m_hitNote = hitsFocusedNoteHandle(*reader, touch);
    if (!m_hitNote)
        editor->ccTouchesBegan(touches, event);
}

void DrawPanGesture::touchesMoved(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesMoved(touches, event);
    // Once a second finger is down, moves no longer reach the editor.
    if (HighlightViewController *editor = editorForTouches(touches, Count::Checked))
        editor->ccTouchesMoved(touches, event);
}

void DrawPanGesture::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesEnded(touches, event);
    if (HighlightViewController *editor = editorForTouches(touches, Count::Checked))
        editor->ccTouchesEnded(touches, event);
}

void DrawPanGesture::touchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesCancelled(touches, event);
    // An editor that saw the stroke begin must hear that it ended, however many fingers were down.
    if (HighlightViewController *editor = editorForTouches(touches, Count::Ignored))
        editor->ccTouchesCancelled(touches, event);
}
