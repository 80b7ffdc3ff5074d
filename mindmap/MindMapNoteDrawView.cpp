#include "mindmap/MindMapNoteDrawView.h"

#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNoteView.h"

#include <QPainter>

namespace {

// A view without the map's cache draws with one of its own, as small as one node needs.
constexpr qsizetype kOwnCacheCount = 8;
constexpr qint64 kOwnCacheCost = 16 << 20;

} // namespace

MindMapNoteDrawView::MindMapNoteDrawView(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

void MindMapNoteDrawView::drawRect(QPainter &painter, const QRectF &rect)
{
    if (!m_noteView || !m_noteView->displayNote() || !m_noteView->note())
        return;
    // Nothing to clear first: each paint pass starts from what lies beneath (the tiles), which a
    // clear would punch through.
    Q_UNUSED(rect);
    const std::shared_ptr<MindMapNote> &note = m_noteView->note();
    std::shared_ptr<MindMapImageCache> cache = m_noteView->imageCache();
    if (!cache)
        cache = std::make_shared<MindMapImageCache>(kOwnCacheCount, kOwnCacheCost);
    const QPointF origin = note->frame().topLeft();
    painter.save();
    painter.translate(-origin);
    note->drawInContext(painter, *cache);
    painter.restore();
}
