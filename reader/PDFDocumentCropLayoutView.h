#pragma once
// The content view of the crop screen: a plain container that takes every touch, so the knobs of
// the overlay inside it answer even where they hang over the page controller's view.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class PDFDocumentCropLayoutView : public ui::View
{
public:
    using ui::View::View;

    bool pointInside(const QPointF &point, const ui::Event *event) const override;
};
