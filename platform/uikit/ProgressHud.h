#pragma once
// The progress display: a dark rounded box in the middle of a view with a spinner (indeterminate),
// a progress ring (determinate), a progress bar, a custom view or text alone, a message and an
// optional detail line. While shown it covers its view (or the frame it is given inside it),
// painted above native widgets such as web views, and takes its touches there, unless user
// interaction is off: then touches pass through to what lies below. It can dim the ground it
// covers. The spinner turns on the animation clock. Once hidden and removed it runs its was-hidden
// handler.
// Thread contract: main thread only.
#include "platform/uikit/ProgressHudStyle.h"
#include "platform/uikit/View.h"

#include <QString>
#include <functional>
#include <memory>

namespace ui {

class Label;

class ProgressHud : public View
{
public:
    enum class Mode { Indeterminate, Determinate, DeterminateHorizontalBar, CustomView, Text };

    static constexpr qreal kIndicatorSize = 37;
    static constexpr qreal kPadding = 20;
    static constexpr qreal kMinimumBoxSide = 100;
    static constexpr double kSpinnerPeriod = 1.0; // seconds per turn

    explicit ProgressHud(View *view);
    ~ProgressHud() override;

    // Makes a display covering the view, shows it and answers it; the view keeps it.
    static std::shared_ptr<ProgressHud> showHUDAddedTo(View *view, bool animated);
    // Hides and removes the topmost display of the view; false when it has none.
    static bool hideHUDForView(View *view, bool animated);
    static ProgressHud *HUDForView(View *view);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const ProgressHudStyle &style() const { return m_style; }
    void setStyle(const ProgressHudStyle &style);
    QString labelText() const;
    void setLabelText(const QString &text);
    QString detailsLabelText() const;
    void setDetailsLabelText(const QString &text);
    // Shown in CustomView mode where the indicator goes, at its frame's size (an empty view of
    // zero size leaves only the texts).
    ViewPtr customView() const { return m_customView; }
    void setCustomView(const ViewPtr &view);
    bool dimsBackground() const { return m_dimBackground; }
    void setDimsBackground(bool dims);
    // Runs once the display has hidden and left its view (after hide's fade and delay).
    void setWasHiddenHandler(std::function<void(ProgressHud &)> handler) { m_wasHidden = std::move(handler); }
    // 0 to 1, for Determinate and DeterminateHorizontalBar.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

    void show(bool animated);
    // Hides and removes the display (after `delay` seconds of the delayed-call clock).
    void hide(bool animated, double delay = 0);

    QRectF boxRect() const;
    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    QSizeF indicatorSize() const;
    void finishHiding();
    void applyLabelStyle();
    void updateSpinner();
    void stopSpinner();

    Mode m_mode = Mode::Indeterminate;
    qreal m_progress = 0;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<Label> m_details;
    ProgressHudStyle m_style;
    int m_spinnerTick = 0;
    ViewPtr m_customView;
    bool m_dimBackground = false;
    std::function<void(ProgressHud &)> m_wasHidden;
    double m_spinnerAngle = 0;
};

} // namespace ui
