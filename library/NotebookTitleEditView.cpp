#include "library/NotebookTitleEditView.h"

#include "library/CvUserTableViewCell.h"
#include "model/CvTopic.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

namespace {

const QColor kVeil = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.2f);
constexpr qreal kFieldFontSize = 14;

} // namespace

NotebookTitleEditView::NotebookTitleEditView(const QRectF &frame)
    : ui::View(frame)
{
}

NotebookTitleEditView::~NotebookTitleEditView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

std::shared_ptr<NotebookTitleEditView> NotebookTitleEditView::present(
    CvUserTableViewCell &cell, ui::TableView &table)
{
    ui::View *holder = table.superview();
    if (!holder)
        return nullptr;
    const ui::Label &title = *cell.textLabel();
    table.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });
    // A title below the window's bottom comes up by what it overshoots.
    if (const ui::View *root = table.window()) {
        const QRectF inRoot = title.convertRectTo(title.bounds(), root);
        if (inRoot.bottom() > root->bounds().height()) {
            QPointF offset = table.contentOffset();
            offset.ry() += inRoot.bottom() - root->bounds().height();
            table.setContentOffset(offset);
        }
    }

    const QRectF box = title.convertRectTo(title.bounds(), holder);
    auto editor = std::make_shared<NotebookTitleEditView>(holder->bounds());
    editor->setBackgroundColor(kVeil);
    editor->m_editor = cell.sharedFromThis();
    editor->m_table = table.sharedFromThis();
    holder->addSubview(editor);

    auto boxView = std::make_shared<ui::View>(box);
    boxView->setBackgroundColor(Qt::white);
    editor->addSubview(boxView);
    editor->m_textView = std::make_shared<ui::TextField>(QRectF(QPointF(), box.size()));
    editor->m_textView->setDelegate(editor.get());
    editor->m_textView->setFont(ui::Font::systemFont(kFieldFontSize));
    if (cell.topic && !cell.topic->title().isNull())
        editor->m_textView->setText(cell.topic->title());
    boxView->addSubview(editor->m_textView);

    const std::weak_ptr<NotebookTitleEditView> weakEditor = editor;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(editor.get()), "becomeFirstResponder", {}, kFocusDelayMs, [weakEditor] {
            if (const auto e = weakEditor.lock(); e && !e->m_ended)
                e->m_textView->becomeFirstResponder();
        });
    return editor;
}

void NotebookTitleEditView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    for (const ui::Touch *touch : touches) {
        const QPointF at = touch->locationInView(m_textView.get());
        if (!m_textView->bounds().contains(at)) {
            if (m_textView->isFirstResponder())
                m_textView->resignFirstResponder();
            else
                textFieldDidEndEditing(m_textView.get());
            return;
        }
    }
    ui::View::touchesEnded(touches, event);
}

bool NotebookTitleEditView::textFieldShouldReturn(ui::TextField *textField)
{
    textField->resignFirstResponder();
    return true;
}

void NotebookTitleEditView::textFieldDidEndEditing(ui::TextField *textField)
{
    if (m_ended)
        return;
    m_ended = true;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The editor may be the last owner of itself once it leaves its superview.
    const ui::ViewPtr keep = sharedFromThis();
    if (const auto cell = std::static_pointer_cast<CvUserTableViewCell>(m_editor.lock()))
        cell->setTitle(textField->text());
    if (const auto table = std::static_pointer_cast<ui::TableView>(m_table.lock()))
        table->setContentInset(ui::EdgeInsets {});
    removeFromSuperview();
}
