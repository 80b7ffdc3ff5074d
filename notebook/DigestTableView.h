#pragma once
// The outline table of a notebook. A stand-in until the outline is built: a plain table view whose
// typing state is stand-in state that tests set.
// Thread contract: main thread only.
#include "platform/uikit/TableView.h"

class DigestTableView : public ui::TableView
{
public:
    explicit DigestTableView(const QRectF &frame = {});

    // True while text is being typed in the outline.
    bool writing() const { return m_writing; }
    // Stand-in state.
    void setWriting(bool writing) { m_writing = writing; }

private:
    bool m_writing = false;
};
