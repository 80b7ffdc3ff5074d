/*
 * Makes room below the grid, scrolls the cell's title into the window, and only then measures
 * where the field goes. When editing ends, the text goes to the cell's controller and the inset is
 * cleared. The cell and the grid are held weakly in between, so each is checked again before use.
 */
#include "library/BookTitleEditView.h"

#include "library/CvBookCollectionViewCell.h"
#include "library/CvUITopicSwitchController.h"
#include "model/CvModelTool.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

std::shared_ptr<BookTitleEditView> BookTitleEditView::present(
    CvBookCollectionViewCell &cell, ui::CollectionView &grid)
{
    ui::View *holder = grid.superview();
    if (!holder)
        return nullptr;
    const ui::Label &title = *cell.titleLabel();
    grid.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });

    // Bring the title inside the window: up when it ends below it, down when it starts above it.
    if (const ui::View *root = grid.window()) {
        QPointF offset = grid.contentOffset();
        const QRectF inRoot = title.convertRectTo(title.bounds(), root);
        if (inRoot.bottom() > root->bounds().height())
            offset.ry() += inRoot.bottom() - root->bounds().height();
        grid.setContentOffset(offset);
        // Measured again because the first scroll moved the title. With a top at -30 the offset
        // drops by 30, which brings the top edge to 0; for a title taller than the window the top
        // wins.
        const QRectF moved = title.convertRectTo(title.bounds(), root);
        if (moved.top() < 0) {
            offset.ry() += moved.top();
            grid.setContentOffset(offset);
        }
    }

    // Taken after both scrolls, as an earlier box would put the field where the title used to be.
    const QRectF box = title.convertRectTo(title.bounds(), holder);
    auto editor = std::make_shared<BookTitleEditView>(holder->bounds());
    editor->m_editorB = cell.sharedFromThis();
    editor->m_grid = grid.sharedFromThis();
    editor->book = cell.book;
    holder->addSubview(editor);
    editor->showField(box, cell.book ? CvModelTool::sharedInstance()->getBookTitle(cell.book) : QString());
    return editor;
}

void BookTitleEditView::finishEditing(const QString &text)
{
    const auto cell = std::static_pointer_cast<CvBookCollectionViewCell>(m_editorB.lock());
    if (cell && cell->controller && book)
        cell->controller->setTitle(text, book);
    if (const auto grid = std::static_pointer_cast<ui::CollectionView>(m_grid.lock()))
        grid->setContentInset(ui::EdgeInsets {});
}
