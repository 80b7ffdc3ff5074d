#pragma once
// The three pictures note pages name relative to their own folder (a note card's page, a book
// page): "trash50@2x.png" in the theme's text colour, "loudspeaker-symbol.png" and the playing
// speaker "loudspeaker-symbol-active.gif" (PNG bytes: the page shows pictures by their content,
// whatever the name says). Drawn from the image theme into the folder, each unless the folder has
// a file of its name already; errors leave the page without that icon.
// Thread contract: main thread (reads the theme and the image theme).
#include <QString>

class NotePageIcons
{
public:
    static void writeInto(const QString &folder);
};
