#pragma once
// The geometry of the root's layout pass, apart from the views it moves: the library page for a
// wide or a tall window, the study workspace's notebook-pane width and the sizes of the user guide
// popover and the video guide sheet. All in points of the root view, whose bounds are W by H.
// Pure functions of their arguments; any thread.
#include <QRectF>
#include <QSizeF>

class CvRootLayout
{
public:
    // The library page. Wide when W > H: the books pane on the right half, the notes table on the
    // left under the 50-point header; otherwise (a square too) the books pane on the lower half.
    struct Library
    {
        bool wide = false;
        QRectF grayView, booksPane, noteTable, tableBack, webView;
        // The separator along the pane's edge, in the pane's coordinates (height or width from the
        // pane's size).
        QRectF borderV, borderH;
    };
    static Library library(qreal w, qreal h);

    // The notebook pane takes `ratio` of the width in steps of 8 points, at least 250, and leaves
    // 250 for the document; a window narrower than 500 gives the document its 250 first. Below 250
    // points of width nothing is left for the pane: 0, never a negative width.
    static int boardPanelWidth(double ratio, qreal w);

    // The first-run walk-through: a centred portrait page (3:4, 40 points shorter than the window)
    // in a wide window, the whole window in a tall one.
    static QRectF walkThrough(qreal w, qreal h);

    // The user guide menu: rows of this height, text of this size, this wide.
    struct GuideMenu
    {
        int fontSize, rowHeight, width;
    };
    // The desktop's window takes the large (pad) values: 22-point text on 80-point rows, 500 wide.
    static GuideMenu guideMenu();
    // Rows times row height plus the 44-point navigation bar.
    static QSizeF guideMenuSize(int rows);

    // The video guide sheet keeps the root's aspect ratio at 100 points less height.
    static QSizeF videoGuideSize(qreal w, qreal h);
};
