#pragma once
// A long press that no other recognizer can hold back: it begins after its delay even while
// another gesture of the same touches (a scroll view's pan, say) is running.
// Thread contract: main thread only.
#include "platform/uikit/LongPressGestureRecognizer.h"

class UnpreventableUILongPressGestureRecognizer : public ui::LongPressGestureRecognizer
{
public:
    using ui::LongPressGestureRecognizer::LongPressGestureRecognizer;
    bool canBePreventedByGestureRecognizer(const ui::GestureRecognizer *) const override { return false; }
};
