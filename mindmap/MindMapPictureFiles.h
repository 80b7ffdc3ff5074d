#pragma once
// The map's pictures kept on disk (notebook thumbnails, rich comments drawn as pictures), in a
// folder of this user only: "<cache folder>/MindMapPictures", mode 0700, refused when it is a
// link or belongs to someone else (fnd::StandardFolders::privateFolder). Other local users can
// neither plant a picture that shows as a note's content nor read the user's rendered notes.
//
// Reading never follows a link and answers nothing for a file that is not a PNG, so the caller
// draws the picture again and replaces it. Writing goes to a new file beside the target and is
// renamed over it: a reader never sees half a picture, and a link in the target's place is
// replaced, never written through.
// Failure modes: no private folder (refused or not creatable): reads answer null, writes false;
// the caller draws without keeping anything.
// Thread contract: any thread; files are replaced whole, so concurrent writers of one name leave
// one of their pictures.
#include <QImage>
#include <QString>

class MindMapPictureFiles
{
public:
    // The folder, made when missing; "" when refused.
    static QString folder();
    // The PNG picture kept under `name`; null when missing, a link, unreadable or not a PNG.
    static QImage read(const QString &name);
    // Keeps `image` under `name` as PNG; false when it could not.
    static bool write(const QImage &image, const QString &name);
};
