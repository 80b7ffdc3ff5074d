#pragma once
// Colours, sizes and timing of a table view's own parts: backgrounds per style, section header
// and footer text, separator lines, the swipe-to-delete button and row animations. Cells keep
// theirs in TableViewCellStyle.
#include <QColor>

namespace ui {

struct TableViewStyle
{
    QColor plainBackground { Qt::white };
    QColor groupedBackground { 0xef, 0xef, 0xf4 };
    QColor headerBackground { 0xf7, 0xf7, 0xf7 }; // plain headers and footers float over rows
    QColor headerText { 0x6d, 0x6d, 0x72 };
    qreal headerFontSize = 13;
    qreal footerFontSize = 13;
    qreal textInset = 15;
    qreal groupedSectionGap = 18; // above a grouped section that has no header
    QColor separator { 0xc8, 0xc7, 0xcc };
    qreal separatorInset = 15;
    QColor deleteButton { 0xff, 0x3b, 0x30 };
    QColor deleteButtonText { Qt::white };
    qreal deleteButtonFontSize = 15;
    qreal deleteButtonPadding = 15;
    qreal deleteButtonMinimumWidth = 74;
    double rowAnimationDuration = 0.3; // seconds on the animation clock
};

} // namespace ui
