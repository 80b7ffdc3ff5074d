/*
 * Works through a list of library books on one background thread, drawing the first page of a PDF
 * or unpacking an EPUB to read its package, and hands the results to hooks on the main thread. The
 * posted list shares ownership of a State object with its loader, so either may go first. For each
 * book the thread sets a mark, parses, posts a non-empty result and clears the mark, waiting for
 * the main thread at both marks. storeResult is the main-thread step that writes a result to the
 * model, commits it and then announces it.
 */
#include "library/BookInfoLoader.h"

#include "base/EpubCache.h"
#include "base/ZipExtractor.h"
#include "epub/EpubPackage.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/pdfkit/BitmapContext.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSemaphore>
#include <QStringDecoder>
#include <QUrl>

// The constructor fills jobs, passwords and hooks before the list is posted, and they are only
// read afterwards, so they need no lock. cancelled can be written on one thread while the other
// reads it, hence the atomic.
struct BookInfoLoader::State
{
    QVariantList jobs;
    QVariantMap passwords;
    Hooks hooks;
    std::atomic<bool> cancelled { false };
};

namespace {

constexpr double kPriorityLevel = 0.2;

// Bounds how long a waiting worker goes before it looks at the shutdown flag again.
constexpr int kWaitSliceMs = 20;

// The one book-information thread, made by the first start() (main thread). A list may be waiting
// for the main thread, so the main thread never waits for the thread while the application runs;
// when the application object goes, the lists stop before their next book and stop waiting for a
// main thread that runs no more queued work, and the thread is ended before the libraries it
// parses with are torn down.
std::atomic<bool> g_shuttingDown { false };
fnd::WorkerThread *g_thread = nullptr;

void stopInfoThread()
{
    // Must be set before stop(): the worker may be waiting in runOnMainAndWait for the very thread
    // that is held up here, and only this flag ends that wait.
    g_shuttingDown = true;
    if (g_thread) {
        g_thread->stop();
        delete g_thread;
        g_thread = nullptr;
    }
}

fnd::WorkerThread &infoThread()
{
    if (!g_thread) {
        // Clears what an earlier stopInfoThread() left set; otherwise the lists of a newly made
        // thread would end before their first book.
        g_shuttingDown = false;
        g_thread = new fnd::WorkerThread(
            QStringLiteral("BookInfo"), fnd::WorkerThread::priorityForLevel(kPriorityLevel));
        qAddPostRoutine(stopInfoThread);
    }
    return *g_thread;
}

// Runs `fn` on the main thread and waits for it, unless the application is shutting down. `fn`
// holds copies only: an abandoned wait leaves it queued.
void runOnMainAndWait(std::function<void()> fn)
{
    // Shared with the queued call, which may still run and release the semaphore after an
    // abandoned wait has returned.
    auto done = std::make_shared<QSemaphore>();
    fnd::MainThread::async([fn = std::move(fn), done] {
        fn();
        done->release();
    });
    while (!done->tryAcquire(1, kWaitSliceMs)) {
        if (g_shuttingDown.load())
            return;
    }
}

int normalizedRotation(int degrees)
{
    // In C++ the remainder keeps the sign of the dividend, so 360 is added before the second one:
    // -90 gives 270, 450 gives 90 and 360 gives 0.
    const int r = ((degrees % 360) + 360) % 360;
    return r;
}

// Null when the bytes are not valid UTF-8.
QString strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    // Null is reserved for failed decoding, so empty input has to come back as an empty string
    // that is not null; callers tell the two apart with isNull().
    return text.isNull() ? QStringLiteral("") : text;
}

void runList(const std::shared_ptr<BookInfoLoader::State> &state)
{
    const auto setMark = [&state](const QString &md5) {
        runOnMainAndWait([state, md5] {
            if (state->hooks.setBookOpening)
                state->hooks.setBookOpening(md5);
        });
    };
    for (const QVariant &value : state->jobs) {
        // Looked at only between books: a book already being parsed when cancel() is called still
        // posts its result.
        if (state->cancelled.load() || g_shuttingDown.load())
            break;
        const QVariantMap job = value.toMap();
        setMark(job.value(QStringLiteral("md5")).toString());
        const QString suffix = QFileInfo(job.value(QStringLiteral("file")).toString()).suffix();
        // The "file" suffix picks the parser, while the parsers open "bookurl". A job with another
        // suffix has its mark set and cleared and posts no result.
        if (suffix.compare(QLatin1String("epub"), Qt::CaseInsensitive) == 0) {
            const QVariantMap result = BookInfoLoader::calcEpubInfo(job);
            if (!result.isEmpty())
                fnd::MainThread::async([state, result] {
                    if (state->hooks.loadEpubInfo)
                        state->hooks.loadEpubInfo(result);
                });
        } else if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
            const QString bookurl = job.value(QStringLiteral("bookurl")).toString();
            const QVariantMap result
                = BookInfoLoader::calcPdfInfo(job, state->passwords.value(bookurl).toString().toUtf8());
            if (!result.isEmpty())
                fnd::MainThread::async([state, result] {
                    if (state->hooks.loadPdfInfo)
                        state->hooks.loadPdfInfo(result);
                });
        }
        setMark(QString());
    }
    fnd::MainThread::async([state] {
        if (state->hooks.finished)
            state->hooks.finished();
    });
}

} // namespace

BookInfoLoader::BookInfoLoader(QVariantList jobs, QVariantMap passwords, Hooks hooks)
    : m_state(std::make_shared<State>())
{
    m_state->jobs = std::move(jobs);
    m_state->passwords = std::move(passwords);
    m_state->hooks = std::move(hooks);
}

BookInfoLoader::~BookInfoLoader()
{
    cancel();
}

void BookInfoLoader::start()
{
    // Captures the state and not `this`, so the loader may be destroyed while its list is queued
    // or running. The hooks can therefore still be called after that, and what they use has to
    // allow for it.
    infoThread().post([state = m_state] { runList(state); });
}

void BookInfoLoader::cancel()
{
    // Nothing resets the flag: a start() after this posts a list that parses no book and only
    // calls `finished`.
    m_state->cancelled = true;
}

bool BookInfoLoader::isCancelled() const
{
    return m_state->cancelled.load();
}

QSizeF BookInfoLoader::coverSize(const QRectF &crop, int degrees)
{
    const int r = normalizedRotation(degrees);
    const double w = crop.width(), h = crop.height();
    if (w <= 0 || h <= 0)
        return {};
    // A quarter turn swaps the sides. A 600 x 800 crop box gives 232 x 309.33 upright, and 232 x
    // 174 when turned by 90 or 270.
    const double g = (r == 0 || r == 180) ? kCoverWidth * h / w : kCoverWidth * w / h;
    return QSizeF(kCoverWidth, g);
}

QVariantMap BookInfoLoader::calcPdfInfo(const QVariantMap &job, const QByteArray &password)
{
    const auto document = pdfkit::PdfDocument::open(job.value(QStringLiteral("bookurl")).toString());
    if (!document)
        return {};
    if (!password.isEmpty() && document->isLocked())
        document->unlock(password); // a wrong password is not reported: the cover is what draws
    // A document still locked draws a blank page: no cover, so the library says it needs a password.
    if (document->isLocked())
        return {};
    const auto page = document->page(1);
    if (!page)
        return {};
    const int r = normalizedRotation(page->rotationAngle());
    const QRectF box = page->cropBox();
    const QSizeF size = coverSize(box, r);
    if (size.isEmpty())
        return {};
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const double g = size.height();

    QVariantMap result { { QStringLiteral("md5"), job.value(QStringLiteral("md5")) },
        { QStringLiteral("title"), QStringLiteral("") } };
    const pdfkit::PdfObject author = document->info().value("Author");
    // An absent or non-string author becomes an empty string and is stored as such. Bytes that are
    // not UTF-8 give null, the key is left out, and storeResult keeps the author the book already
    // has.
    const QString authorText = author.isString() ? strictUtf8(author.bytes()) : QStringLiteral("");
    if (!authorText.isNull())
        result.insert(QStringLiteral("author"), authorText);

    pdfkit::BitmapContext context(QSize(kCoverWidth, int(g)), Qt::white);
    if (context.isNull())
        return {};
    QPainter &p = context.painter();
    // Page coordinates grow upwards and painter coordinates downwards, so the origin goes to the
    // bottom edge and y is flipped.
    p.translate(0, g);
    p.scale(1, -1);
    if (r != 0)
        p.translate(kCoverWidth / 2.0, g / 2);
    // The factors use the sides as they lie after the turn and come out equal, so nothing is
    // distorted: for 600 x 800 turned by 90, 232 / 800 and 174 / 600 are both 0.29.
    if (r == 90 || r == 270)
        p.scale(kCoverWidth / h, g / w);
    else
        p.scale(kCoverWidth / w, g / h);
    if (r != 0) {
        // The painter applies the latest transform to a point first. A point is thus moved by the
        // crop origin, centred on the box, turned, scaled and only then placed in the bitmap;
        // reordering these calls would move the page out of the picture.
        p.rotate(-r);
        p.translate(-w / 2, -h / 2);
    }
    p.translate(-x, -y);
    page->draw(p);
    result.insert(QStringLiteral("image"), context.takeImage());
    return result;
}

QVariantMap BookInfoLoader::calcEpubInfo(const QVariantMap &job)
{
    const QString bookurl = job.value(QStringLiteral("bookurl")).toString();
    const QString name = EpubCache::folderNameFor(bookurl);
    if (name.isEmpty())
        return {};
    const QString folder = EpubCache::folder() + QLatin1Char('/') + name;
    ZipExtractor::extract(bookurl, folder); // what could be unpacked is read; the check below decides
    if (!QFileInfo(folder + QStringLiteral("/META-INF/container.xml")).isFile())
        return {};
    EpubPackage *package = EpubPackageOpen(QFile::encodeName(folder).constData());
    if (!package)
        return {};
    const QString title = QString::fromUtf8(EpubPackageTitle(package));
    const QString author = QString::fromUtf8(EpubPackageAuthor(package));
    QString cover = EpubPackageCoverPath(package);
    // Without a cover of its own, the book is shown by its first page.
    if (cover.isEmpty())
        cover = EpubPackagePagePath(package, 0);
    EpubPackageClose(package);
    // Package paths keep the percent escapes of their hrefs.
    const QByteArray escaped = cover.toUtf8();
    // "my%20cover.xhtml" becomes "my cover.xhtml". Escapes that do not decode to UTF-8, such as
    // "%FF", leave the cover empty, but the title and author are still returned.
    const QString unescaped = strictUtf8(QByteArray::fromPercentEncoding(escaped));
    cover = unescaped.isNull() ? QStringLiteral("") : unescaped;
    return { { QStringLiteral("title"), title }, { QStringLiteral("author"), author },
        { QStringLiteral("cover"), cover }, { QStringLiteral("folder"), folder },
        { QStringLiteral("md5"), job.value(QStringLiteral("md5")) } };
}

QImage BookInfoLoader::halfSize(const QImage &image)
{
    // Dividing by 4 before doubling gives the even number: 232 becomes 116 and 309 becomes 154. A
    // side under 4 pixels gives 0 and so a null image.
    const int w = image.width() / 4 * 2, h = image.height() / 4 * 2;
    if (w <= 0 || h <= 0)
        return {};
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, w, h), image);
    return out;
}

void BookInfoLoader::storeResult(const QVariantMap &result, const QImage &cover, const void *sender)
{
    CvModelTool &tool = *CvModelTool::sharedInstance();
    const QString md5 = result.value(QStringLiteral("md5")).toString();
    const auto book = tool.getBookFromMd5(md5);
    if (!book)
        return;
    // The cover, title and author are the book's record: on disk before the library redraws.
    EditCommit edit;
    if (!cover.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The thumbnail is replaced only when the encoding succeeds; a null cover or a failed save
        // keeps the stored one.
        if (cover.save(&buffer, "PNG"))
            book->setValue(attr::kThumbnail, QVariant::fromValue(fnd::PngImage(png)));
    }
    if (const auto config = tool.getBookConfigFromMd5(md5))
        config->setTitle(result.value(QStringLiteral("title")).toString());
    if (result.contains(QStringLiteral("author")))
        book->setString(attr::kAuthor, result.value(QStringLiteral("author")).toString());
    tool.getMyTopicOfBook(book);
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshBookThumbmails, sender);
}
