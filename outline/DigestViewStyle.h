#pragma once
// Sizes of an outline note card: the padding around its page and its title line, and the size of
// the text its label shows when no web page is set up.
#include <QtGlobal>

struct DigestViewStyle
{
    qreal padding = 12;
    qreal fontSize = 15;
    // The title's line at the top of the card, inside its padding.
    qreal titleHeight = 32;
};
