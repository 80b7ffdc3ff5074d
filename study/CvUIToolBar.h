#pragma once
// The reader pane's tool bar along its lower edge: the page slider with its page label, the
// page-counting progress bar with its caption (in the slider's place while an EPUB counts its
// pages), the layout button that switches between paged and vertical layout, and the contents
// button. It also holds the reader pane's other controls (Controls), which wait hidden. The pane hands
// the slider, label, bar and caption to its active reader, which alone drives them; the bar only
// places them and forwards its controls' actions to the handlers the pane sets.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "study/CvUIToolBarStyle.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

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
        // The held history buttons and layout button (the layout menu points at the button).
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void(ui::View *sender)> multiView;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }

    // Re-reads the active reader (null: none): the page controls show only while a book with
    // pages is open.
    void willAppear(BookViewController *reader);

    // ---- The controls the bar holds for the reader pane -----------------------------------------
    // The history, undo, page, tool, comment, layout, user and browser buttons, the drawing bar
    // (line, pen, brush, eraser, palette, Done) and the study bar (three stroke widths, Done), each
    // at its place for a bar 768 wide (the bar's width changes move them by their autoresizing) and
    // with its picture. Which of them show for the active reader, and the marks of the current
    // tool, come with the tool modes; until then they wait hidden, with the drawing bar, the study
    // bar and the tool underline (focusView). The layout button opens the layout menu; the history
    // buttons step the readers back and forward; the others are not connected yet.
    struct Controls
    {
        std::shared_ptr<ui::Button> userBtn, browserBtn, gobackBtn, goforwardBtn, commentBtn, multiviewBtn,
            pageupBtn, pagedownBtn, undoBtn, redoBtn, panHighlightBtn, textHighlightBtn, rectHighlightBtn,
            lassoHighlightBtn, pencilHighlightBtn;
        std::shared_ptr<ui::Button> doneBtn, lineBtn, penBtn, brushBtn, eraserBtn, paletteBtn;
        std::shared_ptr<ui::Button> doneStudyBtn, width1Btn, width2Btn, width3Btn;
    };
    const Controls &controls() const { return m_controls; }
    const std::shared_ptr<ui::View> &drawBar() const { return m_drawBar; }
    const std::shared_ptr<ui::View> &studyBar() const { return m_studyBar; }
    const std::shared_ptr<ui::View> &focusView() const { return m_focusView; }
    // Every held button with the picture it shows (the stroke widths draw theirs and have none).
    QList<std::pair<ui::Button *, QString>> buttonImages() const;
    // The pictures and colours for the theme.
    void updateUI();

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
    // Makes the held controls (see Controls).
    void buildHeldControls();
    Controls m_controls;
    std::shared_ptr<ui::View> m_drawBar;
    std::shared_ptr<ui::View> m_studyBar;
    std::shared_ptr<ui::View> m_focusView;
};
