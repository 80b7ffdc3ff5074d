#pragma once
// Colours and sizes of the progress display: a dark rounded box with its indicator and labels in
// one foreground colour. A display given no style of its own uses the default.
#include <QColor>

namespace ui {

struct ProgressHudStyle
{
    QColor box { 0, 0, 0, 0xcc };
    qreal boxCornerRadius = 10;
    QColor foreground { Qt::white }; // spinner, progress ring and both labels
    qreal spokeWidth = 3;
    qreal spokeInnerRadius = 9;
    qreal spokeOuterRadius = 17;
    qreal ringWidth = 2;
    qreal barWidth = 120; // the bar mode's bar
    qreal barHeight = 10;
    qreal barLineWidth = 2;
    QColor dim { 0, 0, 0, 0x50 }; // over the whole display when it dims the ground
    qreal labelFontSize = 16;
    qreal detailsFontSize = 12;
};

} // namespace ui
