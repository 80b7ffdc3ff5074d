/*
 * Connects the card editor, the popover comment editor and the audio player to the study
 * workspace. Most calls start at the workspace, take its reader pane and often that pane's book
 * view controller, while a few use the notebook pane or the workspace itself. Panes are looked up
 * anew on each call and nothing is cached, so a missing pane or reader turns a command into a
 * no-op and a question into an empty, false or null answer. The constructor registers the object
 * with two shared singletons, and the destructor must undo that before the object is gone.
 */
#include "study/StudyNoteEditHost.h"
#include "reader/DictionaryLookUp.h"

#include "library/CvUIHashtagViewController.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteEditViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/HighlightMaker.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookSpeech.h"

namespace {
// In seconds, the unit refreshNotelineAsync takes: StudyNotebookPaneHost divides its milliseconds
// by 1000 for the same argument. The value here is thus 500 ms.
constexpr double kNotelineRefreshDelay = 0.5;
} // namespace

qreal StudyNoteEditHost::studyNavigationBarHeight() const
{
    return m_workspace.barCover();
}

StudyNoteEditHost::StudyNoteEditHost(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
{
    NotePopoverEditor::shared().setNoteEditHost(this);
    CvAudioPlayer::sharedInstance().setNoteEditHost(this);
}

StudyNoteEditHost::~StudyNoteEditHost()
{
    // Observers are identified by address, so entries under this one must go before the memory can
    // be reused.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    // Each singleton is tested on its own, because a newer host may have replaced this one in it
    // and must stay registered.
    if (NotePopoverEditor::shared().noteEditHost() == this)
        NotePopoverEditor::shared().setNoteEditHost(nullptr);
    if (CvAudioPlayer::sharedInstance().noteEditHost() == this)
        CvAudioPlayer::sharedInstance().setNoteEditHost(nullptr);
}

qreal StudyNoteEditHost::rootViewWidth() const
{
    const ui::View *view = m_workspace.isViewLoaded() ? m_workspace.view() : nullptr;
    if (!view)
        return 0;
    // The window's width wins over the view's own. A view 700 wide in a window 1000 wide gives
    // 1000; outside a window it gives 700, and before the view is loaded the answer is 0.
    if (const ui::Window *window = view->window())
        return window->bounds().width();
    return view->bounds().width();
}

bool StudyNoteEditHost::readerForumMode() const
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr;
    return reader && reader->forumMode();
}

void StudyNoteEditHost::showReaderBars()
{
    if (m_workspace.detailController())
        m_workspace.detailController()->showBar(true);
}

void StudyNoteEditHost::closeReaderEditors()
{
    const auto &pane = m_workspace.detailController();
    // The local shared_ptr keeps the reader alive across both calls, even if the first leads the
    // pane to let go of it.
    if (const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr) {
        reader->closeHighlightEdit();
        reader->dictionary().dismissReference();
    }
}

void StudyNoteEditHost::refreshNotelineAsync()
{
    const auto &pane = m_workspace.detailController();
    // The empty variant means no NotesDirty entry is sent, unlike the refresh that
    // StudyNotebookPaneHost asks for.
    if (const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr)
        reader->refreshNotelineAsync(QVariant(), kNotelineRefreshDelay);
}

void StudyNoteEditHost::notebookSpeech()
{
    NotebookSpeech::speech(m_workspace);
}

// ---- The card editor's commands ------------------------------------------------------------------

std::shared_ptr<ui::ViewController> StudyNoteEditHost::prepareHashtagEditor(
    const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done)
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<CvUIHashtagViewController> editor = pane ? pane->hashtagController : nullptr;
    // Without an editor the done callback is dropped and never run, so the caller has to act on
    // the null result.
    if (!editor)
        return nullptr;
    // The reader pane has one hashtag editor, which StudyNotebookPaneHost::hashtagEditor also
    // fills in. Callback and tags are therefore set on every request, or the editor would still
    // carry those of its previous use.
    editor->setDoneBlock(std::move(done));
    editor->setHashTagList(tags, notes);
    return editor;
}

std::shared_ptr<ui::ViewController> StudyNoteEditHost::hashtagEditor() const
{
    const auto &pane = m_workspace.detailController();
    // Returns the same object that prepareHashtagEditor fills in, but leaves its tags and callback
    // as they are.
    return pane ? pane->hashtagController : nullptr;
}

std::shared_ptr<ui::ViewController> StudyNoteEditHost::noteServiceChooser()
{
    const CvUIRidovezuzeController::ChooserMaker &make = m_workspace.noteServiceChooserMaker();
    // The maker may be unset, and calling an empty one would fail, so the result is then null.
    return make ? make() : nullptr;
}

void StudyNoteEditHost::resetNotebookPane(int reloadDelayMs)
{
    const std::shared_ptr<NoteSearchViewController> &notebook = m_workspace.fSearchViewController;
    if (!notebook)
        return;
    // Topic list and search text are cleared at once, even when the reload is delayed, so the
    // later load starts from the reset state. A delay of 0 or less loads before returning; 300
    // clears now and loads about 300 ms later.
    notebook->setTopicList({});
    notebook->setSearchText(QString());
    if (reloadDelayMs <= 0) {
        notebook->loadNotes();
        return;
    }
    // The pane owns the call: it is cancelled when the pane goes.
    NoteSearchViewController *pane = notebook.get();
    // The lambda captures a raw pointer so that a pending call does not prolong the pane's life.
    // That is valid only while the call stays registered under the pane's own address, the key by
    // which it is cancelled.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(pane), "loadNotes:", {}, reloadDelayMs, [pane] { pane->loadNotes(); });
}

QStringList StudyNoteEditHost::notebookTopics() const
{
    const std::shared_ptr<NoteSearchViewController> &notebook = m_workspace.fSearchViewController;
    return notebook ? notebook->reviewTopics() : QStringList();
}

QString StudyNoteEditHost::notebookCurrTopic() const
{
    const std::shared_ptr<NoteSearchViewController> &notebook = m_workspace.fSearchViewController;
    return notebook ? notebook->currTopic() : QString();
}

void StudyNoteEditHost::goRootHome()
{
    m_workspace.goRoot(nullptr);
}

// The sound comment's drawing replays over the reader pane.
void StudyNoteEditHost::playActionList(const QVariantList &actions, double timestamp)
{
    if (m_workspace.detailController())
        m_workspace.detailController()->playActionList(actions, timestamp);
}

void StudyNoteEditHost::pauseActionList()
{
    if (m_workspace.detailController())
        m_workspace.detailController()->pauseActionList();
}

void StudyNoteEditHost::stopActionList()
{
    if (m_workspace.detailController())
        m_workspace.detailController()->stopActionList();
}

QString StudyNoteEditHost::authorOfEdit(const CvBookNote &note) const
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr;
    return reader ? reader->authorOfEdit(&note) : QString();
}

std::shared_ptr<CvBookNote> StudyNoteEditHost::highlightWithRect(const QRectF &rect, int pageNo)
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr;
    // Only a PDF reader can make a highlight from a rectangle here. With another kind of book, or
    // no reader, the result is null and callers must check it.
    return reader && reader->isPdf() ? reader->highlightMaker().highlightWithRect(rect, pageNo) : nullptr;
}

bool StudyNoteEditHost::readerShowsPdf() const
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr;
    return reader && reader->isPdf();
}

std::weak_ptr<DrawingHost> StudyNoteEditHost::activeReaderDrawing() const
{
    const auto &pane = m_workspace.detailController();
    const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr;
    // The weak pointer gives the caller no ownership of the drawing. An empty one locks to null,
    // so a missing reader and a drawing that has since gone are handled alike.
    return reader && reader->isPdf() ? reader->drawingHost() : std::weak_ptr<DrawingHost>();
}

std::shared_ptr<CommentTextEditor> StudyNoteEditHost::makeCommentTextEditor()
{
    // Makes a new editor on each call; the caller holds the only reference this host hands out.
    return std::make_shared<NoteEditViewController>();
}

ui::View *StudyNoteEditHost::workspaceView() const
{
    return m_workspace.isViewLoaded() ? m_workspace.view() : nullptr;
}

AudioRecViewController2 *StudyNoteEditHost::dockedRecorder() const
{
    return m_workspace.recorder();
}

void StudyNoteEditHost::setDockedRecorder(std::shared_ptr<AudioRecViewController2> recorder)
{
    m_workspace.setRecorder(std::move(recorder));
}

void StudyNoteEditHost::startSketch()
{
    // The notebook-only layout is switched to side by side first, so that there is a reader pane
    // on screen to draw on. Other display modes are left alone.
    if (m_workspace.displayMode() == StudyDisplayMode::NotebookOnly)
        m_workspace.setDisplayMode(StudyDisplayMode::SideBySide);
    const auto &pane = m_workspace.detailController();
    if (!pane)
        return;
    // The card editor is closed before drawing starts. It may be absent, as may the note line that
    // holds it.
    if (NoteEditView *editor
        = pane->fNoteLineController ? pane->fNoteLineController->noteEditView() : nullptr)
        editor->closeNoteEdit();
    // For a book that is not a PDF the sketch stops here, though the layout change and the closing
    // of the card editor have already taken effect.
    if (readerShowsPdf())
        pane->pencilHighlight();
}

void StudyNoteEditHost::closeHighlightEdit()
{
    const auto &pane = m_workspace.detailController();
    if (const std::shared_ptr<BookViewController> reader = pane ? pane->fBookViewController() : nullptr)
        reader->closeHighlightEdit();
}

void StudyNoteEditHost::doneDraw()
{
    if (const auto &pane = m_workspace.detailController())
        pane->doneDraw();
}
