/*
 * Computes the root's rectangles and sizes from the arguments and the constants below, keeping no
 * state, so calls can come in any order. Each function picks its wide or tall case by itself.
 */
#include "app/CvRootLayout.h"

#include <QtMath>

namespace {

constexpr qreal kHeaderHeight = 50; // above the notes table: the home header
constexpr qreal kTableBottom = 8; // under the notes table
constexpr qreal kTallInset = 20; // the notes table's side margins in a tall window
constexpr int kMinPanel = 250; // the notebook pane's least width, and the document's
constexpr qreal kWalkThroughMargin = 40;
constexpr qreal kNavigationBarHeight = 44;
constexpr qreal kVideoGuideMargin = 100;

} // namespace

CvRootLayout::Library CvRootLayout::library(qreal w, qreal h)
{
    Library l;
    l.wide = w > h;
    l.grayView = QRectF(0, 0, w, h);
    if (l.wide) {
        l.booksPane = QRectF(w / 2, 0, w / 2, h);
        // For 1000 x 800 this gives (0, 50, 500, 742).
        l.noteTable = QRectF(0, kHeaderHeight, w / 2, h - kHeaderHeight - kTableBottom);
        l.tableBack = l.noteTable;
    } else {
        l.booksPane = QRectF(0, h / 2, w, h / 2);
        l.noteTable
            = QRectF(kTallInset, kHeaderHeight, w - 2 * kTallInset, h / 2 - kHeaderHeight - kTableBottom);
        // Spans the full width behind the inset table.
        l.tableBack = QRectF(0, kHeaderHeight, w, h / 2 - kHeaderHeight - kTableBottom);
    }
    l.webView = l.noteTable;
    l.borderV = QRectF(0, 0, 1, l.booksPane.height());
    l.borderH = QRectF(0, 0, l.booksPane.width(), 1);
    return l;
}

int CvRootLayout::boardPanelWidth(double ratio, qreal w)
{
    int p = int(qFloor(ratio * w));
    // Clearing the low three bits rounds down to a multiple of 8: 0.4 of 1024 gives 409, then 408.
    p &= ~7;
    if (p < kMinPanel)
        p = kMinPanel;
    // Runs after the minimum so the document wins: at width 400 the pane drops from 250 to 150.
    if (p + kMinPanel > w)
        p = int(w - kMinPanel);
    return p < 0 ? 0 : p;
}

QRectF CvRootLayout::walkThrough(qreal w, qreal h)
{
    if (w <= h)
        return QRectF(0, 0, w, h);
    const qreal pageH = h - kWalkThroughMargin;
    // In a 1000 x 800 window the page is 570 x 760 at (215, 20).
    const qreal pageW = 0.75 * pageH;
    return QRectF((w - pageW) / 2, (h - pageH) / 2, pageW, pageH);
}

CvRootLayout::GuideMenu CvRootLayout::guideMenu()
{
    return { 22, 80, 500 };
}

QSizeF CvRootLayout::guideMenuSize(int rows)
{
    const GuideMenu m = guideMenu();
    return QSizeF(m.width, rows * m.rowHeight + kNavigationBarHeight);
}

QSizeF CvRootLayout::videoGuideSize(qreal w, qreal h)
{
    if (h <= 0)
        return QSizeF(0, 0);
    // The width shrinks by 100 times w / h to keep the ratio: 1000 x 800 becomes 875 x 700.
    return QSizeF(w - kVideoGuideMargin * w / h, h - kVideoGuideMargin);
}
