/*
 * Runs a shelf backup or restore as one operation on the host's search queue and leads the user
 * through it. backupDB saves edits and queues the operation at once, then offers the finished file
 * in a save panel; restoreDB asks for confirmation first and, on success, posts for the shelf to
 * be populated again. Both share m_fileName, one progress HUD and one alert slot.
 */
#include "library/ShelfBackup.h"

#include "base/Localized.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfHost.h"
#include "model/BackupRestoreOperation.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/FileReveal.h"
#include "platform/services/SafeReplace.h"
#include "platform/services/SavePanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/View.h"

#include <QFileInfo>

namespace {

const QString kBackupName = QStringLiteral("Vellorance_NoteBoards");
const QString kBackupType = QStringLiteral("vellorabackup");
constexpr qreal kHudHeight = 160;

} // namespace

// owner serves as the object of the notification posted after a restore. place is asked again at
// each use, so it may return another view or null from one call to the next.
ShelfBackup::ShelfBackup(const void *owner, std::function<ui::View *()> place)
    : m_owner(owner)
    , m_place(std::move(place))
{
}

ShelfBackup::~ShelfBackup()
{
    *m_alive = false;
    // The restore question's OK action points back to this object, so a visible alert is closed
    // here; -1 is the index of no action.
    if (m_alert && m_alert->isVisible())
        m_alert->dismissWithButtonIndex(-1);
}

QString ShelfBackup::temporaryBackupPath()
{
    return fnd::StandardFolders::temporaryFolder() + QLatin1Char('/') + kBackupName + QLatin1Char('.')
        + kBackupType;
}

// A dismissed alert stays in m_alert until the next one replaces it, hence the visibility test.
ui::AlertController *ShelfBackup::alert() const
{
    return m_alert && m_alert->isVisible() ? m_alert.get() : nullptr;
}

void ShelfBackup::ensureOpenHUD()
{
    ui::View *place = m_place ? m_place() : nullptr;
    // A HUD that is already open is kept; with no view to place it in, the operation runs without
    // one.
    if (m_hud || !place)
        return;
    const QRectF bounds = place->bounds();
    m_hud = std::make_shared<ui::ProgressHud>(place);
    // A strip along the bottom edge: in a view 1000 high it starts at 840.
    m_hud->setFrame(QRectF(0, bounds.height() - kHudHeight, bounds.width(), kHudHeight));
    m_hud->setMode(ui::ProgressHud::Mode::Determinate);
    m_hud->setUserInteractionEnabled(false);
    place->addSubview(m_hud);
    m_hud->show(false);
}

void ShelfBackup::closeHUD()
{
    if (!m_hud)
        return;
    m_hud->hide(true);
    m_hud.reset();
}

void ShelfBackup::backupDB(const QString &fileName)
{
    m_fileName = fileName;
    EditCommit::save();
    startOperation(false);
}

void ShelfBackup::restoreDB(const QString &fileName)
{
    m_fileName = fileName;
    ui::View *place = m_place ? m_place() : nullptr;
    // Without a window the question cannot be asked, so nothing is restored.
    if (!place || !place->window())
        return;
    m_alert = ui::AlertController::alertControllerWithTitle(QString(), localized("EraseNotify"));
    m_alert->setTag(2);
    m_alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    std::weak_ptr<bool> alive = m_alive;
    m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, alive] {
                            if (alive.lock()) {
                                EditCommit::save();
                                startOperation(true);
                            }
                        } });
    m_alert->showInWindow(place->window());
}

void ShelfBackup::startOperation(bool restore)
{
    fnd::OperationQueue *queue = m_host ? m_host->searchQueue() : nullptr;
    // Checked before the HUD opens: with no operation there would be no result to close it.
    if (!queue)
        return;
    ensureOpenHUD();
    std::weak_ptr<bool> alive = m_alive;
    auto progress = [this, alive](int percent) {
        // Dividing by 100.0 keeps the fraction: 45 gives 0.45, where whole-number division would
        // give 0.
        if (alive.lock() && m_hud)
            m_hud->setProgress(percent / 100.0);
    };
    auto result = [this, alive, restore](bool ok) {
        if (!alive.lock())
            return;
        // Closed before the outcome is handled, so the HUD is dismissed before an alert or the
        // save panel opens.
        closeHUD();
        if (restore)
            restoreDone(ok);
        else
            backupDone(ok);
    };
    queue->addOperation(std::make_shared<BackupRestoreOperation>(m_fileName, restore, progress, result));
}

void ShelfBackup::backupDone(bool ok)
{
    if (!ok) {
        tell("BackupFailed");
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // A download folder that does not exist (yet) is not offered: the panel starts where it would.
    const QString downloads = services::SavePanel::downloadFolder();
    services::SavePanel::current().open(
        { kBackupType, kBackupName, QFileInfo(downloads).isDir() ? downloads : QString() },
        [this, alive](const QString &path) {
            // An empty path counts as no choice, and the backup ends here without a message.
            if (alive.lock() && !path.isEmpty())
                saveBackupAs(path);
        });
}

void ShelfBackup::saveBackupAs(const QString &path)
{
    // The file at the chosen place is replaced only once the whole copy lies beside it.
    if (!services::SafeReplace::replace(m_fileName, path)) {
        qWarning("err: the backup could not be copied to %s", qPrintable(path));
        tell("BackupCopyFailed");
        return;
    }
    services::FileReveal::reveal(path);
}

void ShelfBackup::restoreDone(bool ok)
{
    if (!ok) {
        tell("RestoreFailed");
        return;
    }
    // A failed restore has returned above, so the shelf is asked to populate only after a
    // successful one.
    fnd::NotificationCenter::defaultCenter().post(notif::kPopulateShelf, m_owner);
    tell("RestoreOK");
}

void ShelfBackup::tell(const char *messageKey)
{
    ui::View *place = m_place ? m_place() : nullptr;
    // With no window to show an alert in, the message goes to the log instead.
    if (!place || !place->window()) {
        qWarning("%s", qPrintable(localized(messageKey)));
        return;
    }
    m_alert = ui::AlertController::alertControllerWithTitle(QString(), localized(messageKey));
    m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_alert->showInWindow(place->window());
}
