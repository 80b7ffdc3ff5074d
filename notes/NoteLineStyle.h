#pragma once
// Colours and sizes of the note line's own controls: the bands above and below the column, the
// inline comment editor's band with its voice and Done buttons, field and title switch, the
// column's border while something is dragged over it, the dimmed backdrop behind a card being
// edited and the colour picker's size. The cards' own look is FootNoteViewStyle's.
#include <QColor>
#include <QSizeF>

struct NoteLineStyle
{
    qreal statusBandHeight = 50;
    // Narrower than this the column counts as closed: it shows only its pane switch.
    qreal closedColumnWidth = 50;
    qreal buttonFontSize = 15;
    QSizeF pickerSize { 340, 396 };
    // The column's border while something is dragged over its empty part.
    QColor dropBorder { 0, 122, 255 };
    qreal dropBorderWidth = 1.5;
    // The dimmed backdrop behind a card: white at 0.5, alpha 0.5.
    QColor backdrop { QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f) };

    // ---- The inline comment editor ----
    // The band of the voice and Done buttons starts this far above the column's bottom.
    qreal bandFromBottom = 94;
    qreal bandHeight = 50;
    qreal voiceWidth = 50;
    qreal doneX = 55;
    qreal doneRightInset = 10;
    // The card being edited stands here; the field starts at least this far above the band.
    qreal cardTop = 50;
    // The card being edited may grow to this height.
    qreal cardMaxHeight = 1000;
    qreal fieldAboveBand = 50;
    qreal fieldMargin = 5;
    qreal switchRow = 44;
    qreal switchWidth = 60;
    qreal fieldFontSize = 18;
    qreal labelFontSize = 14;
    // The switch row: first laid out 25 points high at bandTop - 34, re-laid 30 high at
    // bandTop - 37.
    struct SwitchRow
    {
        qreal above;
        qreal height;
    };
    SwitchRow firstSwitchRow { 34, 25 };
    SwitchRow laterSwitchRow { 37, 30 };
};
