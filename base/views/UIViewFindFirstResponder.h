#pragma once
// The first responder inside a view tree: the view itself when it is first responder, else the
// first hit of a depth-first search of its subviews in order (parent before children); null when
// none is.
#include "platform/uikit/View.h"

ui::View *findFirstResponder(ui::View *view);
