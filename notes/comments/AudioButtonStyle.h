#pragma once
// Colours and sizes of the audio button: its idle ring colour, the insets of the inner circle and
// of the ring, and how much lighter the ring's gradient runs towards its middle.
#include <QColor>

struct AudioButtonStyle
{
    QColor ring { QColor::fromRgbF(0.1f, 1.0f, 0.1f, 1.0f) };
    qreal innerInset = 3;
    // The ring's clip runs from ringOuterInset inside the outer circle to ringInnerInset inside it.
    qreal ringOuterInset = 1;
    qreal ringInnerInset = 9;
    // Added to each channel (up to 1) for the ring's middle colour.
    double raise = 0.5;
};
