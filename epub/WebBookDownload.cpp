/*
 * Turns a download offered by a web page into a file in the library. run() rejects an unfit name
 * or a second download before any transfer, then waits for the dialog, copies the result and
 * hashes the copy. The outcome starts as Failed and becomes Placed only at the very end, so an
 * early return reports a failure unless it sets another result.
 */
#include "epub/WebBookDownload.h"

#include "base/BookIdentity.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/web/DownloadFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WebBookDownload::WebBookDownload(ui::WebView &view, const ui::WebDownloadCandidate &candidate)
    : m_candidate(candidate)
    , m_dialog(view, candidate)
{
}

// The whole type is compared in lower case: "IMAGE/PNG" is shown, a type with parameters after it
// is not.
bool WebBookDownload::isShownType(const QString &mimeType)
{
    static const QStringList shown
        = { QStringLiteral("text/html"), QStringLiteral("text/xml"), QStringLiteral("image/gif"),
              QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/bmp") };
    return shown.contains(mimeType.toLower());
}

// Only the part after the last dot counts: "a.b.PDF" is a book name, "a.epub.zip" is not.
bool WebBookDownload::isBookName(const QString &name)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("pdf") || extension == QLatin1String("epub");
}

WebBookDownload::Outcome WebBookDownload::run()
{
    Outcome outcome;
    if (!isBookName(m_candidate.safeName)) {
        outcome.result = Result::NotABook;
        return outcome;
    }
    if (TKADownloadDialog::isRunning()) {
        outcome.result = Result::Busy;
        return outcome;
    }
    const bool arrived = m_dialog.DownloadToFile(fnd::StandardFolders::temporaryFolder());
    const QString downloaded = m_dialog.filePath();
    if (!arrived) {
        outcome.result = m_dialog.wasRefused() ? Result::Refused : Result::Failed;
        return outcome;
    }
    const QString placed = placeInLibrary(downloaded, m_candidate.safeName);
    // Deleted whether or not the copy worked, as placeInLibrary() leaves its source in place.
    QFile::remove(downloaded);
    if (placed.isEmpty())
        return outcome;
    removeIdentitySidecar(placed);
    outcome.md5 = FileHeadMD5Hex(placed, TKADownloadDialog::kHashChunk, TKADownloadDialog::kHeadLimit);
    // Without a hash the outcome stays Failed, so the copy has to go as well.
    if (outcome.md5.isEmpty()) {
        QFile::remove(placed);
        return outcome;
    }
    outcome.result = Result::Placed;
    outcome.path = placed;
    return outcome;
}

QString WebBookDownload::placeInLibrary(const QString &downloaded, const QString &name)
{
    const QString folder = fnd::StandardFolders::documentsFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString target = QDir(folder).filePath(
        ui::DownloadFileName::uniqueName(folder, ui::DownloadFileName::safeName(name)));
    // QFile::copy never overwrites: a file that appeared under the name meanwhile makes it fail.
    if (!QFile::copy(downloaded, target))
        return {};
    // A copy of another length counts as failed and is removed, so that a cut-off book doesn't
    // stay in the library.
    if (QFileInfo(target).size() != QFileInfo(downloaded).size()) {
        QFile::remove(target);
        return {};
    }
    return target;
}
