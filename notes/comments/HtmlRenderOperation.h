#pragma once
// One rich comment ("HtmlNote") as a picture of a given output size: from the file cache when it
// was rendered before, else rendered off screen on the main thread while this operation waits.
//
// Cache: "<caches>/MediaCacheFiles/<md5 of the HTML>_<w>_<h>_<RRGGBB>.png" (whole points, the
// theme's text colour), so a comment renders once per size and text colour. A file that does not
// decode is rendered again and overwritten; a render that gave no picture writes nothing.
// Rendering: the request goes to the main thread as RenderRichView (the root makes an off-screen
// RichViewController for it) and the worker waits on the request's hand-off, at most
// kRenderWaitMs. On the main thread itself nothing renders synchronously: without a cached file
// the answer is at once and without picture.
// Failure modes: no picture in time, a failed page load, no private temporary folder to serve
// the page's media from: an empty result (only the key). The result always reaches the target on
// the main thread.
// Thread contract: syncLoad() on any thread (main() on the queue's); the target runs on the main
// thread.
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

struct RgbaColor;

class HtmlRenderOperation : public fnd::Operation
{
public:
    static constexpr int kRenderWaitMs = 15000;

    // What the target gets. Without a picture, hash, param and size are empty too; key is set
    // whenever the operation has one.
    struct Result
    {
        QImage image;
        QString hash;
        QVariant param;
        QSizeF size;
        QString key;
    };
    using Target = std::function<void(const Result &result)>;

    // `subnote`: the comment item {"html", optional "htmlSize", optional "medialst"}.
    HtmlRenderOperation(
        const QVariantMap &subnote, const QSizeF &outputSize, Target target, const QVariant &param = {});

    void setKey(const QString &key) { m_key = key; }
    QString key() const { return m_key; }
    // How long a worker waits for the main thread's picture (tests shorten it).
    void setRenderWaitMs(int ms) { m_renderWaitMs = ms; }
    // Renders the text black whatever the theme (exports made for other programs).
    void setBlackText(bool black) { m_blackText = black; }

    // The picture from the cache, else (off the main thread) rendered and cached; null when none
    // came in time.
    QImage picture();

    // Finds or renders the picture and delivers the result.
    void syncLoad();

    // "<md5>_<w>_<h>_<RRGGBB>.png" of `html` at `outputSize` in `textColor`.
    static QString cacheFileName(const QString &html, const QSizeF &outputSize, const RgbaColor &textColor);

protected:
    void main() override;

private:
    QImage renderOnMainThread(const QString &html);
    void deliver(const Result &result);

    QVariantMap m_subnote;
    QSizeF m_outputSize;
    Target m_target;
    QVariant m_param;
    QString m_key;
    int m_renderWaitMs = kRenderWaitMs;
    bool m_blackText = false;
};
