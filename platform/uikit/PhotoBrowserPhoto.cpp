/*
 * Settles a photo's picture once and answers those who wait for it. Each factory fills the image,
 * the path or the loader, load() chooses by what is filled, and finishLoading() ends both the file
 * and the loader route.
 */
#include "platform/uikit/PhotoBrowserPhoto.h"

#include <QImageReader>

namespace ui {

std::shared_ptr<PhotoBrowserPhoto> PhotoBrowserPhoto::withImage(const Image &image, const QString &caption)
{
    auto p = std::make_shared<PhotoBrowserPhoto>();
    p->m_image = image;
    p->m_caption = caption;
    p->m_loaded = true;
    return p;
}

std::shared_ptr<PhotoBrowserPhoto> PhotoBrowserPhoto::withFile(const QString &path, const QString &caption)
{
    auto p = std::make_shared<PhotoBrowserPhoto>();
    p->m_path = path;
    p->m_caption = caption;
    return p;
}

std::shared_ptr<PhotoBrowserPhoto> PhotoBrowserPhoto::withLoader(Loader loader, const QString &caption)
{
    auto p = std::make_shared<PhotoBrowserPhoto>();
    p->m_loader = std::move(loader);
    p->m_caption = caption;
    return p;
}

Image PhotoBrowserPhoto::thumbnail(qreal side) const
{
    if (!m_thumbnail.isNull() || m_image.isNull())
        return m_thumbnail;
    // Scales in pixels: a side of 100 at image scale 2 gives a box of 200 by 200 pixels, which is
    // again 100 points.
    const QImage small
        = m_image.qimage().scaled(QSize(int(side * m_image.scale()), int(side * m_image.scale())),
            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return Image(small, m_image.scale());
}

void PhotoBrowserPhoto::load(std::function<void()> onLoaded)
{
    if (m_loaded) {
        if (onLoaded)
            onLoaded();
        return;
    }
    // Queued before the check for a running load, so callers who come meanwhile are answered too.
    if (onLoaded)
        m_waiting.append(std::move(onLoaded));
    if (m_loading)
        return;
    m_loading = true;
    if (!m_path.isEmpty()) {
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        finishLoading(reader.read()); // a file that cannot be read shows the placeholder
        return;
    }
    if (!m_loader) {
        finishLoading(QImage());
        return;
    }
    // The completion may come after this photo is gone (its browser closed): it then does nothing.
    m_loader([this, alive = std::weak_ptr<const int>(m_lifetime)](const QImage &image) {
        // A second completion is ignored, as the first has settled the picture.
        if (alive.lock() && !m_loaded)
            finishLoading(image);
    });
}

void PhotoBrowserPhoto::finishLoading(const QImage &image)
{
    m_image = image.isNull() ? Image() : Image(image);
    m_loaded = true;
    m_loading = false;
    // The list is emptied and the state set before the callbacks run, so one that calls load()
    // again is answered at once and leaves the list being walked alone.
    const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (const auto &fn : waiting)
        fn();
}

} // namespace ui
