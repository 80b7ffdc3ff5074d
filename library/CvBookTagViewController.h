#pragma once
// The library's tag tree under a bar with an add button (a new first root tag, named in place) and
// an edit button (the tree's edit mode: row menus, drags and swipes). The application makes two:
// the shelf's, opened by the library's Tags button, and the root's, which edits the tags of chosen
// items and has no edit button. Hosts configure and load the tree through tagsView().
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookTagTableView;
namespace ui {
class Button;
}

class CvBookTagViewController : public ui::ViewController
{
public:
    static constexpr qreal kBarHeight = 44;
    static constexpr qreal kAddWidth = 300;
    static constexpr qreal kAddExtraHeight = 144;

    CvBookTagViewController();
    ~CvBookTagViewController() override;

    // Shows or hides the edit button for good (the root's tree has none).
    void setEditBtn(bool shown);
    CvBookTagTableView *tagsView() const { return m_tagsView.get(); }
    ui::View *barView() const { return m_barView.get(); }
    ui::Button *addTagBtn() const { return m_addTagBtn.get(); }
    // Null once removed.
    ui::Button *editBtn() const { return m_editBtn.get(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void editMode();
    void enableEditMode();
    void updateTableViewStatus();
    void addTag();

private:
    std::shared_ptr<CvBookTagTableView> m_tagsView;
    std::shared_ptr<ui::View> m_barView;
    std::shared_ptr<ui::Button> m_addTagBtn;
    std::shared_ptr<ui::Button> m_editBtn;
};
