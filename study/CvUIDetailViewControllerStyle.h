#pragma once
// Colours and sizes of the reader pane's own: the ground under the reader in the dark theme, the
// contents popover, where a new page note is put, the readers side by side with their borders and
// dividers, and the readers menu. The tool bar's and the browse strip's are their own styles.
#include <QColor>
#include <QSizeF>

struct CvUIDetailViewControllerStyle
{
    // Under the dark ("Gray") theme the reader's view is this instead of the theme's background.
    QColor darkReaderBackground { Qt::black };
    QSizeF contentsSize { 320, 480 };
    // The new page note goes this far below the top of the pane, or of the current page when that
    // is lower.
    qreal pageNoteTop = 50;
    // The page slider: its thumb's corner radius at rest and while dragged (the thumb is a square
    // twice the radius and a point wide), its tracks' pictures, and the tint's share (over the page
    // colour) in the track beyond the thumb.
    qreal sliderThumbRadius = 5;
    qreal sliderPressedThumbRadius = 8;
    QSizeF sliderTrackSize { 100, 1 };
    qreal sliderMaximumTrackTintShare = 0.3;
    // The activity notifications of a shared notebook.
    QSizeF notificationsSize { 350, 500 };
    // The notebooks of a book: a row per notebook, and the list's bar and prompt above them.
    qreal notebookListWidth = 400;
    qreal notebookListRowHeight = 160;
    qreal notebookListChrome = 74;

    // The book header over the reader: its height, the title's inset from both ends, the square
    // side buttons and their inset; it slides in and out in this many seconds.
    qreal headerHeight = 30;
    qreal headerTitleInset = 80;
    qreal headerSideButton = 30;
    qreal headerSideInset = 5;
    double headerSlideSeconds = 0.25;
    // Its strip is the background mixed with the page colour at this share, at this opacity; its
    // title the tint mixed over the background at rest and pressed.
    qreal headerStripPageShare = 0.5;
    qreal headerStripOpacity = 0.9;
    qreal headerTitleTintShare = 0.8;
    qreal headerTitlePressedTintShare = 0.5;

    // Two or three readers sit apart: inset along the split axis and across it.
    qreal readerInsetAlong = 5;
    qreal readerInsetAcross = 12;
    // Their borders: the active reader's in the tint half over the background, the others' in the
    // background; rounded corners.
    qreal activeReaderBorder = 2;
    qreal otherReaderBorder = 1;
    qreal activeReaderBorderTintShare = 0.5;
    qreal readerCornerRadius = 3;
    // A press this close to a divider takes it; the line drawn there is twice as wide less a bit,
    // in the tint at this opacity.
    qreal dividerReach = 5;
    qreal dividerLineHalf = 3;
    qreal dividerLineOpacity = 0.2;
    // Each reader beside a dragged divider keeps a third of their extent, but needs no more than this.
    qreal minimumReaderShare = 100;
    // The readers menu: its rows, its one header and its width.
    qreal readersMenuRowHeight = 50;
    qreal readersMenuHeaderHeight = 16;
    qreal readersMenuWidth = 200;
};
