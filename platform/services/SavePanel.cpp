#include "platform/services/SavePanel.h"

#include "platform/services/FileDialogSavePanel.h"

#include <QDir>
#include <QStandardPaths>

namespace services {
namespace {

SavePanel *g_installed = nullptr;

} // namespace

SavePanel::~SavePanel() = default;

SavePanel &SavePanel::current()
{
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

} // namespace services
