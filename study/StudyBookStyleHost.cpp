/*
 * Answers a reading style dialog on behalf of one reader pane. Each question is read from the pane
 * when asked and nothing is cached, so a switched reader shows in the next answer. Changes go out
 * through the workspace board, the installed opener or posted notifications.
 */
#include "study/StudyBookStyleHost.h"

#include "base/views/StudyWorkspaceState.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

StudyBookStyleHost::StudyBookStyleHost(CvUIDetailViewController &pane)
    : m_pane(pane)
{
}

std::shared_ptr<BookViewController> StudyBookStyleHost::styledReader() const
{
    return m_pane.fBookViewController();
}

QList<std::shared_ptr<BookViewController>> StudyBookStyleHost::paneReaders() const
{
    // The list holds shared pointers, so its readers stay alive while the caller keeps it, even if
    // the pane drops them meanwhile.
    QList<std::shared_ptr<BookViewController>> readers;
    for (const auto &reader : m_pane.bookViewControllers())
        readers.append(reader);
    return readers;
}

// The notebook alone, or a card editor over the note line, hides the book the change shows on.
void StudyBookStyleHost::bringBookIntoView()
{
    const StudyWorkspaceState *state = StudyWorkspaceState::current();
    // Without a workspace state the notebook does not count as shown alone; an open card editor
    // can still call for the book.
    const bool notebookOnly = state && state->displayMode() == StudyDisplayMode::NotebookOnly;
    const bool cardOpen = m_pane.fNoteLineController && m_pane.fNoteLineController->noteEditView();
    if (!notebookOnly && !cardOpen)
        return;
    if (const std::shared_ptr<CvUIRidovezuzeController> board = m_pane.barsBoard())
        board->bookViewMode(nullptr);
}

void StudyBookStyleHost::openGeneralPreferences()
{
    // The escape command is posted before the opener runs, and also when no opener is set.
    fnd::NotificationCenter::defaultCenter().post(notif::kEscapeCommand, static_cast<const void *>(this));
    if (m_openPreferences)
        m_openPreferences();
}

double StudyBookStyleHost::rootHeight() const
{
    // view() is called only on a loaded view, and the cast is there because this query is const. A
    // height of 0 means there is no window to measure.
    const ui::Window *window
        = m_pane.isViewLoaded() ? const_cast<CvUIDetailViewController &>(m_pane).view()->window() : nullptr;
    return window ? window->bounds().height() : 0;
}

void StudyBookStyleHost::showPaneMessage(const QString &message)
{
    if (!m_pane.isViewLoaded())
        return;
    // The pane is named as sender, not this host, and the frame sent along is the pane's; before
    // its view is loaded the message is dropped.
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(&m_pane),
        { { QStringLiteral("message"), message }, { QStringLiteral("frame"), m_pane.view()->frame() },
            { QStringLiteral("duration"), 3.0 } });
}
