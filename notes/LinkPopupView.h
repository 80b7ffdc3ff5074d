#pragma once
// The popup of a document link or foot note beside the note line. A stand-in until the link
// popups are built: an empty card frame that the note line slides in and out, and the position
// of the card it points at (setYOff, -1000 for none).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <memory>

class LinkPopupView : public ui::View
{
public:
    // `hasNoteLine`: the column is open beside the popup.
    LinkPopupView(const QRectF &frame, bool hasNoteLine);
    ~LinkPopupView() override;

    bool hasNoteLine() const { return m_hasNoteLine; }
    // The card frame: the popup's content, left of the column.
    ui::View *editFrameView() const { return m_editFrameView.get(); }
    float yOff() const { return m_yOff; }
    void setYOff(float yOff) { m_yOff = yOff; }

private:
    bool m_hasNoteLine;
    float m_yOff = -1000;
    std::shared_ptr<ui::View> m_editFrameView;
};
