// The pane's flashcard panel and its commands: the workspace carries the study and the speech out
// (NotebookPaneHost), since the note line and the speech manager stand above this folder.
#include "notebook/NoteSearchViewController.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/StudyPaneQuestions.h"
#include "notebook/NotebookPaneHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "review/FlashcardsSettingController.h"

// Shows the flashcard settings in a popover and turns the panel's commands into calls on the host.
// The three study commands differ only in the two flags they hand to studyFlashCards; like speech,
// they close the popover before the host is called, and without a host nothing further happens.
// The queries fall back to zero, an empty list or false when there is no one to ask. Filtering
// stays in the pane and reloads the notes at once.
void NoteSearchViewController::flashcards(ui::View *sender)
{
    if (!isViewLoaded() || !m_flashcardsSettingController)
        return;
    ui::Window *window = view()->window();
    if (!window)
        return;
    FlashcardsSettingController &panel = *m_flashcardsSettingController;
    panel.setCurrTopic(m_currTopic);
    panel.setSearchBookMarkMode(false);
    auto popover = std::make_shared<CvUIPopoverController>(m_flashcardsSettingController);
    // The height grows by one row for each hashtag: three hashtags give the base height plus three
    // row heights.
    popover->setPopoverPreferContentSize(QSizeF(m_style.flashcardPanelWidth,
        m_style.flashcardPanelBaseHeight + m_style.flashcardPanelRowHeight * panel.hashtagList().size()));
    // The popover is presented in the window, so the anchor is converted to window coordinates;
    // without a sender it is an empty rectangle.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), window) : QRectF();
    presentPopover(
        std::move(popover), PopoverKind::FlashcardSettings, anchor, window, ui::PopoverArrowDirectionUp);
}

void NoteSearchViewController::study(ui::View *)
{
    studyFlashCards(true, false);
}

void NoteSearchViewController::review(ui::View *)
{
    studyFlashCards(false, false);
}

void NoteSearchViewController::repetition(ui::View *)
{
    studyFlashCards(true, true);
}

void NoteSearchViewController::studyFlashCards(bool study, bool onlyDue)
{
    dismissPopover(true);
    if (NotebookPaneHost *host = m_host)
        host->studyFlashCards(study, onlyDue);
}

void NoteSearchViewController::speech(ui::View *)
{
    dismissPopover(true);
    if (NotebookPaneHost *host = m_host)
        host->speech();
}

void NoteSearchViewController::filterNotes(const QString &text)
{
    setSearchText(text);
    // A delayed load still waiting from earlier would only repeat the load that runs right below.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "loadNotes", {});
    loadNotes();
}

int NoteSearchViewController::dueCount() const
{
    const NotebookPaneHost *host = m_host;
    return host ? host->dueCount() : 0;
}

QStringList NoteSearchViewController::libraryHashtags() const
{
    const NotebookPaneHost *host = m_host;
    return host ? host->libraryHashtags() : QStringList();
}

bool NoteSearchViewController::speaking() const
{
    const StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    return workspace && workspace->speaking();
}
