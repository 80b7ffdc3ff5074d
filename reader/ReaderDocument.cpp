// The open PDF of a reader (see the header for its states and the render documents' swap).
#include "reader/ReaderDocument.h"

#include "base/AppServices.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/pdfkit/PdfDocument.h"
#include "reader/PdfOpenCallbacks.h"

namespace {

// Names the delayed call that opens the next spare, so swapRenderDocument can cancel a waiting one
// before it schedules another.
const QByteArray kPrepareSpare = QByteArrayLiteral("prepareSpare");
constexpr int kNextSpareMs = 200;
const QString kCropMaps = QStringLiteral("cropmaps");

QString keptPassword(const QString &path)
{
    AppServices *services = AppServices::current();
    return services ? services->passwordForFile(path) : QString();
}

// The crop kept for a book in the settings record's uistatus, in the page's own orientation.
std::optional<QRectF> storedCrop(const QString &md5real)
{
    // The result is nullopt for an empty key, no settings record, a missing or non-rectangle
    // value, or a rectangle without positive width and height. applyStoredCrop then falls back to
    // the whole page.
    if (md5real.isEmpty())
        return std::nullopt;
    const auto setting = CvModelTool::sharedInstance()->getSetting();
    if (!setting)
        return std::nullopt;
    const QVariant value = setting->uistatus().value(kCropMaps).toMap().value(md5real);
    if (!value.canConvert<QRectF>())
        return std::nullopt;
    const QRectF rect = value.toRectF();
    return rect.isValid() ? std::optional<QRectF>(rect) : std::nullopt;
}

void storeCrop(const QString &md5real, const QRectF &rect)
{
    const auto setting = CvModelTool::sharedInstance()->getSetting();
    if (md5real.isEmpty() || !setting)
        return;
    // The whole status map is read, changed and written back, because the crops of other books and
    // the other status entries live in the same map and must survive.
    QVariantMap status = setting->uistatus();
    QVariantMap maps = status.value(kCropMaps).toMap();
    maps.insert(md5real, rect);
    status.insert(kCropMaps, maps);
    setting->setUistatus(status);
}

} // namespace

ReaderDocument::ReaderDocument(HandleChanged handleChanged)
    : m_handleChanged(std::move(handleChanged))
{
}

ReaderDocument::~ReaderDocument()
{
    // The delayed spare call captures this, so it must be gone before the members are. A
    // background open still running is covered by m_alive instead.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    release();
}

void ReaderDocument::release()
{
    if (PdfModel *handle = m_openedHandle) {
        m_openedHandle = nullptr;
        if (m_handle == handle)
            m_handle = nullptr;
        PdfViewClose(handle);
    }
    // After the handle: no engine call may reach a table that is gone.
    m_callbacks.reset();
}

PdfRenderContext *ReaderDocument::renderContext()
{
    // Made once on the first call and shared by every reader from then on; nothing here destroys
    // it.
    static PdfRenderContext *const context = PdfRenderContextCreate();
    return context;
}

void ReaderDocument::setHandle(PdfModel *handle)
{
    m_handle = handle;
    if (m_handleChanged)
        m_handleChanged();
}

PdfModel *ReaderDocument::openHandle(const QString &path, EngineCalls calls, int width, int height)
{
    // Assigning the new table destroys the previous one, so a handle opened earlier must be closed
    // by now. The table has to exist before PdfViewOpen, which receives it and may ask for the
    // password while it loads.
    m_callbacks = std::make_unique<PdfOpenCallbacks>(PdfOpenCallbacks::Handlers {
        std::move(calls.repaint), std::move(calls.pageChanged), std::move(calls.password) });
    const std::u16string wide = path.toStdU16String();
    PdfModel *handle = PdfViewOpen(renderContext(), wide.c_str(), m_callbacks->table(), 1, 0, width, height);
    setHandle(handle);
    m_openedHandle = handle;
    return handle;
}

bool ReaderDocument::isOpen() const
{
    return m_handle && PdfViewIsOpen(m_handle);
}

void ReaderDocument::close()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (PdfModel *handle = m_handle) {
        // Unpublished first: the search queue reads the published handle from its own thread.
        setHandle(nullptr);
        if (handle == m_openedHandle)
            m_openedHandle = nullptr;
        PdfViewClose(handle);
    }
    // After the handle: no engine call may reach a table that is gone.
    m_callbacks.reset();
    m_document.reset();
    setRenderDocument(nullptr);
    m_spare.reset();
    setLinkDocument(nullptr);
    m_url = QUrl();
}

void ReaderDocument::openDocuments(const QString &path)
{
    // The URL has to be set before prepareSpare, which takes the path from it and does nothing for
    // a URL that is not a local file.
    m_url = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    const QString password = path.isEmpty() ? QString() : keptPassword(path);
    m_document = path.isEmpty() ? nullptr : openDocumentAt(path, password);
    // This is a second, separate open of the same file, so that swapping the render document
    // leaves the text document and whatever points into it alone.
    setRenderDocument(path.isEmpty() ? nullptr : openDocumentAt(path, password));
    // The spare comes from the background task thread, as after every swap, so the first page's
    // picture does not wait for a document it is not drawn from.
    m_spare.reset();
    if (!path.isEmpty())
        prepareSpare(false);
    setLinkDocument(nullptr);
}

void ReaderDocument::setRenderDocument(std::shared_ptr<pdfkit::PdfDocument> document)
{
    m_renderDocument = std::move(document);
    m_renderPageSet.clear();
}

void ReaderDocument::setLinkDocument(std::shared_ptr<pdfkit::PdfDocument> document)
{
    m_linkDocument = std::move(document);
    m_linkPageSet.clear();
}

void ReaderDocument::swapRenderDocument()
{
    if (!m_spare)
        prepareSpare(true);
    // The old render document is let go here: what it gathered while drawing goes with it.
    setRenderDocument(std::move(m_spare));
    m_spare.reset();
    const void *self = this;
    // Swaps in quick succession keep one call waiting: each cancels the earlier one and starts the
    // 200 ms again. Two swaps 50 ms apart lead to one open, 250 ms after the first.
    fnd::DelayedCalls::cancel(self, kPrepareSpare, false);
    fnd::DelayedCalls::perform(self, kPrepareSpare, false, kNextSpareMs, [this] { prepareSpare(false); });
}

void ReaderDocument::prepareSpare(bool now)
{
    if (m_spare || !m_url.isLocalFile())
        return;
    const QUrl url = m_url;
    const QString path = url.toLocalFile();
    const QString password = keptPassword(path);
    AppStoreServices *store = AppStoreServices::current();
    AsyncTaskManager *tasks = store ? store->asyncTaskManager() : nullptr;
    // With no task manager installed the spare is opened right here, even when now is false.
    if (now || !tasks) {
        m_spare = openDocumentAt(path, password);
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    // The background block works on copies and a static function. It carries this along but leaves
    // the members alone until the block on the main thread has checked m_alive.
    tasks->performBlock([this, tasks, alive, url, path, password] {
        std::shared_ptr<pdfkit::PdfDocument> document = openDocumentAt(path, password);
        tasks->performBlockOnMain([this, alive, url, document]() mutable {
            // All three checks are needed: the reader part may have gone, a swap may have opened a
            // spare on the spot, or another file may be shown. In each case the document is simply
            // dropped.
            if (alive.lock() && !m_spare && m_url == url)
                m_spare = std::move(document);
        });
    });
}

void ReaderDocument::reopenRenderDocuments()
{
    if (!m_renderDocument)
        return;
    // Both old documents are let go before the new ones open, so that old and new decoded pages do
    // not sit in memory together.
    m_renderDocument.reset();
    m_spare.reset();
    setRenderDocument(openRenderDocument());
    m_spare = openRenderDocument();
}

std::shared_ptr<pdfkit::PdfDocument> ReaderDocument::openRenderDocument() const
{
    if (!m_url.isLocalFile())
        return nullptr;
    const QString path = m_url.toLocalFile();
    return openDocumentAt(path, keptPassword(path));
}

std::shared_ptr<pdfkit::PdfDocument> ReaderDocument::openDocumentAt(
    const QString &path, const QString &password)
{
    std::shared_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path);
    if (document && document->isLocked() && !password.isEmpty())
        document->unlock(password.toUtf8());
    return document;
}

// Swaps between the stored form, with y from the bottom, and the displayed form, with y from the
// top. For (0.1, 0.2, 0.5, 0.3), rotation 0 gives (0.1, 0.5, 0.5, 0.3) and rotation 90 gives (0.2,
// 0.1, 0.3, 0.5). Other angles return the rectangle as it came.
QRectF ReaderDocument::cropRectForRotation(const QRectF &r, int rotation)
{
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (rotation) {
    case 0:
        return { x, 1 - h - y, w, h };
    case 90:
        return { y, x, h, w };
    case 180:
        return { 1 - w - x, y, w, h };
    case 270:
        return { 1 - h - y, 1 - w - x, h, w };
    default:
        return r;
    }
}

QRectF ReaderDocument::cropRectInView(int page) const
{
    const int rotation = m_handle ? PdfViewGetPageRotation(m_handle, page) : 0;
    return cropRectForRotation(m_cropRect, rotation);
}

void ReaderDocument::applyStoredCrop(const QString &md5real)
{
    m_cropRect = storedCrop(md5real).value_or(QRectF(0, 0, 1, 1));
    applyCrop();
}

bool ReaderDocument::takeCropInView(const QRectF &inView, int page, const QString &md5real)
{
    const int rotation = m_handle ? PdfViewGetPageRotation(m_handle, page) : 0;
    const QRectF stored = cropRectForRotation(inView, rotation);
    // Compared in stored form, so confirming an unchanged crop writes no settings and does not
    // reset the zoom.
    if (stored == m_cropRect)
        return false;
    m_cropRect = stored;
    storeCrop(md5real, stored);
    applyCrop();
    return true;
}

void ReaderDocument::applyCrop()
{
    // Without a handle the crop is just remembered in m_cropRect; the engine learns of it when a
    // crop is applied after an open.
    if (!m_handle)
        return;
    PdfViewSetCropRect(m_handle, m_cropRect.x(), m_cropRect.y(), m_cropRect.width(), m_cropRect.height());
    PdfViewSetZoom(m_handle, 0, -1);
}

QByteArray ReaderDocument::passwordForOpen(const QString &fileName) const
{
    const QString kept = keptPassword(fileName);
    if (!kept.isEmpty())
        return kept.toUtf8();
    return m_typedPassword.toUtf8();
}

bool ReaderDocument::keepTypedPassword(const QString &path)
{
    AppServices *services = AppServices::current();
    if (m_typedPassword.isEmpty() || path.isEmpty() || !services)
        return false;
    services->setPasswordForFile(path, m_typedPassword);
    return true;
}
