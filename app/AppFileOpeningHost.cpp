/*
 * Carries intake requests to the touch delegate, the library root and the study workspace. These
 * are looked up through m_app on each call and not kept, since they come into being during the
 * launch. When the target does not exist yet, queries answer false or -1 and commands do nothing.
 * Waiting and notebook changes go out as notifications instead, with the touch delegate as sender,
 * so the views that react need not be known here.
 */
#include "app/AppFileOpeningHost.h"

#include "app/AppDelegate.h"
#include "app/CvUIRootViewController.h"
#include "app/CvWindow.h"
#include "app/RootLibraryScanner.h"
#include "app/RovudozevAppDelegate.h"
#include "base/views/StudyWorkspaceState.h"
#include "library/LibraryNotifications.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "study/CvUIRidovezuzeController.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Null both without a touch delegate and without a workspace, so callers need a single check.
CvUIRidovezuzeController *workspaceOf(const AppDelegate &app)
{
    return app.rovudozevApp() ? app.rovudozevApp()->ridovezuzeController() : nullptr;
}

CvUIRootViewController *rootOf(const AppDelegate &app)
{
    return app.rovudozevApp() ? app.rovudozevApp()->rootController() : nullptr;
}

} // namespace

bool AppFileOpeningHost::hasWindow() const
{
    return m_app.rovudozevApp() && m_app.rovudozevApp()->hasLaunched();
}

void AppFileOpeningHost::setHasOpenFiles()
{
    if (m_app.rovudozevApp())
        m_app.rovudozevApp()->setHasOpenFiles(true);
}

QString AppFileOpeningHost::importBook(const QString &path)
{
    return m_app.importBook(path);
}

bool AppFileOpeningHost::workspaceShows() const
{
    CvUIRidovezuzeController *study = workspaceOf(m_app);
    // The loaded test comes first: a workspace whose view was not made yet counts as not showing,
    // and view() is not asked for it.
    return study && study->isViewLoaded() && !study->view()->isHidden();
}

void AppFileOpeningHost::goRootInner()
{
    m_app.goRootInner();
}

int AppFileOpeningHost::displayMode() const
{
    const CvUIRidovezuzeController *study = workspaceOf(m_app);
    // -1 means there is no workspace. It names no layout, so it must not be handed back to
    // setDisplayMode(), which casts its number unchecked.
    return study ? int(study->displayMode()) : -1;
}

void AppFileOpeningHost::setDisplayMode(int mode)
{
    if (CvUIRidovezuzeController *study = workspaceOf(m_app))
        study->setDisplayMode(StudyDisplayMode(mode));
}

void AppFileOpeningHost::populate()
{
    if (CvUIRootViewController *root = rootOf(m_app))
        root->populate();
}

void AppFileOpeningHost::delayOpenBook(const QVariantMap &info)
{
    if (CvUIRootViewController *root = rootOf(m_app))
        root->delayOpenBook(info);
}

void AppFileOpeningHost::fileFailed(const QString &path)
{
    // Only the file name goes into the text: for "/books/a.pdf" the user reads "a.pdf".
    const QString message = QCoreApplication::translate("Localizable", "FileOpenFailed")
                                .replace(QLatin1String("%@"), QFileInfo(path).fileName());
    // showAlert() answers false when there is no host view to show it over; the log then gets the
    // full path, so the failure still leaves a trace.
    if (!m_app.showAlert({}, message, QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "OKButton")), {}, {}))
        qWarning("File intake: \"%s\" could not be opened", qPrintable(path));
}

void AppFileOpeningHost::showWait()
{
    // Passed as the base type ui::View, which is the type receivers have to ask for when they read
    // "view".
    ui::View *window = m_app.window();
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD,
        static_cast<QObject *>(m_app.rovudozevApp()),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(window) } });
}

void AppFileOpeningHost::stopWait()
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kStopWaitHUD, static_cast<QObject *>(m_app.rovudozevApp()));
}

void AppFileOpeningHost::changeCurrentTopic(const QString &topicId, const QString &bookmd5)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic,
        static_cast<QObject *>(m_app.rovudozevApp()),
        { { QStringLiteral("topicid"), topicId }, { QStringLiteral("bookmd5"), bookmd5 } });
}

void AppFileOpeningHost::importBooks()
{
    m_app.importBooks();
}

void AppFileOpeningHost::topicSetPending(const QString &bookmd5, const QString &topicId)
{
    // Keyed by the book, with the notebook as value. Without a library root the pair is dropped.
    if (CvUIRootViewController *root = rootOf(m_app))
        root->libraryScanner().pendingNotebooks().insert(bookmd5, topicId);
}
