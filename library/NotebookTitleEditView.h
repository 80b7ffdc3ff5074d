#pragma once
// The in-place editor of a notebook's title in the notebook list: a light veil over the table's
// superview with a white box and a text field where the row's title is. The table first gets room
// below (a large bottom inset) and scrolls a row near the window's bottom up; when the field ends
// editing (Return, or a touch on the veil outside the box) the row gets the title, the inset goes
// back and the editor removes itself.
// Thread contract: main thread only.
#include "library/TitleEditOverlay.h"

#include <memory>

class CvUserTableViewCell;

namespace ui {
class TableView;
} // namespace ui

class NotebookTitleEditView : public TitleEditOverlay
{
public:
    using TitleEditOverlay::TitleEditOverlay;

    // Scrolls the row's title into the window and shows the editor over `table`'s superview; null
    // when the table is in no view.
    static std::shared_ptr<NotebookTitleEditView> present(CvUserTableViewCell &cell, ui::TableView &table);

private:
    void finishEditing(const QString &text) override;

    std::weak_ptr<ui::View> m_editor; // the row whose notebook gets the title
    std::weak_ptr<ui::View> m_table;
};
