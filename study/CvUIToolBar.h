#pragma once
// The reader pane's tool bar along its lower edge: the page slider with its page label, the
// page-counting progress bar with its caption (in the slider's place while an EPUB counts its
// pages), the layout button that switches between paged and vertical layout, and the contents
// button. The pane hands
// the slider, label, bar and caption to its active reader, which alone drives them; the bar only
// places them and forwards its controls' actions to the handlers the pane sets.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "study/CvUIToolBarStyle.h"

#include <functional>
#include <memory>

class BookViewController;
namespace ui {
class Button;
class Label;
class ProgressView;
class Slider;
} // namespace ui

class CvUIToolBar : public ui::View
{
public:
    explicit CvUIToolBar(const QRectF &frame = {});
    ~CvUIToolBar() override;

    const std::shared_ptr<ui::Slider> &slider() const { return m_slider; }
    const std::shared_ptr<ui::Label> &sliderLabel() const { return m_sliderLabel; }
    const std::shared_ptr<ui::ProgressView> &progressView() const { return m_progressView; }
    const std::shared_ptr<ui::Label> &progressInfo() const { return m_progressInfo; }
    const std::shared_ptr<ui::Button> &layoutButton() const { return m_layoutButton; }
    // The contents button at the bar's left end (it opens the book's contents popover).
    const std::shared_ptr<ui::Button> &contentsButton() const { return m_contentsButton; }

    // What the controls do: the slider moving (sliderChanged) and let go (touchUp), the layout
    // button tapped.
    struct Actions
    {
        std::function<void()> sliderChanged;
        std::function<void()> touchUp;
        std::function<void()> layoutSwitch;
        std::function<void()> showContents;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }

    // Re-reads the active reader (null: none): the page controls show only while a book with
    // pages is open.
    void willAppear(BookViewController *reader);

    void layoutSubviews() override;

    const CvUIToolBarStyle &style() const { return m_style; }

private:
    const CvUIToolBarStyle m_style;
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::Label> m_sliderLabel;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::Label> m_progressInfo;
    std::shared_ptr<ui::Button> m_layoutButton;
    std::shared_ptr<ui::Button> m_contentsButton;
    Actions m_actions;
};
