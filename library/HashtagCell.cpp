/*
 * Lays out a hashtag row and runs its menu. A tap on the button builds a two-entry menu, which the
 * editor puts in a popover; the chosen entry calls back into the row, which closes the popover and
 * hands the work to the editor. Without a controller the commands do nothing.
 */
#include "library/HashtagCell.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "library/CvUIHashtagViewController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopoverPlacement.h"

const QString HashtagCell::kReuseIdentifier = QStringLiteral("HashtagCell");

HashtagCell::HashtagCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    m_menuBtn = std::make_shared<ui::Button>(
        ui::Button::ButtonType::Custom, QRectF(bounds().width() - 70, 3, 44, 44));
    setSimpleImage(*m_menuBtn, QStringLiteral("menu70"));
    m_menuBtn->addTarget([this](ui::Control &, ui::Event *) { menuClick(); }, ui::ControlEventTouchUpInside);
    m_menuBtn->setHidden(true);
    contentView()->addSubview(m_menuBtn);
}

void HashtagCell::layoutSubviews()
{
    // The base layout runs first, so that the frames set below replace its own. At a content width
    // of 320 the label ends at 268 and the button starts at 270.
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    m_menuBtn->setFrame(QRectF(content.width() - 50, 3, 44, 44));
    textLabel()->setFrame(QRectF(2, 2, content.width() - 54, content.height() - 4));
    imageView()->setFrame(QRectF(2, 5, content.width() - 10, content.height() - 10));
}

void HashtagCell::menuClick()
{
    CvUIHashtagViewController *editor = controller;
    if (!editor || !editor->isViewLoaded())
        return;
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    // The menu can outlast the row, so its entries hold the row weakly: a command whose row is
    // gone does nothing, and otherwise the locked pointer keeps the row alive until the command
    // returns.
    const std::weak_ptr<ui::View> weakRow = sharedFromThis();
    const auto command = [&](const char *title, const char *image, void (HashtagCell::*run)()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("title"), localized(title));
        entry.insert(QStringLiteral("image"), QString::fromLatin1(image));
        // The selector runs after menuClick has returned, so it captures the weak row and the
        // method pointer by value.
        entry.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([weakRow, run](const QVariant &, const QVariant &) {
                    if (const auto row = std::static_pointer_cast<HashtagCell>(weakRow.lock()))
                        ((*row).*run)();
                })));
        return entry;
    };
    menu->commandTable = { command("RenameNotebook", "rename50", &HashtagCell::rename),
        command("DeleteNotebook", "trash50", &HashtagCell::remove) };
    // Two entries give 200 by 88, so the popover fits the rows exactly.
    const QSizeF size(kMenuWidth, kMenuRowHeight * menu->commandTable.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    CvUIPopoverController *popover = editor->createPopover(menu);
    popover->setPopoverContentSize(size);
    // The popover is presented from the editor's view, so the button's bounds are converted to
    // that view's coordinates.
    const QRectF anchor = m_menuBtn->convertRectTo(m_menuBtn->bounds(), editor->view());
    if (editor->view()->window())
        popover->presentPopoverFromRect(anchor, editor->view(), ui::PopoverArrowDirectionAny, true);
}

void HashtagCell::rename()
{
    CvUIHashtagViewController *editor = controller;
    if (!editor)
        return;
    editor->removePopover();
    // The cell itself is passed here, whereas remove() passes a copy of the hashtag.
    editor->beginEditTag(this);
}

void HashtagCell::remove()
{
    CvUIHashtagViewController *editor = controller;
    if (!editor)
        return;
    // The table reloads while the hashtag goes, and may hand this cell another row.
    const QString tag = hashtag;
    editor->removePopover();
    editor->removeHashtag(tag);
}
