#pragma once
// Colours and sizes of a search bar. The cancel button's title, the magnifier and the bookmark
// glyph take the bar's tint colour unless the owner sets one.
#include <QColor>
#include <QString>

namespace ui {

struct SearchBarStyle
{
    QColor barBackground { 0xc9, 0xc9, 0xce };
    QColor fieldBackground { Qt::white };
    qreal fieldHeight = 28;
    qreal fieldCornerRadius = 6;
    // Between the bar's edges (and the cancel button) and the field.
    qreal margin = 8;
    // The magnifier's square at the field's left, and the text's start after it.
    qreal magnifierSide = 13;
    qreal textLeft = 28;
    QColor glyph { 0x8e, 0x8e, 0x93 };
    qreal glyphLineWidth = 1.6;
    qreal bookmarkSide = 28;
    QString cancelTitle = QStringLiteral("Cancel");
    qreal cancelFontSize = 17;
    qreal cancelPadding = 8;
};

} // namespace ui
