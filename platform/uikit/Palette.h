#pragma once
// Colours and sizes of the core's paint code, by role. Controls keep their own style structs;
// the theme layer fills these from the current theme (read on every paint, never cached by views).
#include <QColor>

namespace ui {

struct Palette {
    QColor windowBackground{Qt::white};
    QColor windowBackgroundDark{0x2b, 0x2b, 0x2b};
    QColor tint{0x00, 0x7a, 0xff};
    QColor dimmingOverlay{0, 0, 0, 0x66};   // behind form sheets
    QColor splitDivider{0xc8, 0xc7, 0xcc};
    qreal splitDividerWidth = 1;
    qreal formSheetCornerRadius = 8;
    double transitionDuration = 0.3;        // push, pop, present, dismiss

    // The palette in use; the theme layer replaces it on a theme change.
    static Palette &current();
};

} // namespace ui
