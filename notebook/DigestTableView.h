#pragma once
// The outline table of a notebook. A stand-in until the outline is built: a plain table view that
// is never typed into.
// Thread contract: main thread only.
#include "platform/uikit/TableView.h"

class DigestTableView : public ui::TableView
{
public:
    explicit DigestTableView(const QRectF &frame = {});

    // True while text is being typed in the outline.
    bool writing() const { return false; }
};
