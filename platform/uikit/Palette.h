#pragma once
// Colours and sizes of the core's paint code, by role. Controls keep their own style structs;
// the theme layer fills these from the current theme (read on every paint, never cached by views).
#include <QColor>
#include <QSizeF>

namespace ui {

struct Palette
{
    QColor windowBackground { Qt::white };
    QColor windowBackgroundDark { 0x2b, 0x2b, 0x2b };
    QColor tint { 0x00, 0x7a, 0xff };
    QColor dimmingOverlay { 0, 0, 0, 0x66 }; // behind form sheets
    // Native widgets (text fields, web views) under the dark look.
    QColor nativeDarkWindow { 0x2b, 0x2b, 0x2b };
    QColor nativeDarkBase { 0x1e, 0x1e, 0x1e };
    QColor nativeDarkText { 0xe8, 0xe8, 0xe8 };
    QColor splitDivider { 0xc8, 0xc7, 0xcc };
    qreal splitDividerWidth = 1;
    qreal formSheetCornerRadius = 8;
    QSizeF formSheetSize { 540, 620 }; // when the controller names no preferred size
    double transitionDuration = 0.3; // push, pop, present, dismiss

    // The palette in use; the theme layer replaces it on a theme change.
    static Palette &current();
};

} // namespace ui
