#pragma once
// The reader pane's page slider as one reader drives it: the slider over the pages of the open
// document, the label that names the page it points at, and the progress bar and caption that
// share the slider's place while a long job runs.
//
// The pane owns the controls and hands them to its active reader; a reader that stops being active
// gets nulls and drives nothing. Every operation does nothing for a control it does not hold.
// The label is shown while the page moves and hides kLabelHideMs after the last move (a pending
// hide is keyed to this part and dropped with it).
// Thread contract: main thread only.
#include <QString>

#include <memory>

namespace ui {
class Label;
class ProgressView;
class Slider;
} // namespace ui

class PageSlider
{
public:
    PageSlider() = default;
    ~PageSlider();
    PageSlider(const PageSlider &) = delete;
    PageSlider &operator=(const PageSlider &) = delete;

    static constexpr int kLabelHideMs = 2000;

    // The pane's controls (null: none held).
    void setControls(std::shared_ptr<ui::Slider> slider, std::shared_ptr<ui::Label> label,
        std::shared_ptr<ui::ProgressView> progressView, std::shared_ptr<ui::Label> progressInfo);
    const std::shared_ptr<ui::Slider> &fSlider() const { return m_slider; }
    void setFSlider(std::shared_ptr<ui::Slider> slider) { m_slider = std::move(slider); }
    const std::shared_ptr<ui::Label> &sliderLabel() const { return m_label; }
    void setSliderLabel(std::shared_ptr<ui::Label> label) { m_label = std::move(label); }

    // The slider runs over pages 1 to `count` (1 to 0 for a document without pages).
    void setPageCount(int count);
    // Shown: the slider enabled and opaque with its label, the progress bar and caption hidden.
    // Hidden: slider and label transparent, the slider disabled, the progress bar back at 0.
    void showSlider(bool shown);
    // The page the slider points at (its value truncated; 0 without a slider).
    int page() const;
    // Puts the thumb on a 1-based page without naming it.
    void setPage(int page);
    // The document turned to a 1-based page of `count`: the thumb goes there and the label says
    // "page / count" until it hides.
    void showPage(int page, int count);
    // The last page of the slider (0 without a slider).
    int maximum() const;
    // The label says `text` until it hides (an EPUB's place in its spine page and in the book).
    void showPlace(const QString &text);
    // The progress bar and its caption show (page counting runs); its value, 0 to 1.
    void showProgress();
    void setProgress(double share);
    // The user moves the thumb: the label says "page / last page of the slider".
    void refreshSliderLabel();
    // The label shows now and hides kLabelHideMs after the last call.
    void showSliderLabel();
    void delayHideSliderLabel();
    // Drops a pending hide (the label stays as it is).
    void cancelPendingHide();

private:
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::Label> m_progressInfo;
};
