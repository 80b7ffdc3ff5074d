#pragma once
// The modal pane in which the user picks the notebook that receives copied notes (or a shared
// notebook file): a title across the top, a close button at its top left and, below the title,
// the library's notebook chooser, borrowed while the pane is on screen and handed back when it
// leaves, so the library home can show it again. The chooser does the work and posts
// DismissClone, which closes the pane, as does the close button.
// One pane lives as long as the reader pane; whoever presents it first sets its holder and title.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvUITopicSelectController;
namespace ui {
class Button;
class Image;
class Label;
class View;
} // namespace ui

class CvUICloneController : public ui::ViewController
{
public:
    CvUICloneController();
    ~CvUICloneController() override;

    // The controller that presented the pane and takes it down (a back reference).
    ui::ViewController *holderController() const { return m_holderController; }
    void setHolderController(ui::ViewController *holder) { m_holderController = holder; }
    // The library's notebook chooser, shared with the library home.
    CvUITopicSelectController *selectController() const { return m_selectController.get(); }
    void setSelectController(std::shared_ptr<CvUITopicSelectController> chooser);

    // Null before the view is loaded.
    ui::Button *dismissButton() const { return m_dismissButton.get(); }
    ui::Label *titleLabel() const { return m_titleLabel.get(); }
    ui::View *containerView() const { return m_containerView.get(); }

    // The close button and DismissClone: the holder takes the pane down, animated.
    void dismiss(const void *sender);
    // Transparent, 22 by 22 points at the screen's scale, crossed by two 2-point diagonals.
    static ui::Image defaultImageForDismissButton();

    void loadView() override;
    void viewDidLoad() override;
    // Takes in the chooser's view, filling the area below the title.
    void viewWillAppear(bool animated) override;
    // Hands the chooser's view back.
    void viewWillDisappear(bool animated) override;

    static constexpr double kTitleHeight = 54;

private:
    ui::ViewController *m_holderController = nullptr;
    std::shared_ptr<CvUITopicSelectController> m_selectController;
    std::shared_ptr<ui::Button> m_dismissButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_containerView;
};
