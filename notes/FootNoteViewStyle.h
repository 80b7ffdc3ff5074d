#pragma once
// Sizes of a note or link card beside the page: its size classes by the note line's width, the
// title band, comment views, link rows, audio button, badges and connector. Colours come from the
// interface theme at each fill.
#include <QColor>
#include <QRectF>

struct FootNoteViewStyle
{
    // Size classes: collapsed up to `collapsedWidth`, wide from `wideWidth`, narrow between.
    qreal collapsedWidth = 50;
    qreal wideWidth = 300;
    qreal titleFontCollapsed = 10, titleFontNarrow = 12, titleFontWide = 15;
    qreal commentFontNarrow = 12, commentFontWide = 14;
    qreal richScaleWide = 1.2;
    qreal linkFontCollapsed = 7;
    // The desktop layout: the inset of the content and the title's width is the card's less this.
    qreal inset = 10;
    qreal titleWidthLess = 35;
    qreal titleTop = 7;
    qreal titleMaxHeight = 200;
    qreal titleMinFontSize = 10;
    qreal titleMinScale = 5.0 / 7.0;
    // The frame starts 14 points high (10 on a link card); the band is 12 points over the title.
    qreal frameStart = 14, linkFrameStart = 10;
    qreal bandBelowTitle = 12;
    qreal titleBelowBand = 21; // running height after a title of height T: T + this
    qreal commentsUp = 3;
    qreal textMaxHeight = 120, textGap = 5;
    qreal htmlMaxHeight = 120, htmlGap = 7;
    qreal pictureMaxHeight = 80, pictureGap = 7;
    qreal minContentHeight = 36;
    qreal heightBelowContent = 10; // originHeight is the content height plus this
    // Link rows.
    qreal rowSameBook = 22, rowOtherBook = 36;
    qreal rowButtonX = 15, rowButtonXThumb = 33;
    qreal rowThumbX = 10, rowThumbTop = 5, rowThumbHeight = 26;
    qreal rowArrowSize = 22, rowArrowFromRight = 30, rowArrowInButton = 20;
    qreal rowTitleExtra = 50, rowLabelLess = 20, rowRightInset = 20, rowsBelow = 5;
    // Audio button and speaker.
    qreal audioX = 5, audioSize = 32, audioHeight = 39;
    QRectF speaker { 9, 5, 30, 24 };
    double speakerCycle = 1.5;
    int audioWatchMs = 300;
    qreal backShorterWithAudio = 20;
    // Badges, author badge and edit button.
    qreal badgeSize = 20, badgeFromRight = 22, badgeTop = 2;
    qreal badgeScale = 0.6;
    qreal cornerButtonSize = 32, cornerButtonLowBack = 50, cornerFromRightLow = 50, cornerFromRight = 36,
          cornerFromBottom = 33;
    // The connector left of the card and the focus and drop borders.
    qreal connectorWidth = 20;
    qreal focusBorderWidth = 1.5;
    QColor dropBorder { 0, 0, 255 };
    // Blend shares: the band over black, the badges' and border's colour over black.
    double bandShare = 0.93, badgeShare = 0.88;
    // Link cards.
    int footNoteMaxChars = 150;
    qreal thumbInset = 10;
    int tapDelayMs = 200;
    int linkRowDelayMs = 100;
    // The touch highlight over a card's back view.
    QColor touchHighlight = QColor::fromRgbF(0.8f, 0.8f, 0.9f, 0.5f);
};
