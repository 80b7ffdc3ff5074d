#pragma once
// One row of the notebook list: the notebook's title, a picture of its mind map, its note count
// and, in manage mode, a clone button and a menu button (rename, delete).
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvTopic;
class CvUIUserSwitchController;
namespace ui {
class Button;
class ImageView;
}

class CvUserTableViewCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier;
    static constexpr qreal kRowHeight = 160;

    CvUserTableViewCell();
    ~CvUserTableViewCell() override;

    std::shared_ptr<CvTopic> topic;
    // The owning list (not owned; it outlives its rows).
    CvUIUserSwitchController *controller = nullptr;

    ui::Button *menuBtn() const { return m_menuBtn.get(); }
    ui::Button *cloneBtn() const { return m_cloneBtn.get(); }
    ui::ImageView *boardThumb() const { return m_boardThumb.get(); }
    ui::View *noteCountView() const { return m_noteCountView.get(); }

    void layoutSubviews() override;

    // ---- Row commands ---------------------------------------------------------------------------
    // The row menu in a popover beside `sender`: rename and delete.
    void menuClick(ui::View *sender);
    // Copies the notebook through a package into a new notebook titled with the time of the copy.
    void cloneNotebook();
    // The title typed in place over the row.
    void renameNotebookTitle();
    // The new title: its own title again changes nothing.
    void setTitle(const QString &title);
    // Asks before deleting; a book's only notebook and a notebook open in the workspace stay.
    void delNotebook();

private:
    std::shared_ptr<ui::Button> m_menuBtn;
    std::shared_ptr<ui::Button> m_cloneBtn;
    std::shared_ptr<ui::ImageView> m_boardThumb;
    std::shared_ptr<ui::View> m_noteCountView;
};
