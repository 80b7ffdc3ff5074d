#include "app/AppReaderHost.h"

#include "app/AppDelegate.h"
#include "app/RovudozevAppDelegate.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/CvAudioPlayer.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotePopoverEditor.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "sync/iCloudSyncManager.h"

#include <QString>

namespace {

CvUIRidovezuzeController *workspaceOf(const AppDelegate &delegate)
{
    RovudozevAppDelegate *touch = delegate.rovudozevApp();
    return touch ? touch->ridovezuzeController() : nullptr;
}

CvUIDetailViewController *readerPaneOf(const AppDelegate &delegate)
{
    RovudozevAppDelegate *touch = delegate.rovudozevApp();
    return touch ? touch->readerController() : nullptr;
}

} // namespace

AppReaderHost::AppReaderHost(const AppDelegate &delegate)
    : m_delegate(delegate)
{
}

int AppReaderHost::studyDisplayMode() const
{
    const CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    return study ? study->displayMode() : 2;
}

int AppReaderHost::noteLineReviewMode() const
{
    const CvUIDetailViewController *pane = readerPaneOf(m_delegate);
    return pane && pane->fNoteLineController ? int(pane->fNoteLineController->reviewMode()) : 0;
}

QString AppReaderHost::currentCloudUser() const
{
    const iCloudSyncManager *icloud = m_delegate.icloudSyncManager();
    return icloud ? icloud->currentUser() : QString();
}

void AppReaderHost::saveBookViewStatus()
{
    if (CvUIDetailViewController *pane = readerPaneOf(m_delegate))
        pane->saveBookViewStatus();
}

// The reader pane has no action player yet (the stand-in keeps none).
bool AppReaderHost::hasActionsPlayController() const
{
    return false;
}

void AppReaderHost::hideHighlights(bool hide, bool refresh)
{
    const CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    if (study && study->fSearchViewController)
        study->fSearchViewController->hideHighlights(hide, refresh);
}

void AppReaderHost::stopAudioPlayer()
{
    CvAudioPlayer::sharedInstance().stopPlay();
}

void AppReaderHost::playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note)
{
    CvAudioPlayer::sharedInstance().playStopAudioList(audios, note);
}

void AppReaderHost::layoutPopoverEditor()
{
    NotePopoverEditor::layout();
}
