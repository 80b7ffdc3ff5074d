#pragma once
// The dimming layer over the study workspace while the board panel is open: a touch ending on it
// closes the panel.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <functional>

class RidovezuzeDummyView : public ui::View
{
public:
    explicit RidovezuzeDummyView(const QRectF &frame = {});

    void setOnTouch(std::function<void()> closePanel) { m_closePanel = std::move(closePanel); }
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

private:
    std::function<void()> m_closePanel;
};
