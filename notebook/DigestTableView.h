#pragma once
// The outline table of a notebook. A stand-in until the outline is built: a plain table view whose
// typing state is stand-in state that tests set, and which records what the in-place title editor
// asks of it (CallTrace).
// Thread contract: main thread only.
#include "platform/uikit/TableView.h"

#include <memory>

class CvBookNote;
namespace ui {
class TextView;
}

class DigestTableView : public ui::TableView
{
public:
    explicit DigestTableView(const QRectF &frame = {});

    // True while text is being typed in the outline.
    bool writing() const { return m_writing; }
    // Stand-in state.
    void setWriting(bool writing) { m_writing = writing; }

    // ---- In-place title editing (recorded) --------------------------------------------------
    // Moves editing to the row under a point (outline coordinates).
    void startEditAtPoint(const QPointF &point);
    // Stores the edited text of a note's text number `subIndex` (recorded with the text).
    void setNoteTitle(ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex);
    // The overlay editing a row now, null when none.
    const std::shared_ptr<ui::View> &titleEditingView() const { return m_titleEditingView; }
    void setTitleEditingView(std::shared_ptr<ui::View> view) { m_titleEditingView = std::move(view); }

private:
    bool m_writing = false;
    std::shared_ptr<ui::View> m_titleEditingView;
};
