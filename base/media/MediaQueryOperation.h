#pragma once
// A background request for a note picture: a media picture at a display size, or a paint over its
// PDF page clip. Views queue it on their own operation queue (it runs at low thread priority so
// scrolling stays smooth) and receive one result on the main thread, or run it at once with
// syncLoad().
//
// The result map holds "data" (QImage), "hash" (the media md5, or the paint item's "paint") and
// "param" (the caller's value), filled in that order and stopping at the first without a value,
// plus "key" when the operation has one. A load that finds no picture still delivers the map (then
// with "key" only); an operation with neither md5 nor paint item delivers nothing.
//
// Thread contract: construct and setKey() before queueing; the receiver runs on the main thread
// for queued runs (never when `target` was destroyed first), on the calling thread for syncLoad().
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

class MediaQueryOperation : public fnd::Operation
{
public:
    using Receiver = std::function<void(const QVariantMap &result)>;
    enum class Theme { Ignore, Blend };

    // A plain media query.
    MediaQueryOperation(const QString &mediaMD5, const QSizeF &size, QObject *target, Receiver receiver,
        const QVariant &param, Theme theme);
    // A paint-over-page query: the paint item and its book's md5.
    MediaQueryOperation(const QVariantMap &mediaDic, const QString &pdfmd5, QObject *target,
        Receiver receiver, const QVariant &param, Theme theme);

    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

    // Loads on the calling thread and hands the result to the receiver before returning.
    void syncLoad();
    // The image multiplied by the theme's blend colour when the theme is followed and the colour
    // is not plain white; otherwise the image itself.
    QImage blendedImage(const QImage &image) const;

protected:
    void main() override;

private:
    // False when there is nothing to load (and so nothing to deliver).
    bool load(QVariantMap *result) const;

    QString mediaMD5_;
    QString pdfmd5_;
    QVariantMap mediaDic_;
    QPointer<QObject> object_;
    bool hasTarget_ = false;
    Receiver receiver_;
    QVariant param_;
    QSizeF size_;
    Theme useTheme_;
    QString m_key;
};
