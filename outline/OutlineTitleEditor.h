#pragma once
// Lays the text box over an outline row whose title, excerpt or comment is retyped in place: the
// note editing side above this folder. Whoever makes an outline that edits in place keeps one and
// sets it on the outline (DigestTableView::setTitleEditor); it outlives the outline's use of it.
// Thread contract: main thread only.
#include "outline/DigestTableView.h"

class OutlineTitleEditor
{
public:
    virtual ~OutlineTitleEditor() = default;
    virtual void beginTitleEdit(DigestTableView &outline, const DigestTableView::TitleEdit &edit) = 0;
};
