#pragma once
// The dimmed ground behind the flashcard review's contents overlay: a touch that ends on it
// closes the overlay through its editor's handler.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <functional>

class FlashDummyView : public ui::View
{
public:
    explicit FlashDummyView(const QRectF &frame);

    // What closes the overlay (the card editor's dismissContents); empty: nothing.
    void setEditView(std::function<void()> dismissContents)
    {
        m_dismissContents = std::move(dismissContents);
    }

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;

private:
    std::function<void()> m_dismissContents;
};
