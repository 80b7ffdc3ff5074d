#pragma once
// Colours and sizes of the reader pane's own: the ground under the reader in the dark theme, the
// contents popover and where a new page note is put. The tool bar's and the browse strip's are
// their own styles.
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
};
