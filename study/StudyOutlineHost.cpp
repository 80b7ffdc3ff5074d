/*
 * Answers the outline's questions and carries out its commands by forwarding them to the notebook
 * pane, the reader pane, the workspace controller or the shared speech manager. Topic list, mix
 * mode and image loading come from the notebook pane; book, topic and user come from the reader
 * found through the reader pane. The object is the current host from construction until it is
 * destroyed or another takes its place. Null panes are tolerated on each call and give false,
 * empty or no action.
 */
#include "study/StudyOutlineHost.h"

#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "platform/uikit/ViewController.h"
#include "reader/BookViewController.h"
#include "reader/ReaderCloud.h"
#include "study/CvUIDetailViewController.h"

// The pane members refer to the caller's shared_ptr variables themselves, so those variables must
// outlive this host. In return, a pane set after construction is picked up without any update
// here.
StudyOutlineHost::StudyOutlineHost(const std::shared_ptr<NoteSearchViewController> &pane,
    const std::shared_ptr<CvUIDetailViewController> &detail, ui::ViewController &workspace)
    : m_pane(pane)
    , m_detail(detail)
    , m_workspace(workspace)
{
    setCurrent(this);
}

StudyOutlineHost::~StudyOutlineHost()
{
    // Withdraws only its own registration, so destroying an older host does not remove a newer
    // one.
    if (current() == this)
        setCurrent(nullptr);
}

QStringList StudyOutlineHost::topicList() const
{
    return m_pane ? m_pane->topicList() : QStringList();
}

bool StudyOutlineHost::isMixMode() const
{
    return m_pane && m_pane->isMixMode();
}

bool StudyOutlineHost::syncLoadImages() const
{
    return m_pane && m_pane->syncLoadImages();
}

void StudyOutlineHost::setSyncLoadImages(bool on)
{
    // With no notebook pane the setting is lost, and syncLoadImages() goes on answering false.
    if (m_pane)
        m_pane->setSyncLoadImages(on);
}

bool StudyOutlineHost::syncmode() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    return reader && reader->syncmode();
}

bool StudyOutlineHost::reviewMode() const
{
    // Any review mode other than 0 counts as reviewing.
    return m_detail && m_detail->fNoteLineController && m_detail->fNoteLineController->reviewMode() != 0;
}

bool StudyOutlineHost::speaking() const
{
    return SpeechManager::sharedInstance().speaking();
}

QString StudyOutlineHost::currTopicId() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    return reader ? reader->currTopicId() : QString();
}

QString StudyOutlineHost::md5real() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    // A reader can exist with no book open, so the book is tested too before its value is read.
    const auto book = reader ? reader->currBook() : nullptr;
    return book ? book->md5real() : QString();
}

QString StudyOutlineHost::currentUser() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    // Both reader and cloud host must be present; otherwise the user is an empty string.
    return reader && reader->hosts().cloud ? reader->hosts().cloud->currentCloudUser() : QString();
}

void StudyOutlineHost::selectTopicOnRect(
    const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
{
    if (!m_detail)
        return;
    // The rectangle is passed on unchanged, in window coordinates.
    m_detail->selectTopicOnWindowRect(windowRect, topicid, notes);
}

void StudyOutlineHost::edit()
{
    if (m_pane)
        m_pane->edit();
}

void StudyOutlineHost::updateScrollPos()
{
    if (m_pane)
        m_pane->updateScrollPos();
}

void StudyOutlineHost::dismissBookTips()
{
    if (m_pane)
        m_pane->dismissBookTips();
}

ui::View *StudyOutlineHost::workspaceView() const
{
    return m_workspace.isViewLoaded() ? m_workspace.view() : nullptr;
}

bool StudyOutlineHost::cardEditorOpen() const
{
    // The editor's presence is the answer: a non-null pointer counts as open, whether or not a
    // comment is being written.
    return m_detail && m_detail->fNoteLineController && m_detail->fNoteLineController->noteEditView();
}

bool StudyOutlineHost::cardEditorCommenting() const
{
    if (!m_detail || !m_detail->fNoteLineController)
        return false;
    const NoteEditView *editor = m_detail->fNoteLineController->noteEditView();
    // True only while an editor exists and is commenting, so it implies cardEditorOpen().
    return editor && editor->isCommenting();
}
