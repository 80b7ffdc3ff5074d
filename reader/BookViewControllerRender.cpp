// The reader's render documents (the spare swapped in, the next one opened in the background),
// the insets that centre zoomed-out pages, and small services: closing the note badges and the
// author filter of shared notebooks.
//
// Render documents: a platform document keeps what it decoded for every page it drew, so a page
// drawn a second time from the same document is the sign to swap. The spare takes over at once
// and the next spare is opened 0.2 s later on the background task thread, so page display never
// waits for a document to open. Only the main thread changes the reader's documents; a spare
// that arrives for a file the reader no longer shows, or when a spare is there already, is
// dropped.
#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/pdfkit/PdfDocument.h"
#include "reader/CvUIBookScrollView.h"

#include <QDirIterator>

namespace {

const QByteArray kDelayResetRender = QByteArrayLiteral("delayResetRender");
const QByteArray kDelayResetInset = QByteArrayLiteral("delayResetInset");

constexpr int kNextSpareMs = 200;
constexpr int kInsetDelayMs = 500;

QString passwordFor(const QString &path)
{
    AppServices *services = AppServices::current();
    return services ? services->passwordForFile(path) : QString();
}

} // namespace

void BookViewController::resetRender()
{
    if (!m_pdfDocumentForRenderBack)
        delayResetRender(true);
    // The old render document is let go here: what it gathered while drawing goes with it.
    setPdfDocumentForRender(std::move(m_pdfDocumentForRenderBack));
    m_pdfDocumentForRenderBack.reset();
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kDelayResetRender, false);
    fnd::DelayedCalls::perform(
        self, kDelayResetRender, false, kNextSpareMs, [this] { delayResetRender(false); });
}

void BookViewController::delayResetRender(bool now)
{
    if (m_pdfDocumentForRenderBack || !m_pdfDocumentURL.isLocalFile())
        return;
    const QUrl url = m_pdfDocumentURL;
    const QString path = url.toLocalFile();
    const QString password = passwordFor(path);
    AppStoreServices *store = AppStoreServices::current();
    AsyncTaskManager *tasks = store ? store->asyncTaskManager() : nullptr;
    if (now || !tasks) {
        m_pdfDocumentForRenderBack = openDocumentAt(path, password);
        return;
    }
    const std::weak_ptr<ui::ViewController> guard = weak_from_this();
    tasks->performBlock([tasks, guard, url, path, password] {
        std::shared_ptr<pdfkit::PdfDocument> doc = openDocumentAt(path, password);
        tasks->performBlockOnMain([guard, url, doc]() mutable {
            const auto reader = std::static_pointer_cast<BookViewController>(guard.lock());
            if (reader && !reader->m_pdfDocumentForRenderBack && reader->m_pdfDocumentURL == url)
                reader->m_pdfDocumentForRenderBack = std::move(doc);
        });
    });
}

void BookViewController::viewWillLayoutSubviews()
{
    // A hidden reader (the workspace hides its view while the library shows) has nothing to centre.
    for (ui::View *v = isViewLoaded() ? view() : nullptr; v; v = v->superview())
        if (v->isHidden())
            return;
    if (m_pdfHandle && pageLayout() == 0) {
        const void *self = this;
        fnd::DelayedCalls::cancel(self, kDelayResetInset, {});
        fnd::DelayedCalls::perform(self, kDelayResetInset, {}, kInsetDelayMs, [this] { delayResetInset(); });
    }
}

void BookViewController::delayResetInset()
{
    if (!m_pdfHandle || pageLayout() != 0 || !m_pagingScrollView)
        return;
    ui::ScrollView &s = *m_pagingScrollView;
    if (s.zoomScale() < 1) {
        // The column is narrower than the view: an inset of half the difference on each side, and
        // the offset that shows the column that far in (the left inset's end; the content's own
        // origin stays at 0), so it sits in the middle whatever the new width.
        const qreal c = (s.bounds().width() - s.contentSize().width()) * 0.5;
        const ui::EdgeInsets centred { 0, c, 0, c };
        if (s.contentInset() != centred)
            s.setContentInset(centred);
        if (s.contentOffset().x() != -c)
            s.setContentOffset(QPointF(-c, s.contentOffset().y()));
    } else if (s.contentInset() != ui::EdgeInsets {}) {
        s.setContentInset({});
    }
}

void BookViewController::closeAllFootBadge(const fnd::Notification *)
{
    if (!isActiveReader())
        return;
    // The plain, scrolling and note-change refreshes left pending.
    cancelNotelineRefresh(QVariant());
    cancelNotelineRefresh(QVariantMap { { QStringLiteral("inScroll"), true } });
    cancelNotelineRefresh(QVariantMap { { QStringLiteral("NotesDirty"), true } });
}

void BookViewController::setFiltedUserIdLst(const std::optional<QVariantList> &userIds)
{
    m_filtedUserIdLst = userIds.value_or(QVariantList());
    if (!userIds)
        m_filteredNoteList.clear();
}

QStringList BookViewController::arrayOfFoldersInFolder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
