/*
 * Stretches the text label to the menu's row height after the standard layout has placed it.
 */
#include "base/views/CvUIMenuCell.h"

#include "base/views/CvUIMenuController.h"
#include "platform/uikit/Label.h"

const QString CvUIMenuCell::kReuseIdentifier = QStringLiteral("MenuCellIdentifier");

CvUIMenuCell::CvUIMenuCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
}

void CvUIMenuCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (!controller)
        return;
    QRectF frame = textLabel()->frame();
    // Moving the top keeps the bottom edge and so changes the height, which is why the height is
    // set afterwards.
    frame.setTop(0);
    frame.setHeight(controller->rowHeight);
    textLabel()->setFrame(frame);
}
