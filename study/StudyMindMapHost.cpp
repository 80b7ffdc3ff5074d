/*
 * Lets the mind map ask about, and act on, the rest of the study workspace without holding its
 * panes. Calls are forwarded to the notebook pane, the reader pane, the workspace controller or
 * the shared speech manager. Reader questions walk from the reader pane to its book view
 * controller and on to the book or cloud object, and a null on the way ends in an empty string.
 * The constructor registers the object as current host and the destructor withdraws it.
 */
#include "study/StudyMindMapHost.h"

#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "platform/uikit/ViewController.h"
#include "reader/BookViewController.h"
#include "reader/ReaderCloud.h"
#include "study/CvUIDetailViewController.h"

// Both pane members are references to the caller's shared_ptr variables, not copies. A pane
// created or replaced later is therefore seen on the next call, but binding a temporary here would
// leave a dangling reference.
StudyMindMapHost::StudyMindMapHost(const std::shared_ptr<NoteSearchViewController> &pane,
    const std::shared_ptr<CvUIDetailViewController> &detail, ui::ViewController &workspace)
    : m_pane(pane)
    , m_detail(detail)
    , m_workspace(workspace)
{
    setCurrent(this);
}

StudyMindMapHost::~StudyMindMapHost()
{
    // A later host may have registered since. If A and then B are made, destroying A must leave B
    // current.
    if (current() == this)
        setCurrent(nullptr);
}

bool StudyMindMapHost::isMixMode() const
{
    return m_pane && m_pane->isMixMode();
}

QString StudyMindMapHost::authorOfEdit(const CvBookNote *note) const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    return reader ? reader->authorOfEdit(note) : QString();
}

QString StudyMindMapHost::currentUser() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    // The cloud host can be unset even when a reader exists, so it is tested separately.
    return reader && reader->hosts().cloud ? reader->hosts().cloud->currentCloudUser() : QString();
}

QString StudyMindMapHost::md5real() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    const auto book = reader ? reader->currBook() : nullptr;
    return book ? book->md5real() : QString();
}

ui::View *StudyMindMapHost::workspaceView() const
{
    return m_workspace.isViewLoaded() ? m_workspace.view() : nullptr;
}

void StudyMindMapHost::toggleBar()
{
    if (m_detail)
        m_detail->toggleBar();
}

void StudyMindMapHost::edit()
{
    if (m_pane)
        m_pane->edit();
}

void StudyMindMapHost::dismissBookTips()
{
    if (m_pane)
        m_pane->dismissBookTips();
}

void StudyMindMapHost::closeNoteEdit()
{
    NoteLineViewController *line = m_detail ? m_detail->fNoteLineController.get() : nullptr;
    // The editor can be null while the note line exists, so both are checked before closing.
    if (line && line->noteEditView())
        line->noteEditView()->closeNoteEdit();
}

bool StudyMindMapHost::speaking() const
{
    return SpeechManager::sharedInstance().speaking();
}

void StudyMindMapHost::selectTopicOnRect(
    const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
{
    if (!m_detail)
        return;
    m_detail->selectTopicOnWindowRect(windowRect, topicid, notes);
}

bool StudyMindMapHost::cardEditorOpen() const
{
    return m_detail && m_detail->fNoteLineController && m_detail->fNoteLineController->noteEditView();
}

bool StudyMindMapHost::cardEditorCommenting() const
{
    const NoteEditView *editor
        = m_detail && m_detail->fNoteLineController ? m_detail->fNoteLineController->noteEditView() : nullptr;
    return editor && editor->isCommenting();
}

bool StudyMindMapHost::readerNoteMode() const
{
    return m_detail && m_detail->notemode() != 0;
}

void StudyMindMapHost::updateScrollPos()
{
    if (m_pane)
        m_pane->updateScrollPos();
}

void StudyMindMapHost::copylink()
{
    // The pane's command takes an argument that this interface has no value for, hence the null.
    if (m_pane)
        m_pane->copylink(nullptr);
}

void StudyMindMapHost::cutnote()
{
    if (m_pane)
        m_pane->cutnote(nullptr);
}
