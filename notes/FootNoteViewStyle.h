#pragma once
// Colours and sizes of a note card beside the page: its frame, its title, the connector from its
// anchor and its number badges.
#include <QColor>

struct FootNoteViewStyle
{
    // Horizontal room left of the card frame, where the connector runs down to it.
    qreal frameInset = 12;
    // A new card's frame starts this far above its anchor.
    qreal initialYOff = -10;
    qreal badgeSize = 20;
    qreal titlePadding = 8;
    qreal fontSize = 13;
    int titleLines = 4;
    qreal minHeight = 36;
    qreal cornerRadius = 4;
    qreal borderWidth = 1;
    qreal focusBorderWidth = 1.5;
    qreal connectorWidth = 1;
    // The darkening of the focus border: this share of black over the highlight colour.
    double focusDarkening = 0.3;
    QColor frameBorder { 160, 160, 160 };
    QColor frameFill { 255, 255, 255 };
    QColor title { Qt::black };
    QColor connector { 140, 140, 140 };
    QColor dropBorder { 0, 122, 255 };
};
