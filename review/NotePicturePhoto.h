#pragma once
// A photo browser item made from an address. Addresses of our own scheme name a note's drawing
// comment, "revuvivudivud://comment/<noteid>/<index>" (the index counts the note's comment items
// from 0), and load that drawing from the store: the resource specifier (everything after the
// scheme's colon) split at "/" gives "", "", the host word, the note id and the index; the host
// word is not looked at. A file address reads the file. Any other address, and an item without
// one, shows no picture.
//
// Loading (_performLoadUnderlyingImageAndNotifyWithVelloranceURL) runs on the global thread pool
// with that thread's own store context, reset first so it sees the latest save; only the address
// crosses threads, and the picture comes back to the main thread without waiting. An address with
// fewer than five pieces, a note that is gone, an index outside the comment list, a comment that
// is not a drawing and media the store no longer holds all end the same way: completion without a
// picture, so the browser shows its empty placeholder and never waits.
// Thread contract: main thread, but for the loader's own task.
#include "platform/uikit/PhotoBrowserPhoto.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class NotePicturePhoto
{
public:
    static const QString kScheme; // "revuvivudivud"

    // The address of the comment item at `index` of note `noteid`.
    static QString pictureAddress(const QString &noteid, int index);
    // The pieces of an address's resource specifier split at "/" (empty without a colon).
    static QStringList addressPieces(const QString &address);

    // The item made from `url` (its scheme compared in lower case).
    static std::shared_ptr<NotePicturePhoto> photoWithURL(const QUrl &url);

    const QUrl &photoURL() const { return m_url; }
    // What the browser pages through.
    const ui::PhotoBrowserPhotoPtr &browserPhoto() const { return m_photo; }

    // Loads the drawing an address of our scheme names on the thread pool; `done` runs on the main
    // thread with the picture, or with a null image when there is none.
    static void _performLoadUnderlyingImageAndNotifyWithVelloranceURL(
        const QUrl &url, std::function<void(const QImage &image)> done);

private:
    QUrl m_url;
    ui::PhotoBrowserPhotoPtr m_photo;
};
