#pragma once
// The note editing side's title editor as outline tests need it: each edit the outline hands over
// goes to `onEdit` (the real editor lives above the outline). A test sets it on its outline
// (DigestTableView::setTitleEditor).
#include "outline/OutlineTitleEditor.h"

#include <functional>
#include <utility>

namespace vltest {

class FakeOutlineTitleEditor : public OutlineTitleEditor
{
public:
    using Edit = std::function<void(DigestTableView &outline, const DigestTableView::TitleEdit &edit)>;
    explicit FakeOutlineTitleEditor(Edit onEdit)
        : onEdit(std::move(onEdit))
    {
    }
    void beginTitleEdit(DigestTableView &outline, const DigestTableView::TitleEdit &edit) override
    {
        onEdit(outline, edit);
    }
    Edit onEdit;
};

} // namespace vltest
