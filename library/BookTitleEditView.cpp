#include "library/BookTitleEditView.h"

#include "library/CvBookCollectionViewCell.h"
#include "library/CvUITopicSwitchController.h"
#include "model/CvModelTool.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

namespace {

const QColor kVeil = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.2f);
constexpr qreal kFieldFontSize = 14;

} // namespace

BookTitleEditView::BookTitleEditView(const QRectF &frame)
    : ui::View(frame)
{
}

BookTitleEditView::~BookTitleEditView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

std::shared_ptr<BookTitleEditView> BookTitleEditView::present(
    CvBookCollectionViewCell &cell, ui::CollectionView &grid)
{
    ui::View *holder = grid.superview();
    if (!holder)
        return nullptr;
    const ui::Label &title = *cell.titleLabel();
    grid.setContentInset(ui::EdgeInsets { 0, 0, kExtraBottomInset, 0 });

    // Bring the title inside the window: up when it ends below it, down when it starts above it.
    if (const ui::View *root = grid.window()) {
        QPointF offset = grid.contentOffset();
        const QRectF inRoot = title.convertRectTo(title.bounds(), root);
        if (inRoot.bottom() > root->bounds().height())
            offset.ry() += inRoot.bottom() - root->bounds().height();
        grid.setContentOffset(offset);
        const QRectF moved = title.convertRectTo(title.bounds(), root);
        if (moved.top() < 0) {
            offset.ry() += moved.top();
            grid.setContentOffset(offset);
        }
    }

    const QRectF box = title.convertRectTo(title.bounds(), holder);
    auto editor = std::make_shared<BookTitleEditView>(holder->bounds());
    editor->setBackgroundColor(kVeil);
    editor->m_editorB = cell.sharedFromThis();
    editor->m_grid = grid.sharedFromThis();
    editor->book = cell.book;
    holder->addSubview(editor);

    auto boxView = std::make_shared<ui::View>(box);
    boxView->setBackgroundColor(Qt::white);
    editor->addSubview(boxView);
    editor->m_textView = std::make_shared<ui::TextField>(QRectF(QPointF(), box.size()));
    editor->m_textView->setDelegate(editor.get());
    editor->m_textView->setFont(ui::Font::systemFont(kFieldFontSize));
    if (cell.book)
        editor->m_textView->setText(CvModelTool::sharedInstance()->getBookTitle(cell.book));
    boxView->addSubview(editor->m_textView);

    const std::weak_ptr<BookTitleEditView> weakEditor = editor;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(editor.get()), "becomeFirstResponder", {}, kFocusDelayMs, [weakEditor] {
            if (const auto e = weakEditor.lock(); e && !e->m_ended)
                e->m_textView->becomeFirstResponder();
        });
    return editor;
}

void BookTitleEditView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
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

bool BookTitleEditView::textFieldShouldReturn(ui::TextField *textField)
{
    textField->resignFirstResponder();
    return true;
}

void BookTitleEditView::textFieldDidEndEditing(ui::TextField *textField)
{
    if (m_ended)
        return;
    m_ended = true;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The editor may be the last owner of itself once it leaves its superview.
    const ui::ViewPtr keep = sharedFromThis();
    const auto cell = std::static_pointer_cast<CvBookCollectionViewCell>(m_editorB.lock());
    if (cell && cell->controller && book)
        cell->controller->setTitle(textField->text(), book);
    if (const auto grid = std::static_pointer_cast<ui::CollectionView>(m_grid.lock()))
        grid->setContentInset(ui::EdgeInsets {});
    removeFromSuperview();
}
