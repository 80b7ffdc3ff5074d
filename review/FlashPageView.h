#pragma once
// One page of the card editor: holds a note card as its first subview and, once a flashcard flip
// is built, the flip view over it. A stand-in until flashcard review is built: no flip view is
// ever made (flipView() answers null, so the card always shows its question side without flip),
// and its pan recogniser (one touch) stays disabled.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <memory>

namespace ui {
class PanGestureRecognizer;
}

class FlashPageView : public ui::View
{
public:
    explicit FlashPageView(const QRectF &frame);
    ~FlashPageView() override;

    // The card the page holds (its first subview), null when empty.
    ui::View *card() const;
    // The flip view of a flashcard; null before a flip is built.
    ui::View *flipView() const { return nullptr; }
    ui::PanGestureRecognizer *panRecognizer() const { return m_panRecognizer.get(); }

private:
    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
};
