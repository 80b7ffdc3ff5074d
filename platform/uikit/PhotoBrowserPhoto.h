#pragma once
// One picture of a photo browser: an image given at once, a picture file read when first shown, or
// a picture that comes later from the owner's loader (which may work on any thread and hands its
// image to the completion on the main thread; a null image means there is none). Until the picture
// is there the browser shows a placeholder. A caption and a thumbnail (by default the picture
// scaled down) go with it.
// Thread contract: main thread only (the loader's completion included).
#include "platform/uikit/Image.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace ui {

class PhotoBrowserPhoto
{
public:
    using Loader = std::function<void(std::function<void(const QImage &image)> done)>;

    static std::shared_ptr<PhotoBrowserPhoto> withImage(const Image &image, const QString &caption = {});
    static std::shared_ptr<PhotoBrowserPhoto> withFile(const QString &path, const QString &caption = {});
    static std::shared_ptr<PhotoBrowserPhoto> withLoader(Loader loader, const QString &caption = {});

    const QString &caption() const { return m_caption; }
    // Null until loaded (and when the picture could not be had).
    const Image &image() const { return m_image; }
    bool isLoaded() const { return m_loaded; }
    // The given thumbnail, else the picture at most `side` points on its longer edge.
    Image thumbnail(qreal side = 100) const;
    void setThumbnail(const Image &image) { m_thumbnail = image; }

    // Starts loading once; `onLoaded` runs (now or later) once the picture is there or known to be
    // missing. Later calls only add their callback.
    void load(std::function<void()> onLoaded);

private:
    void finishLoading(const QImage &image);

    QString m_caption;
    Image m_image;
    Image m_thumbnail;
    QString m_path;
    Loader m_loader;
    bool m_loaded = false;
    bool m_loading = false;
    QList<std::function<void()>> m_waiting;
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

using PhotoBrowserPhotoPtr = std::shared_ptr<PhotoBrowserPhoto>;

} // namespace ui
