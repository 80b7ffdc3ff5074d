#pragma once
// What a DisplayModel tells its owner (the view handle PdfModel). Besides these, the owner answers
// the engine's password request during loading and keeps searches going.
// Thread contract: called on the display model's thread (the reader's main thread or a worker
// holding a use count of the handle).

#include "pdf/PasswordUI.h"
#include "pdf/TextSearchTracker.h"

class DisplayModel;

class DisplayModelCallback : public PasswordUI, public TextSearchTracker
{
public:
    virtual void Repaint() = 0;
    virtual void PageChanged(int pageNo) = 0;
    virtual void CanvasSizeChanged(int width, int height) = 0;
    // An automatic render request of a page (the display model scrolled to it).
    virtual void RenderPage(int pageNo) = 0;
    virtual int ScreenResolution() const { return 96; }
    // The model is being destroyed: drop its waiting renders and cached bitmaps.
    virtual void CleanUp(DisplayModel *model) = 0;
};
