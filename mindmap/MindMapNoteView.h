#pragma once
// One node shown as a small transparent view above the map's tiles while it is dragged: the node
// draws itself (through its drawing child, MindMapNoteDrawView) while displayNote is set. The
// frame is the node's frame relative to the float view that carries it (MindMapNoteFloatView).
// Thread contract: main thread only.
#include "mindmap/MindMapImageCache.h"
#include "platform/uikit/View.h"

#include <memory>

class MindMapNote;
class MindMapNoteDrawView;

class MindMapNoteView : public ui::View
{
public:
    explicit MindMapNoteView(const QRectF &frame = {});
    ~MindMapNoteView() override;

    const std::shared_ptr<MindMapNote> &note() const { return m_note; }
    void setNote(std::shared_ptr<MindMapNote> note);
    // The map's tile cache, handed to the node's drawing (null: a cache of the view's own).
    const std::shared_ptr<MindMapImageCache> &imageCache() const { return m_imageCache; }
    void setImageCache(std::shared_ptr<MindMapImageCache> cache);
    // Whether the node's content is drawn. Each set drops the drawing child; YES makes a new one
    // over the whole bounds.
    bool displayNote() const { return m_displayNote; }
    void setDisplayNote(bool display);
    const std::shared_ptr<MindMapNoteDrawView> &drawView() const { return m_drawView; }

private:
    std::shared_ptr<MindMapNote> m_note;
    std::shared_ptr<MindMapImageCache> m_imageCache;
    bool m_displayNote = false;
    std::shared_ptr<MindMapNoteDrawView> m_drawView;
};
