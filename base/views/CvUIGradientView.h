#pragma once
// A plain view with no behaviour of its own; the note popover editor lays one over the root view
// at alpha 0.4, behind its popover.
#include "platform/uikit/View.h"

class CvUIGradientView : public ui::View
{
public:
    using ui::View::View;
};
