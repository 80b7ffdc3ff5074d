#pragma once
// Sizes of a contents row: its fold sign (its size folded, open and at a leaf, where it stands),
// how far each level is indented, where the title and the notes count stand, and the page badge.
#include <QRectF>

struct TOCCellStyle
{
    // The fold sign: "+" (folded) and the leaf's dot at smallSign, "-" (open) at largeSign.
    qreal smallSign = 24;
    qreal largeSign = 32;
    QRectF signFrame { 12, 10, 24, 24 };
    // The sign stands signBeforeTitle left of the title, openSignTop from the top for "-", else
    // signTop.
    qreal signBeforeTitle = 30;
    qreal openSignTop = 3;
    qreal signTop = 8;
    QRectF notesFrame { 12, 14, 16, 16 };
    qreal indentPerLevel = 20;
    // The title starts titleLeft right of the indent and leaves titleRightRoom beside it and
    // titleBottomRoom below it.
    qreal titleLeft = 40;
    qreal titleRightRoom = 90;
    qreal titleBottomRoom = 10;
    // The notes count: notesLeft right of the indent, notesTop from the top, notesHeight high,
    // leaving notesRightRoom.
    qreal notesLeft = 60;
    qreal notesTop = 36;
    qreal notesRightRoom = 50;
    qreal notesHeight = 20;
    // The page badge: a square at the right end, badgeTop from the top.
    qreal badgeSide = 40;
    qreal badgeTop = 10;
};
