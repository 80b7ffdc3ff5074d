// Rich comments kept as HTML show as pictures of their pages. A picture is kept in the map's
// private picture folder (MindMapPictureFiles) as "<md5 of the HTML>_<w>_<h>.png" (the drawing
// size in whole points), so a changed comment or size gives a new name. Only a drawing thread
// asks for a missing picture: it posts the request to the main thread, which renders the page
// (RenderRichView, answered by the root), and waits on the request's lock at most
// richTextWaitMs(), holding the node's lock meanwhile (a main-thread draw of the same node waits
// at most that long). A main-thread draw never waits: without a kept picture the room stays blank.
// An answer that came too late is dropped and nothing is written; the next draw asks again.
#include "mindmap/MindMapNote.h"

#include "base/views/TextHelpers.h"
#include "mindmap/MindMapPictureFiles.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"

#include <QPainter>

#include <atomic>

namespace {

std::atomic<int> s_richTextWaitMs { MindMapNote::kRichTextWaitMs };

const QString kHtml = QStringLiteral("html");
const QString kHtmlSize = QStringLiteral("htmlSize");
const QString kMediaList = QStringLiteral("medialst");

} // namespace

int MindMapNote::richTextWaitMs()
{
    return s_richTextWaitMs.load();
}

void MindMapNote::setRichTextWaitMs(int ms)
{
    s_richTextWaitMs.store(ms);
}

void MindMapNote::renderHtml(const QVariantMap &request) const
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRenderRichView, static_cast<const void *>(this), request);
}

void MindMapNote::drawHtmlPicture(
    QPainter &painter, const QVariantMap &item, const QRectF &rect, bool mainThread) const
{
    const QString html = item.value(kHtml).toString();
    const qreal w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0)
        return;
    const QString name = QStringLiteral("%1_%2_%3.png").arg(MD5HexString(html)).arg(int(w)).arg(int(h));
    QImage picture = MindMapPictureFiles::read(name);
    if (picture.isNull() && !mainThread) {
        // The page's media are served from our own private folder; without one nothing renders.
        const QString respath = fnd::StandardFolders::temporaryFolder();
        if (!respath.isEmpty()) {
            QSizeF output(w, h);
            if (item.contains(kHtmlSize)) {
                const float factor = float(sizeOfValue(item.value(kHtmlSize)).width()) / float(w);
                output = QSizeF(float(w) * factor, float(h) * factor);
            }
            auto handoff = std::make_shared<RichRenderHandoff>();
            QVariantMap request {
                { kHtml, html },
                { QStringLiteral("respath"), respath },
                { QStringLiteral("retImageDic"), QVariant::fromValue(handoff) },
                { QStringLiteral("outputSize"), output },
                { QStringLiteral("lock"), QVariant::fromValue(handoff->lock()) },
                { QStringLiteral("fullScreen"), !item.contains(kHtmlSize) },
            };
            if (item.contains(kMediaList))
                request.insert(kMediaList, item.value(kMediaList));
            // A node dropped before the main thread gets to it asks nothing; this wait then ends
            // at its limit.
            fnd::MainThread::async([node = weak_from_this(), request] {
                if (const auto alive = node.lock())
                    alive->renderHtml(request);
            });
            picture = handoff->waitAndTake(richTextWaitMs());
            if (!picture.isNull())
                MindMapPictureFiles::write(picture, name);
        }
    }
    if (picture.isNull() || picture.width() <= 0)
        return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawImage(QRectF(rect.topLeft(), QSizeF(w, picture.height() * w / picture.width())), picture);
    painter.restore();
}
