#pragma once
// The plain base of the OpenGL drawing view: a transparent view that remembers it was touched
// (popTouch answers and clears it) and offers hooks its subclasses fill in (bind runs before
// every render).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class OGLView : public ui::View
{
public:
    explicit OGLView(const QRectF &frame = {});

    // Whether a touch began since the last call.
    bool popTouch();

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;

protected:
    virtual void initialize() { }
    virtual void resize(const QSizeF &) { }
    virtual void bind() { }

private:
    bool m_touched = false;
};
