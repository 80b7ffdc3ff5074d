/*
 * Passes touches on a picture to the frame view of its card. The begin, end and cancel handlers
 * show or clear the frame's highlight and then call the base class, while the tap recognizer runs
 * doTap with no delay. The frame view is held weakly, so once it is gone these steps are skipped.
 */
#include "notes/FootNoteScrollImage.h"

#include "notes/FootNoteFrameView.h"
#include "platform/uikit/TapGestureRecognizer.h"

FootNoteScrollImage::FootNoteScrollImage(const QRectF &frame)
    : CvUIScrollImageView(frame)
{
    m_tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer &g) {
        // Only the Ended state counts, so one recognised tap runs the action once.
        if (g.state() == ui::GestureRecognizer::State::Ended)
            handleTap();
    });
    addGestureRecognizer(m_tap);
}

FootNoteScrollImage::~FootNoteScrollImage() = default;

void FootNoteScrollImage::handleTap()
{
    if (FootNoteFrameView *frame = frameView())
        frame->doTap();
}

void FootNoteScrollImage::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->showTouchHighlight();
    CvUIScrollImageView::touchesBegan(touches, event);
}

void FootNoteScrollImage::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->clearTouchHighlight();
    CvUIScrollImageView::touchesEnded(touches, event);
}

void FootNoteScrollImage::touchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->clearTouchHighlight();
    CvUIScrollImageView::touchesCancelled(touches, event);
}
