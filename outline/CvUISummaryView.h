#pragma once
// A plain container of the outline's family with no behaviour of its own: the reader pane's contents
// controller lays it over its whole view (flexible width and height) and puts its contents table,
// search results and search bar in it.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class CvUISummaryView : public ui::View
{
public:
    using ui::View::View;
};
