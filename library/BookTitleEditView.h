#pragma once
// The in-place editor of a book's title in the library's book grid: a light veil over the grid's
// superview with a white box and a text field where the cell's title is. The grid is first given
// room below (a large bottom inset) and scrolled so the title is inside the window; when the field
// ends editing (Return, or a touch on the veil) the title goes to the grid controller, the inset is
// taken back and the editor removes itself.
// Thread contract: main thread only.
#include "library/TitleEditOverlay.h"

#include <memory>

class CvBook;
class CvBookCollectionViewCell;

namespace ui {
class CollectionView;
} // namespace ui

class BookTitleEditView : public TitleEditOverlay
{
public:
    using TitleEditOverlay::TitleEditOverlay;

    // Scrolls the cell's title into view and shows the editor over `grid`'s superview.
    static std::shared_ptr<BookTitleEditView> present(
        CvBookCollectionViewCell &cell, ui::CollectionView &grid);

    std::shared_ptr<CvBook> book;

private:
    void finishEditing(const QString &text) override;

    std::weak_ptr<ui::View> m_editorB; // the cell whose book gets the title
    std::weak_ptr<ui::View> m_grid;
};
