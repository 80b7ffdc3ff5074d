#pragma once
// The canvas of the notebook pane's mind map. A stand-in until the mind map is built: a plain view
// that answers whether text is being typed on it (stand-in state that tests set).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class MindMapCanvas : public ui::View
{
public:
    explicit MindMapCanvas(const QRectF &frame = {});

    // True while text is being typed on the canvas.
    bool writing() const { return m_writing; }
    // Stand-in state.
    void setWriting(bool writing) { m_writing = writing; }

private:
    bool m_writing = false;
};
