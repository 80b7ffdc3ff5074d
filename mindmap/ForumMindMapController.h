#pragma once
// The mind map of one note's subtree, or of one notebook, read-only in a modal form sheet over the
// window: a map view filling the sheet (below a title label when the presenter asks for room for
// one) and a "Close" button in the navigation bar. The map loads again each time the sheet is about
// to show, zoomed to its whole content with no filter. Being read-only it never writes to the store.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookNote;
class CvTopic;
class MindMapScrollView;

namespace ui {
class Button;
class Image;
class Label;
}

class ForumMindMapController : public ui::ViewController
{
public:
    static constexpr qreal kPreferredSide = 500;
    static constexpr qreal kViewSide = 600;

    ForumMindMapController();

    // The note whose subtree is shown.
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    void setNote(std::shared_ptr<CvBookNote> note);
    // The notebook whose map is shown (null when only a note is given).
    std::shared_ptr<CvTopic> topic() const { return m_topic; }
    void setTopic(std::shared_ptr<CvTopic> topic);
    // Leaves room for titleLabel above the map.
    bool titleBar() const { return m_titleBar; }
    void setTitleBar(bool titleBar);
    // A title label and a dismiss button the presenter may supply.
    const std::shared_ptr<ui::Label> &titleLabel() const { return m_titleLabel; }
    void setTitleLabel(std::shared_ptr<ui::Label> label);
    const std::shared_ptr<ui::Button> &dismissButton() const { return m_dismissButton; }
    void setDismissButton(std::shared_ptr<ui::Button> button);
    // The controller that presents this one and dismisses it again; not owned.
    void setHolderController(const std::shared_ptr<ui::ViewController> &holder);
    std::shared_ptr<ui::ViewController> holderController() const { return m_holderController.lock(); }

    // Made by loadView.
    const std::shared_ptr<MindMapScrollView> &mindmapView() const { return m_mindmapView; }

    // "Close": the window's root controller takes down what it presented.
    void dismissModalViewController();
    // The holder takes down what it presented.
    void dismiss();
    // A 22-point cross of two diagonals, for the dismiss button.
    static ui::Image defaultImageForDismissButton();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    std::shared_ptr<CvBookNote> m_note;
    std::shared_ptr<CvTopic> m_topic;
    std::shared_ptr<MindMapScrollView> m_mindmapView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_dismissButton;
    std::weak_ptr<ui::ViewController> m_holderController;
    bool m_titleBar = false;
};
