/*
 * Re-places dragged node views and connection lines in coordinates relative to this view's frame.
 * The constructor hangs one path layer under the view's own layer; updateAnimation then reads
 * current frames and paths from the notes, subtracts the frame's origin and writes them into
 * subviews and line layers that already exist.
 */
#include "mindmap/MindMapNoteFloatView.h"

#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNoteView.h"
#include "mindmap/MindMapPathLayer.h"

#include <QHash>

MindMapNoteFloatView::MindMapNoteFloatView(const QRectF &frame)
    : ui::View(frame)
    , m_pathRootLayer(std::make_shared<ui::Layer>())
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    m_pathRootLayer->setFrame(QRectF(QPointF(), frame.size()));
    layer()->addSublayer(m_pathRootLayer);
}

void MindMapNoteFloatView::updateAnimation()
{
    const QPointF origin = frame().topLeft();
    for (const ui::ViewPtr &subview : subviews()) {
        auto *noteView = dynamic_cast<MindMapNoteView *>(subview.get());
        if (!noteView || !noteView->note())
            continue;
        const QRectF f = noteView->note()->frame();
        noteView->setFrame(QRectF(f.topLeft() - origin, f.size()));
    }
    // Node views are placed by now; only the lines need the root note.
    if (!m_note)
        return;
    QHash<QString, MindMapPathLayer *> layers;
    for (const ui::LayerPtr &sublayer : m_pathRootLayer->sublayers()) {
        auto *line = dynamic_cast<MindMapPathLayer *>(sublayer.get());
        if (line && !line->noteid().isEmpty())
            layers.insert(line->noteid(), line);
    }
    for (const MindMapShape &shape : m_note->getAllPaths(true)) {
        if (shape.noteid.isEmpty())
            continue;
        // With a translation of (120, 80) and origin (100, 50), the path shifts by (20, 30).
        if (MindMapPathLayer *line = layers.value(shape.noteid))
            line->setPath(shape.path.translated(shape.translation - origin).toPainterPath());
    }
}
