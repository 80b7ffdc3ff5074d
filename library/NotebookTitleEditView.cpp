/*
 * Opens a title editor over a table row and writes the result back when editing ends. present
 * changes the table first and measures the title's box afterwards, since scrolling moves it.
 * finishEditing reaches the row and the table through weak pointers, so an editor that outlives
 * either one skips that part.
 */
#include "library/NotebookTitleEditView.h"

#include "library/CvUserTableViewCell.h"
#include "model/CvTopic.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

std::shared_ptr<NotebookTitleEditView> NotebookTitleEditView::present(
    CvUserTableViewCell &cell, ui::TableView &table)
{
    ui::View *holder = table.superview();
    if (!holder)
        return nullptr;
    const ui::Label &title = *cell.textLabel();
    // Set before the offset, so that even the last row has room to scroll up.
    table.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });
    // A title below the window's bottom comes up by what it overshoots.
    if (const ui::View *root = table.window()) {
        const QRectF inRoot = title.convertRectTo(title.bounds(), root);
        // In a window 800 high, a title whose bottom lies at 830 raises the offset by 30.
        if (inRoot.bottom() > root->bounds().height()) {
            QPointF offset = table.contentOffset();
            offset.ry() += inRoot.bottom() - root->bounds().height();
            table.setContentOffset(offset);
        }
    }

    const QRectF box = title.convertRectTo(title.bounds(), holder);
    auto editor = std::make_shared<NotebookTitleEditView>(holder->bounds());
    editor->m_editor = cell.sharedFromThis();
    editor->m_table = table.sharedFromThis();
    holder->addSubview(editor);
    editor->showField(box, cell.topic ? cell.topic->title() : QString());
    return editor;
}

void NotebookTitleEditView::finishEditing(const QString &text)
{
    if (const auto cell = std::static_pointer_cast<CvUserTableViewCell>(m_editor.lock()))
        cell->setTitle(text);
    if (const auto table = std::static_pointer_cast<ui::TableView>(m_table.lock()))
        table->setContentInset(ui::EdgeInsets {});
}
