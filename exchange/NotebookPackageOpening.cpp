/*
 * Takes a notebook file the user opens and brings its notebook into the library. A single package
 * is copied, checked for a notebook and passed to the importer, whose callback switches the
 * workspace. An archive is unpacked first, and each package found in it then takes that same path
 * through a delayed call. The delayed calls are keyed by this object's address, so destroying the
 * object cancels them.
 */
#include "exchange/NotebookPackageOpening.h"

#include "base/BookIdentity.h"
#include "base/ZipExtractor.h"
#include "exchange/FileOpening.h"
#include "exchange/FileOpeningHost.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/NotebookPackage.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/FetchRequest.h"

#include <QFileInfo>

namespace {

constexpr int kDisplayNotebookOnly = 0;
constexpr int kDisplayDocumentOnly = 2;

// Whether the file opens as a package store holding a notebook (what the importer refuses
// otherwise, without a word).
bool holdsNotebook(const QString &path)
{
    return !NotebookPackageOpening::packageTopicId(path).isEmpty();
}

} // namespace

// Opens the package read-only against the live store's model, so a live context must exist first.
// The first topic fetched supplies the id; with no live context, an unreadable package or no topic
// the answer is an empty string.
QString NotebookPackageOpening::packageTopicId(const QString &path)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto live = tool ? tool->managedObjectContext() : nullptr;
    if (!live)
        return {};
    const auto package
        = NotebookPackage::open(path, NotebookPackage::Mode::Read, live->coordinator()->sharedModel());
    if (!package)
        return {};
    const auto topics = package->context()->fetchObjects(store::FetchRequest(entity::kTopic));
    return topics.isEmpty() ? QString() : topics.first()->value(attr::kTopicid).toString();
}

NotebookPackageOpening::NotebookPackageOpening(FileOpeningHost &host)
    : m_host(host)
{
}

NotebookPackageOpening::~NotebookPackageOpening()
{
    // Pending calls capture this object, so they must not outlive it. The key has to be the same
    // pointer that was given to perform().
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void NotebookPackageOpening::openNotebook(const QString &path)
{
    // Only the document-only mode is changed; in other modes the display stays as the user has it.
    if (m_host.displayMode() == kDisplayDocumentOnly)
        m_host.setDisplayMode(kDisplayNotebookOnly);
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("vellorances")) {
        if (!openNotebookAtURL(path))
            m_host.fileFailed(path);
    } else if (extension == QLatin1String("vellorapkg")) {
        openNotebookPkg(path);
    }
}

bool NotebookPackageOpening::openNotebookAtURL(const QString &path)
{
    // The copy is checked before the workspace moves, so an unreadable file leaves the user where
    // they were.
    const QString working = FileOpening::copyToTemporaryFolder(path);
    if (working.isNull() || !holdsNotebook(working))
        return false;
    if (m_host.workspaceShows())
        m_host.goRootInner();
    CvModelTool *tool = CvModelTool::sharedInstance();
    FileOpeningHost *host = &m_host;
    // The callback captures the host and not this object, because the host is the one promised to
    // live longer. A null topic leaves the workspace without a switch.
    tool->importNotebookFromStorePath(working, [host](std::shared_ptr<CvTopic> topic) {
        if (topic)
            host->changeCurrentTopic(topic->topicid(), topic->localbookmd5());
    });
    // True means the package was handed to the importer, not that a notebook was imported.
    return true;
}

void NotebookPackageOpening::openNotebookPkg(const QString &path)
{
    m_host.showWait();
    // Unpacking blocks the main thread; the delay lets the event loop run first, so the wait
    // display can appear.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "openNotebookPkgAtURL", path, kImportDelayMs,
        [this, path] { openNotebookPkgAtURL(path); });
}

void NotebookPackageOpening::openNotebookPkgAtURL(const QString &path)
{
    const ZipExtractor::Result unpacked = ZipExtractor::extract(path, fnd::StandardFolders::documentsFolder(),
        ZipExtractor::Limits(), ZipExtractor::Existing::KeepOthers);
    // Goes by the files actually written, so an entry stored under another free name is found too,
    // and so are files written before an unpacking error.
    for (const QString &file : unpacked.written) {
        const QString extension = QFileInfo(file).suffix().toLower();
        if (extension == QLatin1String("vellorances")) {
            // Delayed so that the import starts after this method has returned, when populate()
            // has already run. With "a.pdf" and "b.vellorances", the book's sidecar is removed,
            // the library is rebuilt, and b is imported 200 ms later.
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), "openNotebookAtURL", file, kImportDelayMs, [this, file] {
                    if (!openNotebookAtURL(file))
                        m_host.fileFailed(file);
                });
        } else if (extension == QLatin1String("epub") || extension == QLatin1String("pdf")) {
            // Must come before populate(), so that the rebuild does not meet the old sidecar.
            removeIdentitySidecar(file);
        }
    }
    // A refused entry counts as a failure even with status Ok: with one of three entries refused,
    // the other two are still used and the user is told about the archive.
    if (unpacked.status != ZipExtractor::Status::Ok || !unpacked.refused.isEmpty()) {
        qWarning("Package \"%s\": unpacking ended with status %d, %d entries refused", qPrintable(path),
            int(unpacked.status), int(unpacked.refused.size()));
        m_host.fileFailed(path);
    }
    m_host.populate();
    m_host.stopWait();
}
