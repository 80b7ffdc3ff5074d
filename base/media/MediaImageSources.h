#pragma once
// Where the media pictures come from. This layer sits below the store, so the store side (or the
// application) installs three hooks at start-up:
//   - media data: the bytes of the media record with an md5 key, read from the CALLING thread's
//     store context (loads run on operation threads and on the main thread);
//   - book file: the file-system path of the book with a book md5, or "" when there is none;
//   - blend colour: the theme's highlight blend colour, read each time (themes change at run time).
// A hook that is not installed answers "nothing": no data, no book, plain white (no tint).
//
// Thread contract: install before the first load; the hooks are then called from any thread and
// must be safe to call concurrently. Installing again replaces a hook atomically.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>

class MediaImageSources
{
public:
    using MediaData = std::function<QByteArray(const QString &md5)>;
    using BookFile = std::function<QString(const QString &bookMd5)>;
    using BlendColor = std::function<QColor()>;

    static void setMediaData(MediaData hook);
    static void setBookFile(BookFile hook);
    static void setBlendColor(BlendColor hook);

    static QByteArray mediaData(const QString &md5);
    static QString bookFile(const QString &bookMd5);
    static QColor blendColor();
};
