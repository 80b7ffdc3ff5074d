#pragma once
// The two strips above the library's book grid: the search bar and the add-file button, then the
// edit button, the Recent / Name / Date segments and the cloud button over a one-point separator.
// It places them for the widths of the grid's view and of the window's root view, and gives them
// the theme's colours; the grid controller wires their actions.
// Thread contract: main thread only.
#include <QString>
#include <memory>

class FUISegmentedControl;

namespace ui {
class Button;
class SearchBar;
class View;
} // namespace ui

class BookGridHeader
{
public:
    static constexpr qreal kHeight = 90;

    // Adds the strips to `view` (at its top, following its width).
    explicit BookGridHeader(ui::View &view);
    ~BookGridHeader();

    ui::SearchBar *searchBar() const { return m_searchBar.get(); }
    ui::Button *addBtn() const { return m_addBtn.get(); }
    ui::Button *editBtn() const { return m_editBtn.get(); }
    FUISegmentedControl *sortSegment() const { return m_sortSegment.get(); }
    ui::Button *cloudBtn() const { return m_cloudBtn.get(); }
    ui::View *lineView() const { return m_lineView.get(); }
    ui::View *line() const { return m_line.get(); }

    // Places the controls for a grid view `viewWidth` wide in a root view `rootWidth` wide: the
    // cloud button leaves a narrow view, the edit button a narrow window, the search bar fills the
    // room before the add button and the segments stay centred.
    void layout(qreal viewWidth, qreal rootWidth);
    // The theme's colours on the controls; the cloud button shows "Done" in cloud setting mode.
    void refreshUI(bool cloudSettingMode);
    void updateCloudButton(bool cloudSettingMode);

private:
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::Button> m_addBtn;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::Button> m_editBtn;
    std::shared_ptr<FUISegmentedControl> m_sortSegment;
    std::shared_ptr<ui::Button> m_cloudBtn;
    std::shared_ptr<ui::View> m_line;
};
