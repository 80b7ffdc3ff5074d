/*
 * Builds photo browser items from addresses and supplies their pictures. photoWithURL picks the
 * loader by address; for a note's drawing, the browser's request starts a pool task that parses
 * the address, looks the note up in that thread's store context, decodes the media and hands the
 * image back on the main thread. Each failure along that path yields a null image, so the
 * completion still runs.
 */
#include "review/NotePicturePhoto.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"

#include <QThreadPool>

// Must stay in lower case, because photoWithURL compares it with a lowered scheme.
const QString NotePicturePhoto::kScheme = QStringLiteral("revuvivudivud");

namespace {

// Reads the drawing on the calling (pool) thread; a null image when anything is missing.
QImage drawingOfAddress(const QString &address)
{
    const QStringList pieces = NotePicturePhoto::addressPieces(address);
    if (pieces.size() < 5)
        return {};
    // toInt gives 0 for text that is no number, which would otherwise pick the first comment.
    bool numeric = false;
    const int index = pieces.at(4).toInt(&numeric);
    if (!numeric)
        return {};
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<store::Context> context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return {};
    // This thread's context may hold an older state of the note.
    context->reset();
    const std::shared_ptr<CvBookNote> note = tool->getNoteFromId(pieces.at(3));
    if (!note)
        return {};
    const QVariantList items = note->notes();
    // "-1" parses as a number, so the lower bound needs its own check.
    if (index < 0 || index >= items.size())
        return {};
    const QVariantMap item = items.at(index).toMap();
    if (item.value(QStringLiteral("type")).toString() != CvBookNote::kPaintNote)
        return {};
    const QByteArray data = tool->getMediaFromHash(item.value(QStringLiteral("paint")).toString());
    // Bytes that cannot be decoded leave the image null, just as missing media does.
    QImage image;
    if (!data.isEmpty())
        image.loadFromData(data);
    return image;
}

} // namespace

QString NotePicturePhoto::pictureAddress(const QString &noteid, int index)
{
    return QStringLiteral("%1://comment/%2/%3").arg(kScheme, noteid).arg(index);
}

QStringList NotePicturePhoto::addressPieces(const QString &address)
{
    // Only the first colon ends the scheme; later ones stay inside the pieces.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    return address.mid(colon + 1).split(QLatin1Char('/'));
}

std::shared_ptr<NotePicturePhoto> NotePicturePhoto::photoWithURL(const QUrl &url)
{
    auto item = std::make_shared<NotePicturePhoto>();
    item->m_url = url;
    if (url.scheme().toLower() == kScheme) {
        item->m_photo = ui::PhotoBrowserPhoto::withLoader([url](std::function<void(const QImage &)> done) {
            _performLoadUnderlyingImageAndNotifyWithVelloranceURL(url, std::move(done));
        });
    } else if (url.isLocalFile()) {
        item->m_photo = ui::PhotoBrowserPhoto::withFile(url.toLocalFile());
    } else {
        // No address, or one of the web: nothing to show here.
        item->m_photo = ui::PhotoBrowserPhoto::withLoader(
            [](std::function<void(const QImage &)> done) { done(QImage()); });
    }
    return item;
}

void NotePicturePhoto::_performLoadUnderlyingImageAndNotifyWithVelloranceURL(
    const QUrl &url, std::function<void(const QImage &image)> done)
{
    const QString address = url.toString();
    // The lambda is mutable so that the callback can be moved on to the main thread's task; a
    // const capture would be copied.
    QThreadPool::globalInstance()->start([address, done = std::move(done)]() mutable {
        const QImage image = drawingOfAddress(address);
        fnd::MainThread::async([image, done = std::move(done)] { done(image); });
    });
}
