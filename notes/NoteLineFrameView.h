#pragma once
// The note line's root view. It is wider than what it shows (the column can be closed down to its
// pane switch) and lies over the reader, so it never takes a click itself: a click on an empty
// part reaches the view below it, a click on one of its subviews reaches that subview.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class NoteLineFrameView : public ui::View
{
public:
    using ui::View::View;

    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;
};
