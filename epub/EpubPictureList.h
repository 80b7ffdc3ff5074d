#pragma once
// The pictures of a book folder for the photo browser: the folder of the picture the user opened,
// walked with its subfolders in walk order (symbolic links are neither listed nor followed). Left
// out: the page's own icons ("trash50@2x.png", "loudspeaker-symbol.png",
// "loudspeaker-symbol-active.gif"), note pictures (a relative path holding "media_" and 32
// hexadecimal digits before ".png"), paths starting with "__" or ".", and files that are no PNG,
// JPEG or GIF picture unless they are the opened one (an SVG shows when it was opened).
// Thread contract: reentrant.
#include <QString>
#include <QStringList>
#include <QStringView>

class EpubPictureList
{
public:
    struct Pictures
    {
        QStringList paths; // absolute, in walk order
        int startIndex = 0; // the opened picture's place, 0 when it is not listed
    };

    static Pictures picturesAround(const QString &picture);
    // Whether a file at `relative` (to the walked folder) is listed when `opened` was opened.
    static bool isListed(QStringView relative, QStringView opened);

private:
    EpubPictureList() = delete;
};
