#pragma once
// Colours and sizes of the card editor: where its card stands, how round it is, the shadow of the
// arrow beside it, and the colours its buttons take beyond the theme's tint.
#include <QColor>

struct NoteEditViewStyle
{
    qreal cardInset = 15;
    qreal cardTop = 100;
    qreal cardCornerRadius = 15;
    // Wider than wideCardRoom (the editor less the note line), the floating card gets
    // wideExtraInset more room at its left.
    qreal wideCardRoom = 500;
    qreal wideExtraInset = 100;
    // Room a button gains when the interface language writes long words.
    qreal longExtra = 20;
    qreal arrowShadowRadius = 5;
    QColor arrowShadow { Qt::gray };
    // A pressed button's title: its tint with this share, the rest highlightBlend.
    double highlightTintShare = 0.3;
    QColor highlightBlend { Qt::white };
    QColor disabledTitle { Qt::lightGray };
    // The round image buttons over the card.
    qreal roundButtonRadius = 22;
    qreal roundButtonBorderWidth = 1;
    QColor roundButtonBorder { Qt::lightGray };
    // The dimmed ground behind the flashcard contents list.
    QColor contentsBackdrop { QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.3f) };
    // The flashcard contents list: its width; it slides in and out in these many seconds (in: the
    // platform's default animation length).
    qreal contentsWidth = 300;
    double contentsInSeconds = 0.25;
    double contentsOutSeconds = 0.2;
    // A question's text: its size on a wide and a narrow card, the room it keeps from the flip
    // view's sides together, and the height it is measured in.
    qreal wideQuestionFont = 36;
    qreal narrowQuestionFont = 28;
    qreal questionTextInset = 20;
    qreal questionMeasureHeight = 1000;
    // The comment editor: its height as it opens and once open; the full-height editor leaves
    // this much of the card above it. The comment button's width in the toolbar.
    qreal commentStartHeight = 50;
    qreal commentHeight = 300;
    qreal fullEditReserve = 44;
    qreal commentButtonWidth = 44;
};
