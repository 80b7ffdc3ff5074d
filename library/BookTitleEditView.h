#pragma once
// The in-place editor of a book's title in the library's book grid: a light veil over the grid's
// superview with a white box and a text field where the cell's title is. The grid is first given
// room below (a large bottom inset) and scrolled so the title is inside the window; when the field
// ends editing (Return, or a touch on the veil) the title goes to the grid controller, the inset is
// taken back and the editor removes itself.
// Thread contract: main thread only.
#include "platform/uikit/TextFieldDelegate.h"
#include "platform/uikit/View.h"

#include <memory>

class CvBook;
class CvBookCollectionViewCell;

namespace ui {
class CollectionView;
class TextField;
} // namespace ui

class BookTitleEditView : public ui::View, private ui::TextFieldDelegate
{
public:
    static constexpr qreal kExtraBottomInset = 1000;
    static constexpr int kFocusDelayMs = 500;

    explicit BookTitleEditView(const QRectF &frame);
    ~BookTitleEditView() override;

    // Scrolls the cell's title into view and shows the editor over `grid`'s superview.
    static std::shared_ptr<BookTitleEditView> present(
        CvBookCollectionViewCell &cell, ui::CollectionView &grid);

    ui::TextField *textView() const { return m_textView.get(); }
    std::shared_ptr<CvBook> book;

    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

private:
    bool textFieldShouldReturn(ui::TextField *textField) override;
    void textFieldDidEndEditing(ui::TextField *textField) override;

    std::shared_ptr<ui::TextField> m_textView;
    std::weak_ptr<ui::View> m_editorB; // the cell whose book gets the title
    std::weak_ptr<ui::View> m_grid;
    bool m_ended = false;
};
