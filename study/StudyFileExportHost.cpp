/*
 * Turns the command string of a chosen export row into an action. The Anki and PDF commands call
 * the pane directly, while the others are looked up in a table that pairs command and notification
 * and are posted with one common payload. A command that matches nothing is ignored.
 */
#include "study/StudyFileExportHost.h"

#include "library/LibraryNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

namespace {

struct PostedRow
{
    // The notification is kept by address and read only when posted, so the table does not need
    // the name strings to be constructed before it.
    const char *command;
    const QString *notification;
    // The menu closes first: a dialog the row opens (the note service's, the synced folder's)
    // would otherwise wait behind the menu's modal cover.
    bool clearsCloudSetting;
};
const PostedRow kPostedRows[] = {
    { "ExportWord", &notif::kWordOutlinerExport, false },
    { "ExportOmniOutliner", &notif::kOmniOutlinerExport, false },
    { "ExportMindManager", &notif::kMindManagerExport, false },
    { "ExportDevon", &notif::kDevonThinkExport, false },
    { "ExportEvernote", &notif::kEvernoteExportSelect, true },
    { "ExportDropbox", &notif::kDropboxExportSelect, true },
    { "WifiShare", &notif::kEvernoteShareTopic, false },
    { "ExportBackup", &notif::kAppShareTopic, false },
};

} // namespace

void StudyFileExportHost::fileExportRowChosen(const QString &command, ui::View *cell)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    if (command == QLatin1String("ExportAnki")) {
        // Anki is not in the table but follows the same order as its clearing rows: the menu is
        // told to close before the dialog opens.
        center.post(notif::kClearCloudSetting, self);
        m_pane.exportAnkiPre(cell);
        return;
    }
    if (command == QLatin1String("ExportPDF")) {
        m_pane.exportPdfPre(cell);
        return;
    }
    const std::shared_ptr<BookViewController> reader = m_pane.fBookViewController();
    // With no active reader the request still goes out, carrying an empty topic.
    const QString topic = reader ? reader->currTopicId() : QString();
    for (const PostedRow &row : kPostedRows) {
        if (command != QLatin1String(row.command))
            continue;
        if (row.clearsCloudSetting)
            center.post(notif::kClearCloudSetting, self);
        // The sender travels as a bare pointer, so a listener may use it only while the cell
        // exists.
        center.post(*row.notification, self,
            { { QStringLiteral("sender"), QVariant::fromValue<ui::View *>(cell) },
                { QStringLiteral("topic"), topic }, { QStringLiteral("arrow"), 3 } });
        return;
    }
}
