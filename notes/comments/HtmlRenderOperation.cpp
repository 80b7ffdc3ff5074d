/*
 * Looks a comment's HTML up among cached PNG files and, on a miss, has the main thread render it
 * while the calling worker blocks. Control runs from main() through syncLoad() to picture(), which
 * reads the cache, waits for a render if it may, and stores what came back. deliver() then passes
 * the outcome to the target, found or not. Worker and renderer meet only in the hand-off object
 * carried by the request.
 */
#include "notes/comments/HtmlRenderOperation.h"

#include "base/InterfaceTheme.h"
#include "base/MediaCacheFile.h"
#include "base/RgbaColor.h"
#include "base/views/TextHelpers.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kHtml = QStringLiteral("html");

QImage readCached(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bytes that are no valid PNG give a null image, which picture() treats like a missing file.
    return QImage::fromData(file.readAll(), "PNG");
}

// Whole or nothing: a reader on another thread never sees half a file.
void writeCached(const QString &path, const QImage &picture)
{
    // QSaveFile writes to a temporary file and renames it in commit(), so leaving before that
    // keeps whatever stood at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

HtmlRenderOperation::HtmlRenderOperation(
    const QVariantMap &subnote, const QSizeF &outputSize, Target target, const QVariant &param)
    : m_subnote(subnote)
    , m_outputSize(outputSize)
    , m_target(std::move(target))
    , m_param(param)
{
}

QString HtmlRenderOperation::cacheFileName(
    const QString &html, const QSizeF &outputSize, const RgbaColor &textColor)
{
    // The casts cut fractions: 320.9 by 48.2 becomes "_320_48_", so sizes that differ by less than
    // a point can share a file.
    return QStringLiteral("%1_%2_%3_%4.png")
        .arg(MD5HexString(html))
        .arg(qint64(outputSize.width()))
        .arg(qint64(outputSize.height()))
        .arg(textColor.hexText());
}

void HtmlRenderOperation::main()
{
    syncLoad();
}

QImage HtmlRenderOperation::picture()
{
    const QString html = m_subnote.value(kHtml).toString();
    const RgbaColor text = m_blackText ? RgbaColor::black() : InterfaceTheme::defaultTextColor();
    const QString path = QDir(MediaCacheFile::folder()).filePath(cacheFileName(html, m_outputSize, text));
    QImage picture = readCached(path);
    // The main thread must not wait here: it is the thread that has to serve the request, so the
    // wait could only run out.
    if (picture.isNull() && !fnd::MainThread::isMainThread()) {
        picture = renderOnMainThread(html);
        if (!picture.isNull())
            writeCached(path, picture);
    }
    return picture;
}

void HtmlRenderOperation::syncLoad()
{
    const QString html = m_subnote.value(kHtml).toString();
    const QImage picture = this->picture();
    Result result;
    // Set before the null check, so the target can tell which request failed.
    result.key = m_key;
    if (!picture.isNull()) {
        result.image = picture;
        result.hash = MD5HexString(html);
        result.param = m_param;
        result.size = m_outputSize;
    }
    deliver(result);
}

QImage HtmlRenderOperation::renderOnMainThread(const QString &html)
{
    // The page's media are written beside it, in our own private folder; without one nothing
    // renders rather than serve files from a shared or unknown place.
    const QString respath = fnd::StandardFolders::temporaryFolder();
    if (respath.isEmpty())
        return {};
    auto handoff = std::make_shared<RichRenderHandoff>();
    // The request holds its own reference to the hand-off, so a render that ends after the wait
    // has run out still has an object to write to. For "fullScreen" only the presence of
    // "htmlSize" counts; even a zero size turns it off.
    QVariantMap request = {
        { kHtml, html },
        { QStringLiteral("respath"), respath },
        { QStringLiteral("retImageDic"), QVariant::fromValue(handoff) },
        { QStringLiteral("outputSize"), m_outputSize },
        { QStringLiteral("lock"), QVariant::fromValue(handoff->lock()) },
        { QStringLiteral("fullScreen"), !m_subnote.contains(QStringLiteral("htmlSize")) },
    };
    if (m_blackText)
        request.insert(QStringLiteral("blackText"), true);
    const QString mediaKey = QStringLiteral("medialst");
    if (m_subnote.contains(mediaKey))
        request.insert(mediaKey, m_subnote.value(mediaKey));
    fnd::MainThread::async([this, request] {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRenderRichView, static_cast<const void *>(this), request);
    });
    return handoff->waitAndTake(m_renderWaitMs);
}

void HtmlRenderOperation::deliver(const Result &result)
{
    if (!m_target)
        return;
    if (fnd::MainThread::isMainThread()) {
        m_target(result);
        return;
    }
    // Target and result are captured by copy, since the operation may be gone when the block runs.
    fnd::MainThread::async([target = m_target, result] { target(result); });
}
