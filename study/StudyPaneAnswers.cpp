/*
 * Answers the questions of the panes by walking, at the moment of the call, from the workspace to
 * its reader pane and on to the reader or the note line. No pane or reader is remembered between
 * calls, so an answer follows whatever is open now. Where a link of that walk is missing, a
 * question gets an empty string or false and an action does nothing. Speech is asked of the shared
 * manager and the user groups of the workspace itself, without a pane.
 */
#include "study/StudyPaneAnswers.h"

#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "reader/BookViewController.h"
#include "reader/ReaderCloud.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {

// Hands out a shared pointer, so the reader stays alive until the caller has finished its
// question.
std::shared_ptr<BookViewController> readerOf(const CvUIRidovezuzeController &workspace)
{
    const CvUIDetailViewController *pane = workspace.detailController().get();
    return pane ? pane->fBookViewController() : nullptr;
}

// The pane keeps ownership of the note line: use this plain pointer within the call and do not
// store it.
NoteLineViewController *noteLineOf(const CvUIRidovezuzeController &workspace)
{
    const CvUIDetailViewController *pane = workspace.detailController().get();
    return pane ? pane->fNoteLineController.get() : nullptr;
}

} // namespace

StudyPaneAnswers::StudyPaneAnswers(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
{
    setCurrent(this);
}

StudyPaneAnswers::~StudyPaneAnswers()
{
    // A newer workspace may have installed its own answers. With A made before B, destroying A
    // leaves B installed; destroying B leaves none, and A is not put back.
    if (current() == this)
        setCurrent(nullptr);
}

QString StudyPaneAnswers::currTopicId() const
{
    const auto reader = readerOf(m_workspace);
    return reader ? reader->currTopicId() : QString();
}

QString StudyPaneAnswers::md5real() const
{
    const auto reader = readerOf(m_workspace);
    // A reader can be there without a book, so both steps are tested.
    const auto book = reader ? reader->currBook() : nullptr;
    return book ? book->md5real() : QString();
}

bool StudyPaneAnswers::syncmode() const
{
    const auto reader = readerOf(m_workspace);
    return reader && reader->syncmode();
}

QString StudyPaneAnswers::authorOfEdit(const CvBookNote *note) const
{
    const auto reader = readerOf(m_workspace);
    return reader ? reader->authorOfEdit(note) : QString();
}

QString StudyPaneAnswers::currentUser() const
{
    const auto reader = readerOf(m_workspace);
    return reader && reader->hosts().cloud ? reader->hosts().cloud->currentCloudUser() : QString();
}

QVariantMap StudyPaneAnswers::userGroupMap() const
{
    return m_workspace.userGroupMap();
}

void StudyPaneAnswers::selectTopicOnRect(
    const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
{
    if (CvUIDetailViewController *pane = m_workspace.detailController().get())
        pane->selectTopicOnWindowRect(windowRect, topicid, notes);
}

void StudyPaneAnswers::toggleBar()
{
    if (CvUIDetailViewController *pane = m_workspace.detailController().get())
        pane->toggleBar();
}

bool StudyPaneAnswers::readerNoteMode() const
{
    const CvUIDetailViewController *pane = m_workspace.detailController().get();
    return pane && pane->notemode() != 0;
}

bool StudyPaneAnswers::reviewMode() const
{
    // Any mode but 0 counts, so browsing (1) answers true here, while
    // StudySpeechBar::inStudyReview() accepts only 2.
    const NoteLineViewController *line = noteLineOf(m_workspace);
    return line && line->reviewMode() != 0;
}

bool StudyPaneAnswers::cardEditorOpen() const
{
    const NoteLineViewController *line = noteLineOf(m_workspace);
    return line && line->noteEditView();
}

bool StudyPaneAnswers::cardEditorCommenting() const
{
    // Reads the same editor as cardEditorOpen(), so a true answer here implies an open editor.
    const NoteLineViewController *line = noteLineOf(m_workspace);
    const NoteEditView *editor = line ? line->noteEditView() : nullptr;
    return editor && editor->isCommenting();
}

void StudyPaneAnswers::closeNoteEdit()
{
    NoteLineViewController *line = noteLineOf(m_workspace);
    if (line && line->noteEditView())
        line->noteEditView()->closeNoteEdit();
}

bool StudyPaneAnswers::speaking() const
{
    return SpeechManager::sharedInstance().speaking();
}

void StudyPaneAnswers::dismissBookTips()
{
    if (NoteSearchViewController *pane = m_workspace.fSearchViewController.get())
        pane->dismissBookTips();
}

ui::View *StudyPaneAnswers::workspaceView() const
{
    // Tests isViewLoaded() first, so that a mere question does not call view() on a workspace
    // without a loaded view. Callers must accept null.
    return m_workspace.isViewLoaded() ? m_workspace.view() : nullptr;
}
