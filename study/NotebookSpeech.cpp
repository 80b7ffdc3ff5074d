/*
 * Toggles reading aloud for the notebook pane. A call during speech only stops it; any other call
 * collects the notes of the note line's list and passes them to the speech manager together with
 * the note to begin at. Outside a review that list is first remade from the search text, while
 * during a review it is taken as it stands.
 */
#include "study/NotebookSpeech.h"

#include "base/Localized.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {
// The note switches of the speech manager's first moments are not announced back to the views.
constexpr double kStartLockSeconds = 0.2;

} // namespace

void NotebookSpeech::speech(CvUIRidovezuzeController &workspace)
{
    SpeechManager &manager = SpeechManager::sharedInstance();
    if (manager.speaking()) {
        manager.stopSpeech();
        return;
    }
    const auto pane = workspace.detailController();
    const auto line = pane ? pane->fNoteLineController : nullptr;
    if (!line)
        return;
    if (line->reviewMode() == 0) {
        if (workspace.fSearchViewController)
            line->setSearchFilter(workspace.fSearchViewController->searchText());
        // The search filter has to be set before this call, since the list is made from it.
        line->checkNoteInfoLst();
        if (!line->noteInfoLst() || line->noteInfoLst()->isEmpty()) {
            // Nothing to read: the user is told how a note becomes a card.
            auto alert = ui::AlertController::alertControllerWithTitle(
                localized("AddTitleCardFirstTitle"), localized("AddTitleCardFirst"));
            alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
            // Without a loaded view in a window the alert is not shown, but the call still ends
            // here without speech.
            if (ui::Window *window = workspace.isViewLoaded() ? workspace.view()->window() : nullptr)
                alert->showInWindow(window);
            return;
        }
        if (workspace.view()->bounds().width() >= CvUIRidovezuzeController::kNarrowWidth)
            workspace.setDisplayMode(StudyDisplayMode::SideBySide);
    }
    SpeechManager::NoteList notes;
    std::shared_ptr<CvBookNote> start;
    const QString shownId = line->noteEditView() ? line->noteEditView()->editingNoteId() : QString();
    if (line->noteInfoLst()) {
        for (const auto &entry : *line->noteInfoLst()) {
            if (!entry || !entry->note)
                continue;
            notes << entry->note;
            // The first entry with the shown id wins. With no editor open, or its note filtered
            // out of the list, start stays null and reading begins at the first card.
            if (!start && !shownId.isEmpty() && entry->note->noteid() == shownId)
                start = entry->note;
        }
    }
    // The lock comes before the start, because the note switches it holds back begin with the
    // speech.
    manager.lockNoteSwitch(kStartLockSeconds);
    manager.startSpeechNotes(notes, start);
}
