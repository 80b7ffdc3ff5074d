#pragma once
// The in-place editor of a tag's name in the library's tag tree: a light veil over the window with a
// white box and a text field over the tag's title. When the field ends editing (Return, or a click
// on the veil outside the box) the tree gets the name (setTagTitle), its bottom inset goes back and
// the editor removes itself.
// Thread contract: main thread only.
#include "library/TitleEditOverlay.h"

#include <memory>

class CvBookTag;
class CvBookTagTableView;

class TagTitleEditView : public TitleEditOverlay
{
public:
    static constexpr qreal kFieldFontSize = 18;

    using TitleEditOverlay::TitleEditOverlay;

    // Shows the editor over `tree`'s window with the field at `box` (in the tree's coordinates),
    // scrolling the tree first so that the box is inside the window; null when the tree is in no
    // window.
    static std::shared_ptr<TagTitleEditView> present(
        CvBookTagTableView &tree, const std::shared_ptr<CvBookTag> &tag, const QRectF &box);

    std::shared_ptr<CvBookTag> booktag;

private:
    void finishEditing(const QString &text) override;

    std::weak_ptr<ui::View> m_editor; // the tree
};
