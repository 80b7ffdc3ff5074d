/*
 * Puts the shared title editor over one row of the tag tree and hands the typed name back to that
 * tree. present scrolls the row into the window and builds the editor in window coordinates;
 * finishEditing stores the name and undoes the inset. The tree is held weakly, so an editor that
 * outlives it stores nothing.
 */
#include "library/TagTitleEditView.h"

#include "library/CvBookTagTableView.h"
#include "model/CvBookTag.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

std::shared_ptr<TagTitleEditView> TagTitleEditView::present(
    CvBookTagTableView &tree, const std::shared_ptr<CvBookTag> &tag, const QRectF &box)
{
    ui::Window *window = tree.window();
    if (!window || !tag)
        return nullptr;
    tree.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });
    // A box below the window's bottom comes up by what it overshoots, one above its top down.
    QRectF inWindow = tree.convertRectTo(box, window);
    const qreal bottom = window->bounds().height();
    QPointF offset = tree.contentOffset();
    // In a window 800 high, a box bottom at 850 adds 50 to the offset; a top at -30 takes 30 off.
    if (inWindow.bottom() > bottom)
        offset.ry() += inWindow.bottom() - bottom;
    else if (inWindow.top() < 0)
        offset.ry() += inWindow.top();
    if (offset != tree.contentOffset()) {
        tree.setContentOffset(offset);
        // Scrolling moved the row, so its place in the window is computed again.
        inWindow = tree.convertRectTo(box, window);
    }
    auto editor = std::make_shared<TagTitleEditView>(window->bounds());
    editor->booktag = tag;
    editor->m_editor = tree.sharedFromThis();
    window->addSubview(editor);
    editor->showField(inWindow, tag->tagname().isNull() ? QStringLiteral("") : tag->tagname());
    // Only after showField, which creates the field and gives it a smaller font.
    editor->textView()->setFont(ui::Font::systemFont(kFieldFontSize));
    return editor;
}

void TagTitleEditView::finishEditing(const QString &text)
{
    const auto tree = std::static_pointer_cast<CvBookTagTableView>(m_editor.lock());
    if (!tree)
        return;
    tree->setTagTitle(text, booktag);
    tree->setContentInset(ui::EdgeInsets {});
}
