#include "mindmap/MindMapNote.h"

MindMapNote::MindMapNote() = default;

void MindMapNote::setExpandSwitch(bool expand)
{
    m_expandSwitch = expand;
}

void MindMapNote::setDelayUpdateShapeLayers(bool delay)
{
    m_delayUpdateShapeLayers = delay;
}

void MindMapNote::setLayoutMode(LayoutMode mode)
{
    m_layoutMode = mode;
}

void MindMapNote::setNullMode(bool nullMode)
{
    m_nullMode = nullMode;
}

void MindMapNote::setNote(std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
}

void MindMapNote::setHeightScale(qreal scale)
{
    m_heightScale = scale;
}

void MindMapNote::setChildNotes(QList<std::shared_ptr<MindMapNote>> children)
{
    m_childNotes = std::move(children);
}

QRectF MindMapNote::allBounds() const
{
    QRectF bounds = frame();
    if (!m_expandSwitch)
        return bounds;
    for (const std::shared_ptr<MindMapNote> &child : m_childNotes) {
        if (child)
            bounds = bounds.united(child->allBounds());
    }
    return bounds;
}
