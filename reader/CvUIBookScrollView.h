#pragma once
// The reader's own scroll view over its column of pages. In continuous vertical scrolling it is
// what zooms: the scroll wheel with a modifier key zooms it a step at a time about the pointer
// (WheelZoomStep); without a modifier, or in horizontal paging, the wheel scrolls as usual.
// Thread contract: main thread only. The reader is held weakly.
#include "platform/uikit/ScrollView.h"

#include <memory>

class BookViewController;

class CvUIBookScrollView : public ui::ScrollView
{
public:
    using ui::ScrollView::ScrollView;

    BookViewController *controller() const { return m_controller.lock().get(); }
    void setController(const std::shared_ptr<BookViewController> &reader) { m_controller = reader; }

    bool scrollWheel(ui::Event &event) override;

private:
    std::weak_ptr<BookViewController> m_controller;
};
