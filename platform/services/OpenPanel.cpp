/*
 * Chooses which panel serves a request, an installed one or the built-in desktop panel, and builds
 * the file dialog's filter text.
 */
#include "platform/services/OpenPanel.h"

#include "platform/services/FileDialogOpenPanel.h"

namespace services {
namespace {

OpenPanel *g_installed = nullptr;

} // namespace

OpenPanel::~OpenPanel() = default;

OpenPanel &OpenPanel::current()
{
    static FileDialogOpenPanel desktop;
    return g_installed ? *g_installed : desktop;
}

void OpenPanel::setCurrent(OpenPanel *panel)
{
    // Only the pointer is kept, so the caller must reset it before destroying the panel.
    g_installed = panel;
}

QString OpenPanel::nameFilter(const QStringList &fileTypes)
{
    if (fileTypes.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &type : fileTypes)
        patterns << QStringLiteral("*.%1").arg(type);
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace services
