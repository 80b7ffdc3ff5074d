/*
 * Loads one picture, tints it for the theme if asked, and hands it to a receiver in a map. The
 * constructor used decides the source, a media key or a media dictionary, and load() does the work
 * for both ways of running. main() posts the result to the main thread, while syncLoad() calls the
 * receiver directly before it returns.
 */
#include "base/media/MediaQueryOperation.h"

#include "base/media/MediaImageSources.h"
#include "base/media/MediaImages.h"
#include "base/media/MediaTint.h"
#include "base/media/PaintClipImages.h"
#include "platform/foundation/MainThread.h"

MediaQueryOperation::MediaQueryOperation(const QString &mediaMD5, const QSizeF &size, QObject *target,
    Receiver receiver, const QVariant &param, Theme theme)
    : mediaMD5_(mediaMD5)
    , object_(target)
    , hasTarget_(target != nullptr)
    , receiver_(std::move(receiver))
    , param_(param)
    , size_(size)
    , useTheme_(theme)
{
    setThreadPriority(QThread::LowestPriority);
}

MediaQueryOperation::MediaQueryOperation(const QVariantMap &mediaDic, const QString &pdfmd5, QObject *target,
    Receiver receiver, const QVariant &param, Theme theme)
    : pdfmd5_(pdfmd5)
    , mediaDic_(mediaDic)
    , object_(target)
    , hasTarget_(target != nullptr)
    , receiver_(std::move(receiver))
    , param_(param)
    , useTheme_(theme)
{
    setThreadPriority(QThread::LowestPriority);
}

bool MediaQueryOperation::load(QVariantMap *result) const
{
    QImage image;
    QString hash;
    // The dictionary wins over the key. size_ applies to the key branch; a picture from a
    // dictionary is not scaled here.
    if (!mediaDic_.isEmpty()) {
        image = LoadPaintClipImage(mediaDic_, pdfmd5_);
        hash = mediaDic_.value(QStringLiteral("paint")).toString();
    } else if (!mediaMD5_.isEmpty()) {
        image = LoadMediaImageEx(mediaMD5_, false, size_.width(), size_.height());
        hash = mediaMD5_;
    } else {
        // With neither source the receiver is not called at all. A picture that fails to load
        // still answers true, so the receiver gets a map without "data".
        return false;
    }
    // Tinting comes after the load, so the media cache holds untinted pictures and a theme change
    // does not make them stale.
    const QImage data = blendedImage(image);
    // Filled in order, stopping at the first value that is missing.
    if (!data.isNull()) {
        result->insert(QStringLiteral("data"), data);
        // A dictionary without "paint" gives an empty hash, and then "param" is left out too,
        // although "data" is present.
        if (!hash.isEmpty()) {
            result->insert(QStringLiteral("hash"), hash);
            if (param_.isValid())
                result->insert(QStringLiteral("param"), param_);
        }
    }
    if (!m_key.isEmpty())
        result->insert(QStringLiteral("key"), m_key);
    return true;
}

void MediaQueryOperation::main()
{
    QVariantMap result;
    // load() runs before the receiver is checked, so an operation without a receiver can still
    // fill the media cache.
    if (!load(&result) || !receiver_)
        return;
    // The weak guard is copied here (atomic reference counts) and only read on the main thread,
    // where the target lives: a target destroyed first drops the result.
    auto deliver = [receiver = receiver_, result, guard = object_, hasTarget = hasTarget_] {
        if (!hasTarget || guard)
            receiver(result);
    };
    fnd::MainThread::async(std::move(deliver));
}

void MediaQueryOperation::syncLoad()
{
    QVariantMap result;
    // The target is checked after the load, because it may have gone while the picture was being
    // read.
    if (!load(&result) || !receiver_ || (hasTarget_ && !object_))
        return;
    receiver_(result);
}

QImage MediaQueryOperation::blendedImage(const QImage &image) const
{
    if (image.isNull() || useTheme_ != Theme::Blend)
        return image;
    const QColor blend = MediaImageSources::blendColor();
    // White means no tint, so the picture is returned as it is, without the cost of a second
    // canvas.
    if (blend.rgba() == QColor(Qt::white).rgba())
        return image;
    // A picture that cannot be tinted (no memory for the canvas) is still shown, untinted.
    const QImage tinted = MediaTint::multiplied(image, blend);
    return tinted.isNull() ? image : tinted;
}
