/*
 * Holds a node and, on request, an inner view that fills the bounds and draws it; the inner view
 * points back here, so that link is cleared before either goes.
 */
#include "mindmap/MindMapNoteView.h"

#include "mindmap/MindMapNoteDrawView.h"

MindMapNoteView::MindMapNoteView(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

MindMapNoteView::~MindMapNoteView()
{
    // The drawing view is handed out as a shared pointer and may outlive this view.
    if (m_drawView)
        m_drawView->setNoteView(nullptr);
}

void MindMapNoteView::setNote(std::shared_ptr<MindMapNote> note)
{
    m_note = std::move(note);
    if (m_drawView)
        m_drawView->setNeedsDisplay();
}

void MindMapNoteView::setImageCache(std::shared_ptr<MindMapImageCache> cache)
{
    m_imageCache = std::move(cache);
}

void MindMapNoteView::setDisplayNote(bool display)
{
    if (m_drawView) {
        m_drawView->setNoteView(nullptr);
        m_drawView->removeFromSuperview();
        m_drawView.reset();
    }
    // The flag is set after the old child is gone, and asking for display twice still yields one
    // fresh child.
    m_displayNote = display;
    if (!display)
        return;
    m_drawView = std::make_shared<MindMapNoteDrawView>(bounds());
    m_drawView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_drawView->setNoteView(this);
    addSubview(m_drawView);
}
