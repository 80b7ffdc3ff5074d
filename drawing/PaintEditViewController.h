#pragma once
// The carrier of a page drawing's view: a controller whose view is one PaintGLView, made 100 x 100
// points and resized with its parent. It keeps no state of its own.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class PaintGLView;

class PaintEditViewController : public ui::ViewController
{
public:
    void loadView() override;
    // The drawing view (loads it).
    PaintGLView &paintView();
};
