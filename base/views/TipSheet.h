#pragma once
// A tip sheet: pictures from the tip resources, each with an optional caption above it, on the
// theme's page colour, in a navigation controller whose bar carries the sheet's title and a Close
// button, presented as a form sheet of the sheet's size. The reader and the notebook pane each
// describe their own sheets with it.
// Thread contract: main thread only.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
}

struct TipSheetPicture
{
    const char *resource; // ":/tips/<resource>.gif"
    QRectF frame; // a negative x centres the picture across the sheet
    const char *caption; // localisation key; null: none
    qreal captionGap; // the caption's top lies this far above the picture's
    qreal captionHeight;
    int captionLines; // 0: as many as the text needs
};

struct TipSheet
{
    QSizeF size;
    const char *titleKey;
    QList<TipSheetPicture> pictures;
    qreal pictureBorderWidth = 1;
    qreal captionFontSize = 16;
};

// The sheet ready to present; `close` runs when its Close button is pressed.
std::shared_ptr<ui::NavigationController> makeTipSheet(const TipSheet &sheet, std::function<void()> close);
