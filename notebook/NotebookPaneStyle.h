#pragma once
// Sizes, widths and delays of the notebook pane, in one place so that its layout and timing code
// holds no literals. Points are the pane's own; delays are milliseconds on fnd::DelayedCalls.
#include <QRectF>

struct NotebookPaneStyle
{
    // The canvas the view tree is built in; the workspace then resizes it and the views follow
    // their autoresizing flags.
    QRectF canvas { 0, 0, 650, 850 };
    qreal topBarHeight = 40;
    qreal modeControlY = 40;
    qreal modeControlHeight = 30;
    qreal modeControlInset = 55; // left and right of the laid-out mode controls
    qreal modeControlLaidHeight = 25;
    qreal modeControlGap = 3; // below the top bar
    qreal modeControlRadius = 5;
    qreal containerTop = 70; // below the top bar and the mode controls
    qreal containerBottomSpace = 40; // the bottom tool bar under the containers
    qreal statusHeight = 50;
    qreal focusBarHeight = 90;
    qreal toolButtonSize = 50;
    qreal toolBarHeight = 40;
    qreal roundButtonSize = 60;
    qreal lineReachAbove = 30; // the vertical line beside a document reaches above the containers
    qreal lineReachBelow = 50; // and below them
    qreal flashcardsShift = 102; // left of the notebook button in the single-pane layouts

    // Width rules.
    qreal sortMinWidth = 280;
    qreal importMinWidth = 320;
    qreal titleMinRootWidth = 370;
    qreal editToolsMinWidth = 450;
    qreal narrowWorkspaceWidth = 640;
    qreal importBesideDocumentMinWidth = 690;

    // Delays.
    int restorePosMs = 200;
    int reloadMs = 100; // after a store change
    int filterDelayMs = 500; // after the last keystroke
    qreal hintWidth = 200;
    qreal bookTipWidth = 240;
    int openFromTipMs = 100; // after the tip went
    int cacheReleaseMs = 60000;
    int noteLineRefreshAfterCloseMs = 500;
    int pinchHintMs = 2000; // after a rebuild
    int selectAllDelayMs = 300; // after the select-all key entered the multi-edit mode
    int editModeFollowUpMs = 200; // the outline reloads, the selection is handed over
    qreal editMenuWidth = 300;
    qreal editMenuRowHeight = 44;
    qreal sortMenuWidth = 300;
    qreal sortMenuHeaderHeight = 30;
    qreal newCardMenuWidth = 200;
    qreal newCardMenuRowHeight = 50;
    QSizeF hiddenNotesSize { 300, 600 };
    // The flashcard panel's popover: its width, and its height before one row per hashtag.
    qreal flashcardPanelWidth = 200;
    qreal flashcardPanelBaseHeight = 734;
    qreal flashcardPanelRowHeight = 44;
    int buttonStatusDelayMs = 200; // after a snippet switch
    // The pinch hint shows this long, and returns after these many seconds (the first three
    // times), then after an hour.
    double pinchHintSeconds = 2.5;
    double pinchHintRepeatSeconds = 20;
    double pinchHintLaterSeconds = 3600;
    int pinchHintCountLimit = 3;
};
