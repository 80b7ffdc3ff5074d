/*
 * Opens a title editor over a cell of the chooser's table or grid and passes the typed text to the
 * chooser. It holds the notebook rather than the cell, so the text does not depend on what the
 * cell shows later. present scrolls first and measures the title's box afterwards, since scrolling
 * moves it.
 */
#include "library/NotebookTitleEditor.h"

#include "library/CvUITopicSelectController.h"
#include "model/CvTopic.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

std::shared_ptr<NotebookTitleEditor> NotebookTitleEditor::present(const ui::Label &title,
    ui::ScrollView &list, const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser)
{
    ui::View *holder = list.superview();
    if (!holder || !chooser || !chooser->isViewLoaded())
        return nullptr;
    list.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });
    // A title below the window's bottom comes up by what it overshoots, one above its top comes down.
    if (const ui::View *root = list.window()) {
        const QRectF inRoot = title.convertRectTo(title.bounds(), root);
        QPointF offset = list.contentOffset();
        if (inRoot.bottom() > root->bounds().height())
            offset.ry() += inRoot.bottom() - root->bounds().height();
        const QRectF inList = title.convertRectTo(title.bounds(), &list);
        // Title and offset are both in content coordinates: a top at 40 with the list scrolled to
        // 100 gives -60, which scrolls the list back to 40.
        if (inList.top() - list.contentOffset().y() < 0)
            offset.ry() += inList.top() - list.contentOffset().y();
        list.setContentOffset(offset);
    }
    const QRectF box = title.convertRectTo(title.bounds(), holder);
    auto editor = std::make_shared<NotebookTitleEditor>(holder->bounds());
    editor->m_topic = topic;
    editor->m_chooser = chooser;
    editor->m_chooserView = chooser->sharedView();
    holder->addSubview(editor);
    editor->showField(box, topic ? topic->title() : QString());
    return editor;
}

void NotebookTitleEditor::finishEditing(const QString &text)
{
    // m_chooser is a plain pointer, so the view that stands for its lifetime is checked before it
    // is used.
    if (m_chooserView.expired() || !m_chooser)
        return;
    m_chooser->setTitle(text, m_topic);
    if (ui::TableView *table = m_chooser->tableView())
        table->setContentInset(ui::EdgeInsets {});
    // The editor does not record which list it was opened over, so both are reset.
    if (ui::CollectionView *grid = m_chooser->collectionView())
        grid->setContentInset(ui::EdgeInsets {});
}
