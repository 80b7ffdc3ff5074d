/*
 * Decides which panel is in use and where it starts, and remembers the folder of the last save.
 * open() completes the request and passes it to the subclass's show(), with the caller's
 * completion wrapped in one that stores the folder.
 */
#include "platform/services/SavePanel.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/services/FileDialogSavePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace services {
namespace {

SavePanel *g_installed = nullptr;

} // namespace

const QString SavePanel::kLastFolderKey = QStringLiteral("corvane_lastsavefolder");

SavePanel::~SavePanel() = default;

SavePanel &SavePanel::current()
{
    // Constructed at the first call, even while another panel is installed, and kept until the
    // process ends.
    static FileDialogSavePanel desktop;
    return g_installed ? *g_installed : desktop;
}

void SavePanel::setCurrent(SavePanel *panel)
{
    g_installed = panel;
}

QString SavePanel::downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString SavePanel::startFolder()
{
    const QString last = fnd::UserDefaults::standardUserDefaults().stringForKey(kLastFolderKey);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void SavePanel::open(const Request &request, Completion done)
{
    Request shown = request;
    if (shown.folder.isEmpty())
        shown.folder = startFolder();
    show(shown, [done = std::move(done)](const QString &path) {
        // A cancel keeps the earlier folder. Choosing "/data/out/a.pdf" stores "/data/out".
        if (!path.isEmpty())
            fnd::UserDefaults::standardUserDefaults().setObject(
                QFileInfo(path).absolutePath(), kLastFolderKey);
        if (done)
            done(path);
    });
}

} // namespace services
