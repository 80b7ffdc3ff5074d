#include "base/media/MediaImageSources.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Hooks
{
    QMutex lock; // guards the three functions, not their calls
    MediaImageSources::MediaData mediaData;
    MediaImageSources::BookFile bookFile;
    MediaImageSources::BlendColor blendColor;
};

Hooks &hooks()
{
    static Hooks h;
    return h;
}

// Copies the hook under the lock and calls it outside, so a slow store read never blocks
// another thread's load.
template <typename Fn> Fn snapshot(Fn Hooks::*member)
{
    QMutexLocker locker(&hooks().lock);
    return hooks().*member;
}

template <typename Fn> void install(Fn Hooks::*member, Fn hook)
{
    QMutexLocker locker(&hooks().lock);
    hooks().*member = std::move(hook);
}

} // namespace

void MediaImageSources::setMediaData(MediaData hook)
{
    install(&Hooks::mediaData, std::move(hook));
}

void MediaImageSources::setBookFile(BookFile hook)
{
    install(&Hooks::bookFile, std::move(hook));
}

void MediaImageSources::setBlendColor(BlendColor hook)
{
    install(&Hooks::blendColor, std::move(hook));
}

QByteArray MediaImageSources::mediaData(const QString &md5)
{
    const MediaData fn = snapshot(&Hooks::mediaData);
    return fn ? fn(md5) : QByteArray();
}

QString MediaImageSources::bookFile(const QString &bookMd5)
{
    const BookFile fn = snapshot(&Hooks::bookFile);
    return fn ? fn(bookMd5) : QString();
}

QColor MediaImageSources::blendColor()
{
    const BlendColor fn = snapshot(&Hooks::blendColor);
    return fn ? fn() : QColor(Qt::white);
}
