/*
 * Carries the requests of a notes list into the study workspace. Actions there lock the weak
 * reference afresh and end quietly when the workspace or a part they need is gone. Study, review
 * and Anki export first go through preparedPane, which writes the caller's text and notebooks into
 * the search controller, so what they start finds that selection in place.
 */
#include "study/StudyHomeNotesHost.h"

#include "library/CvUIBookShelfViewController.h"
#include "model/AppStoreServices.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/HashtagSuggestion.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookFlashcards.h"

StudyHomeNotesHost::StudyHomeNotesHost(
    std::weak_ptr<CvUIRidovezuzeController> workspace, std::weak_ptr<CvUIBookShelfViewController> shelf)
    : m_workspace(std::move(workspace))
    , m_shelf(std::move(shelf))
{
}

// Overwrites the search text and notebook list that were set before, and they are not put back
// afterwards. The returned shared pointer keeps the workspace alive while the caller acts on it.
// Null also means that there is no search controller.
std::shared_ptr<CvUIRidovezuzeController> StudyHomeNotesHost::preparedPane(
    const QString &text, const QStringList &topicids)
{
    std::shared_ptr<CvUIRidovezuzeController> workspace = m_workspace.lock();
    if (!workspace || !workspace->fSearchViewController)
        return nullptr;
    workspace->fSearchViewController->setSearchText(text);
    workspace->fSearchViewController->setTopicList(topicids);
    return workspace;
}

void StudyHomeNotesHost::studyInNotebookPane(const QString &text, const QStringList &topicids)
{
    if (const auto workspace = preparedPane(text, topicids))
        NotebookFlashcards::studyFlashCards(*workspace, true, false);
}

void StudyHomeNotesHost::reviewInNotebookPane(const QString &text, const QStringList &topicids)
{
    if (const auto workspace = preparedPane(text, topicids))
        NotebookFlashcards::studyFlashCards(*workspace, false, false);
}

void StudyHomeNotesHost::exportAnkiInNotebookPane(
    const QString &text, const QStringList &topicids, ui::View *sender)
{
    // The search fields have already been changed when a missing reader pane ends the call here.
    if (const auto workspace = preparedPane(text, topicids); workspace && workspace->detailController())
        workspace->detailController()->exportAnkiPre(sender);
}

void StudyHomeNotesHost::copyToNotebook(
    const QRectF &windowRect, const QList<std::shared_ptr<CvBookNote>> &notes)
{
    const auto workspace = m_workspace.lock();
    // This bare pointer keeps nothing alive; the workspace locked above has to hold the pane for
    // the rest of the call.
    CvUIDetailViewController *pane = workspace ? workspace->detailController().get() : nullptr;
    if (!pane)
        return;
    // Each variant holds a shared pointer, so the notes live on as long as the chooser keeps the
    // list.
    QVariantList values;
    for (const auto &note : notes)
        values << QVariant::fromValue(note);
    const AppStoreServices *services = AppStoreServices::current();
    pane->selectTopicOnWindowRect(windowRect, services ? services->GetUUID() : QString(), values);
}

std::shared_ptr<ui::ViewController> StudyHomeNotesHost::hashtagSuggestions(const QStringList &hashtags)
{
    const auto workspace = m_workspace.lock();
    CvUIDetailViewController *pane = workspace ? workspace->detailController().get() : nullptr;
    // The empty case is turned away before the shared controller is touched, so it neither creates
    // one nor clears the suggestions another user has set.
    if (!pane || hashtags.isEmpty())
        return nullptr;
    // The reader pane's one list, shared with the note line and the notebook pane.
    if (!pane->suggestionController)
        pane->suggestionController = std::make_shared<CvInputSuggestionController>();
    pane->suggestionController->setSuggestionList(hashtags);
    // The controller may come from another user of the list, so its user info is reset along with
    // the suggestions; otherwise the old info would stay attached to the new list.
    pane->suggestionController->setUserInfo({});
    return pane->suggestionController;
}

QStringList StudyHomeNotesHost::libraryHashtags() const
{
    return HashtagSuggestion::storedHashtags();
}

int StudyHomeNotesHost::dueCount() const
{
    const auto shelf = m_shelf.lock();
    return shelf ? shelf->dueCount() : 0;
}
