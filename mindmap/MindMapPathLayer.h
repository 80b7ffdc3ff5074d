#pragma once
// One connection line of a dragged subtree in a float view (MindMapNoteFloatView): a shape layer
// that knows the note id of the child it runs to, so a re-layout bends the same layer.
// Thread contract: main thread only.
#include "platform/uikit/ShapeLayer.h"

#include <QString>

class MindMapPathLayer : public ui::ShapeLayer
{
public:
    QString noteid() const { return m_noteid; }
    void setNoteid(const QString &noteid) { m_noteid = noteid; }

private:
    QString m_noteid;
};
