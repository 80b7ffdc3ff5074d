#pragma once
// One node of a mind map: a note's box with its child nodes. A stand-in until the map is built: it
// keeps what it is given and draws nothing; its bounds are its own frame and, while expanded, its
// children's bounds as they were set (no layout of its own yet).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QList>

#include <memory>

class CvBookNote;

class MindMapNote : public ui::View
{
public:
    // Where the children go relative to the node.
    enum class LayoutMode { ChildrenRight = 0, IndentedBelow = 1, CentredBelow = 2 };

    MindMapNote();

    // Children shown (true) or folded away.
    void setExpandSwitch(bool expand);
    // Skips the connection layers, for off-screen renders.
    void setDelayUpdateShapeLayers(bool delay);
    void setLayoutMode(LayoutMode mode);
    // Drawn as an empty placeholder instead of the note.
    void setNullMode(bool nullMode);
    void setNote(std::shared_ptr<CvBookNote> note);
    void setHeightScale(qreal scale);
    // Sets the child nodes (and lays them out once the map is built).
    void setChildNotes(QList<std::shared_ptr<MindMapNote>> children);
    // The rectangle of the node and, when expanded, of all its descendants.
    QRectF allBounds() const;

private:
    bool m_expandSwitch = false;
    bool m_delayUpdateShapeLayers = false;
    LayoutMode m_layoutMode = LayoutMode::ChildrenRight;
    bool m_nullMode = false;
    std::shared_ptr<CvBookNote> m_note;
    qreal m_heightScale = 0;
    QList<std::shared_ptr<MindMapNote>> m_childNotes;
};
