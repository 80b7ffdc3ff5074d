#pragma once
// The bar across the top of the reader pane: the root, home, books, contents and font buttons, a
// title button with the title label over it, the mark button and a one-point line along its foot.
// The reader pane makes the buttons and wires their actions; the bar lays them out:
//   - the books button shows only on a study board at least 640 points wide;
//   - the title button and label span from x 170 to 170 from the right edge, and hide when that
//     leaves them less than 60 points;
//   - the home button reads "Close" (no images) with the notebook beside the document, nothing over
//     the document alone.
// hideRootButton and showRootButton place the home and books buttons beside the root button.
// Every field may be missing: the layout leaves out what is not there.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <memory>

class CvUIRidovezuzeController;
namespace ui {
class Button;
class Label;
} // namespace ui

class CvUINavigationBar : public ui::View
{
public:
    // Narrower than this, the books button hides; the title needs at least kMinTitleWidth.
    static constexpr qreal kBooksButtonBoardWidth = 640;
    static constexpr qreal kTitleInset = 170;
    static constexpr qreal kMinTitleWidth = 60;
    static constexpr qreal kTitleBottomInset = 22;

    explicit CvUINavigationBar(const QRectF &frame = {});
    ~CvUINavigationBar() override;

    void layoutSubviews() override;
    // The root button hides (shows); the home and books buttons go 3 and 55 points (52 and 104)
    // right of its place.
    void hideRootButton();
    void showRootButton();
    // The title button's touch-down and touch-up: nothing.
    void touchDown(ui::View *sender);
    void touchUp(ui::View *sender);

    // The study board whose width and display mode the layout follows (none: a narrow board in
    // no mode).
    void setStudyBoard(std::weak_ptr<CvUIRidovezuzeController> board) { m_board = std::move(board); }

    // The bar's parts; setting one adds it to the bar (replacing the one before).
    ui::View *border() const { return m_border.get(); }
    void setBorder(std::shared_ptr<ui::View> view) { adopt(m_border, std::move(view)); }
    ui::Button *booksBtn() const { return m_booksBtn.get(); }
    void setBooksBtn(std::shared_ptr<ui::Button> button) { adopt(m_booksBtn, std::move(button)); }
    ui::Button *fontBtn() const { return m_fontBtn.get(); }
    void setFontBtn(std::shared_ptr<ui::Button> button) { adopt(m_fontBtn, std::move(button)); }
    ui::Label *title() const { return m_title.get(); }
    // The label's text turns black.
    void setTitle(std::shared_ptr<ui::Label> label);
    ui::Button *homeBtn() const { return m_homeBtn.get(); }
    void setHomeBtn(std::shared_ptr<ui::Button> button) { adopt(m_homeBtn, std::move(button)); }
    ui::Button *contentsBtn() const { return m_contentsBtn.get(); }
    void setContentsBtn(std::shared_ptr<ui::Button> button) { adopt(m_contentsBtn, std::move(button)); }
    ui::Button *titleBtn() const { return m_titleBtn.get(); }
    void setTitleBtn(std::shared_ptr<ui::Button> button) { adopt(m_titleBtn, std::move(button)); }
    ui::Button *rootBtn() const { return m_rootBtn.get(); }
    void setRootBtn(std::shared_ptr<ui::Button> button) { adopt(m_rootBtn, std::move(button)); }
    ui::Button *markBtn() const { return m_markBtn.get(); }
    void setMarkBtn(std::shared_ptr<ui::Button> button) { adopt(m_markBtn, std::move(button)); }

private:
    template <typename T> void adopt(std::shared_ptr<T> &field, std::shared_ptr<T> view)
    {
        if (field && field->superview() == this)
            field->removeFromSuperview();
        field = std::move(view);
        if (field)
            addSubview(field);
    }
    // The root button's frame moved right by `home` and `books` for the two buttons.
    void placeBesideRoot(qreal home, qreal books);

    std::weak_ptr<CvUIRidovezuzeController> m_board;
    std::shared_ptr<ui::View> m_border;
    std::shared_ptr<ui::Button> m_booksBtn;
    std::shared_ptr<ui::Button> m_fontBtn;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Button> m_homeBtn;
    std::shared_ptr<ui::Button> m_contentsBtn;
    std::shared_ptr<ui::Button> m_titleBtn;
    std::shared_ptr<ui::Button> m_rootBtn;
    std::shared_ptr<ui::Button> m_markBtn;
};
