#pragma once
// The look of the marks a selection view shows: the selection in its normal and provisional
// colours, note highlights, the drag handles and search hits. Paint code reads every colour and
// size from here.
// Thread contract: a plain value; standard() on any thread.
#include <QColor>
#include <QPointF>

struct PDFSelViewStyle
{
    // The current selection: text is filled, an area outlined.
    QColor selectionTextFill = QColor::fromRgbF(0 / 255.0, 85 / 255.0, 165 / 255.0, 0.2);
    QColor selectionAreaOutline = QColor::fromRgbF(0 / 255.0, 85 / 255.0, 165 / 255.0, 0.4);
    // While a long press is still making it.
    QColor provisionalTextFill = QColor::fromRgbF(253 / 255.0, 235 / 255.0, 117 / 255.0, 0.5);
    QColor provisionalAreaOutline = QColor::fromRgbF(253 / 255.0, 235 / 255.0, 117 / 255.0, 1.0);

    // Note fills take the note's colour at this alpha (lighter over the blur cover).
    double noteFillAlpha = 0.5;
    double blurNoteFillAlpha = 0.2;
    // Outline and underline widths by list type: 1 for notes, 2 for the focused note and the
    // selection (type 0 strokes nothing).
    double thinLine = 2;
    double thickLine = 3;

    // Handles: a line (knob stem or L-mark) and, when editable, a knob at its outer end.
    QColor handleLine = QColor::fromRgbF(0.2, 0.2, 1.0);
    double handleLineWidth = 1.5;
    QPointF handleShadowOffset { 1, 2 };
    double handleShadowBlur = 2;
    QColor handleShadow = QColor::fromRgbF(0, 0, 0, 1.0 / 3);
    QColor handleKnob = QColor(20, 111, 225);
    double knobDiameter = 10;
    // How far the knob's centre lies beyond the piece, and the length of area handles and L-marks.
    double knobOffset = 10;
    double areaHandleLength = 20;

    QColor searchHit = QColor::fromRgbF(1, 1, 0, 0.5);

    static const PDFSelViewStyle &standard()
    {
        static const PDFSelViewStyle style;
        return style;
    }
};
