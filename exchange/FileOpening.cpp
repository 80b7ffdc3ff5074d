/*
 * Takes lists of paths from several entrances and sends each file to the import, notebook, mind
 * map or restore code that handles its extension. The panel goes straight to dispatch();
 * openFiles() and the notification go through delayOpenFiles(), which first waits for a window.
 * dispatch() runs dispatchOne() on the files in order, collecting the last imported book's
 * identity, and followUp() then decides whether that book opens. Delayed calls and the observer
 * capture this object, so their lifetime is tied to it.
 */
#include "exchange/FileOpening.h"

#include "base/views/FileIntakeNotifications.h"
#include "exchange/FileOpeningHost.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/OpenPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

const QStringList FileOpening::kPanelTypes
    = { QStringLiteral("pdf"), QStringLiteral("epub"), QStringLiteral("vellorances"),
          QStringLiteral("vellorapkg"), QStringLiteral("vellorabackup"), QStringLiteral("mmap") };

namespace {

constexpr int kDisplayNotebookOnly = 0;
constexpr int kDisplayDocumentOnly = 2;

QVariant fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

FileOpening::FileOpening(FileOpeningHost &host, const void *sender)
    : m_host(host)
    , m_sender(sender)
{
    m_observers.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kOpenMultipleFiles, nullptr, [this](const fnd::Notification &n) {
            delayOpenFiles(n.value(QStringLiteral("files")).toStringList());
        }));
}

FileOpening::~FileOpening()
{
    // Both the observer and the pending delayed calls hold a plain pointer to this object and
    // would run on a destroyed one if they stayed. The pointer passed to cancelAll is the one the
    // delayed calls were made with.
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void FileOpening::importBooks()
{
    services::OpenPanel::Request request;
    request.fileTypes = kPanelTypes;
    services::OpenPanel::current().openFiles(request, [this](const QStringList &paths) {
        // An empty list does nothing, not even a rebuild of the library.
        if (!paths.isEmpty())
            dispatch(paths, Variant::Panel);
    });
}

void FileOpening::openFiles(const QStringList &paths)
{
    if (m_host.hasWindow()) {
        delayOpenFiles(paths);
        return;
    }
    // Told to the host at once, not after the delay, so that the launch still under way can take
    // it into account.
    m_host.setHasOpenFiles();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayOpenFiles", paths, kLaunchDelayMs,
        [this, paths] { delayOpenFiles(paths); });
}

void FileOpening::delayOpenFiles(const QStringList &paths)
{
    if (!m_host.hasWindow()) {
        // Schedules itself again with the same paths until there is a window, with no limit on the
        // tries: after the launch delay that means 2.0 s, 2.2 s, 2.4 s and so on.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayOpenFiles", paths, kWindowWaitMs,
            [this, paths] { delayOpenFiles(paths); });
        return;
    }
    dispatch(paths, Variant::Path);
}

void FileOpening::delayOpenMindmap(const QString &path)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenMindmap, m_sender, { { QStringLiteral("url"), fileUrl(path) } });
}

QString FileOpening::copyToTemporaryFolder(const QString &path)
{
    const QString folder = fnd::StandardFolders::temporaryFolder();
    const QString name = QFileInfo(path).fileName();
    // The name is empty for a path that ends in a slash.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString target = QDir(folder).filePath(name);
    // A file already in the temporary folder is its own copy. Without this test the removal below
    // would delete the source before it could be copied.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return QFileInfo(target).isFile() ? target : QString();
    // QFile::copy does not overwrite, so an earlier file must go first. exists() follows links and
    // answers false for a dangling one, hence the separate link test.
    if ((QFileInfo::exists(target) || QFileInfo(target).isSymLink()) && !QFile::remove(target))
        return {};
    if (!QFile::copy(path, target)) {
        QFile::remove(target); // a partial copy is of no use
        return {};
    }
    return target;
}

void FileOpening::dispatch(const QStringList &paths, Variant variant)
{
    QString book;
    // A failed file is reported and the loop goes on with the rest. The count passed on covers all
    // paths, also failed and ignored ones: a.pdf with notes.txt counts as 2, so the library is
    // rebuilt but the book does not open.
    for (const QString &path : paths)
        if (!dispatchOne(path, variant, book))
            m_host.fileFailed(path);
    followUp(book, int(paths.size()), variant);
}

bool FileOpening::dispatchOne(const QString &path, Variant variant, QString &book)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const bool known = kPanelTypes.contains(extension);
    if (!known)
        return true; // not ours: ignored without a word
    // Comes after the extension test, so a missing file of an unknown type is not reported. A
    // folder with a known extension fails here.
    if (!QFileInfo(path).isFile())
        return false;
    if (extension == QLatin1String("pdf") || extension == QLatin1String("epub")) {
        const QString md5 = m_host.importBook(path);
        if (md5.isNull())
            return false;
        // Written only after a successful import, so a later failure keeps the earlier book's
        // identity.
        book = md5;
    } else if (extension == QLatin1String("mmap")) {
        const QString copy = copyToTemporaryFolder(path);
        if (copy.isNull())
            return false;
        if (variant == Variant::Panel)
            delayOpenMindmap(copy);
        else
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayOpenMindmap", copy,
                kMindmapDelayMs, [this, copy] { delayOpenMindmap(copy); });
    } else if (extension == QLatin1String("vellorances") || extension == QLatin1String("vellorapkg")) {
        // Carries the original path, not a copy, so the file has to stay in place until the
        // receiver has read it.
        center.post(notif::kOpenNotebook, m_sender, { { QStringLiteral("url"), fileUrl(path) } });
    } else if (extension == QLatin1String("vellorabackup")) {
        const QString copy = copyToTemporaryFolder(path);
        if (copy.isNull())
            return false;
        // Here the value is a plain path string, while the other notifications carry a URL.
        center.post(notif::kRestoreDB, m_sender, { { QStringLiteral("fileName"), copy } });
    }
    return true;
}

void FileOpening::followUp(const QString &book, int count, Variant variant)
{
    // Null means no book was imported; mind maps, packages and backups end here.
    if (book.isNull())
        return;
    if (count != 1) {
        m_host.populate();
        return;
    }
    if (m_host.workspaceShows())
        m_host.goRootInner();
    // Only the notebook-only mode would hide the book; the other modes stay as they are.
    if (m_host.displayMode() == kDisplayNotebookOnly)
        m_host.setDisplayMode(kDisplayDocumentOnly);
    const QVariantMap open { { QStringLiteral("bookmd5"), book }, { QStringLiteral("clearhis"), false },
        { QStringLiteral("delaytime"), 0 } };
    // Files that came by path ask for the book first and rebuild the library afterwards; the panel
    // variant rebuilds first and looks the book's record up after that.
    if (variant == Variant::Path) {
        m_host.delayOpenBook(open);
        m_host.populate();
        return;
    }
    m_host.populate();
    // A book in no notebook of its own gets one before it opens.
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto record = tool ? tool->getBookFromMd5(book) : nullptr;
    if (record && tool->getTopicsOfBook(record->md5real()).isEmpty()) {
        // The notebook is set and saved before the open request goes out, so the book does not
        // open without one.
        record->setString(attr::kCurrenttopicid, tool->getMyTopicOfBook(record));
        EditCommit::save();
    }
    m_host.delayOpenBook(open);
}
