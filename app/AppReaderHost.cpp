/*
 * Serves the reader's requests to the rest of the application by forwarding them to objects that
 * are looked up at the moment of the call. Lookups start at the application delegate and go
 * through the touch delegate to the workspace, the reader pane or the root view controller. A step
 * of that path can be null, and then a query answers null, false or an empty value and a command
 * is dropped. Audio, speech, language and note popover calls skip this path and use shared
 * instances or static functions. No controller found on the way is stored here, so an answer
 * reflects what exists at that moment.
 */
#include "app/AppReaderHost.h"

#include "app/AppDelegate.h"
#include "app/CvUIRootViewController.h"
#include "app/RovudozevAppDelegate.h"
#include "epub/CIALBrowserViewController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "sync/iCloudSyncManager.h"

#include <QString>

namespace {

// Null until the touch delegate exists and has a workspace, so callers test the result before
// using it.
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

CvUIRootViewController *rootOf(const AppDelegate &delegate)
{
    RovudozevAppDelegate *touch = delegate.rovudozevApp();
    return touch ? touch->rootViewController() : nullptr;
}

NoteLineViewController *noteLineOf(const AppDelegate &delegate)
{
    CvUIDetailViewController *pane = readerPaneOf(delegate);
    // The pointer is borrowed from the pane's smart pointer: use it within the call and do not
    // keep it.
    return pane ? pane->fNoteLineController.get() : nullptr;
}

} // namespace

AppReaderHost::AppReaderHost(const AppDelegate &delegate)
    : m_delegate(delegate)
{
}

ReaderHosts AppReaderHost::hosts()
{
    // The same object fills each role, and the struct holds plain pointers to it, so this host
    // must outlive the users of the returned struct.
    ReaderHosts hosts;
    hosts.workspace = this;
    hosts.notebookPane = this;
    hosts.audio = this;
    hosts.speech = this;
    hosts.popoverEditor = this;
    hosts.cloud = this;
    hosts.language = this;
    hosts.notebookPages = this;
    hosts.library = this;
    return hosts;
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
    // The workspace can exist without its search controller, so both are tested; otherwise the
    // request is dropped.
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

// The workspace's docked recorder, when it records a sketch.
static AudioRecViewController2 *sketchRecorderOf(const AppDelegate &delegate)
{
    const CvUIRidovezuzeController *study = workspaceOf(delegate);
    AudioRecViewController2 *recorder = study ? study->recorder() : nullptr;
    // A recorder that is not recording a sketch gives null too, so the sketch methods below treat
    // it exactly like no recorder.
    return recorder && recorder->recordSketch() ? recorder : nullptr;
}

bool AppReaderHost::recordingSketch() const
{
    return sketchRecorderOf(m_delegate) != nullptr;
}

QVariantList AppReaderHost::recordedDrawActionList() const
{
    // An empty list can mean no sketch recording or one without actions yet; recordingSketch()
    // tells the two apart.
    const AudioRecViewController2 *recorder = sketchRecorderOf(m_delegate);
    return recorder ? recorder->drawActionList() : QVariantList();
}

void AppReaderHost::appendDrawActionList(const QVariantList &actions)
{
    if (AudioRecViewController2 *recorder = sketchRecorderOf(m_delegate))
        recorder->appendDrawActionList(actions);
}

std::optional<double> AppReaderHost::recordTimeStamp() const
{
    const CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    const AudioRecViewController2 *recorder = study ? study->recorder() : nullptr;
    // This asks the docked recorder whether or not it records a sketch, unlike the draw action
    // methods. The optional keeps "no recorder" apart from a recording at its start: a recorder at
    // 0.0 gives a value of 0.0, no recorder gives nullopt.
    return recorder ? std::optional<double>(recorder->recordTimeStamp()) : std::nullopt;
}

void AppReaderHost::layoutPopoverEditor()
{
    NotePopoverEditor::layout();
}

std::shared_ptr<CvBookNote> AppReaderHost::notebookVisibleFocusNote() const
{
    const CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    return study && study->fSearchViewController ? study->fSearchViewController->visibleFocusNote() : nullptr;
}

// The map's bounds in its canvas; none while the pane shows no map.
QRectF AppReaderHost::noteMindMapVisibleRect() const
{
    const CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    if (!study || !study->fSearchViewController)
        return {};
    ui::View *map = study->fSearchViewController->noteMindMap();
    ui::View *canvas = study->fSearchViewController->mindmapView();
    // A map can exist without being in a window; its bounds would then describe something not on
    // screen, so the empty rectangle is returned.
    if (!map || !canvas || !map->window())
        return {};
    return map->convertRectTo(map->bounds(), canvas);
}

bool AppReaderHost::iCloudAuthenticated() const
{
    const iCloudSyncManager *icloud = m_delegate.icloudSyncManager();
    return icloud && icloud->isAuthenticated();
}

void AppReaderHost::iCloudSyncBook(const std::shared_ptr<CvBook> &book)
{
    if (iCloudSyncManager *icloud = m_delegate.icloudSyncManager())
        icloud->syncBook(book);
}

void AppReaderHost::refreshAudioActionList()
{
    CvAudioPlayer::sharedInstance().refreshActionList();
}

void AppReaderHost::playText(const QString &text)
{
    SpeechManager::sharedInstance().playText(text);
}

void AppReaderHost::playText(const QString &text, const QString &languageSample)
{
    SpeechManager::sharedInstance().playText(text, languageSample);
}

void AppReaderHost::copyHighlight(const std::shared_ptr<CvBookNote> &note)
{
    NotePopoverEditor::copyHighlight(note);
}

void AppReaderHost::pasteHighlight(const std::shared_ptr<CvBookNote> &note)
{
    NotePopoverEditor::pasteHighlight(note);
}

void AppReaderHost::audioHighlight(
    const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index)
{
    // When no pane or no reader matches the view, the editor is still called, with an empty
    // target.
    CvUIDetailViewController *pane = readerPaneOf(m_delegate);
    BookViewController *reader = pane ? pane->bookViewControllerWithView(view) : nullptr;
    // The reader hears the saved recording as the editor's target, held weakly.
    std::weak_ptr<NoteEditTarget> target;
    // The shared pointer from lock() lives only for this statement, so the target does not prolong
    // the reader's life. If the reader is not held by a shared pointer, lock() gives null, the
    // cast keeps it null and the target stays empty.
    if (reader)
        target = std::static_pointer_cast<BookViewController>(reader->weak_from_this().lock());
    NotePopoverEditor::audioHighlight(note, view, target, rect, index);
}

ui::View *AppReaderHost::workspaceView() const
{
    CvUIRidovezuzeController *study = workspaceOf(m_delegate);
    // The loaded test comes first, so view() is not called on a workspace whose view is not loaded
    // yet.
    return study && study->isViewLoaded() ? study->view() : nullptr;
}

ui::View *AppReaderHost::rootView() const
{
    CvUIRootViewController *root = rootOf(m_delegate);
    return root && root->isViewLoaded() ? root->view() : nullptr;
}

bool AppReaderHost::webBrowserShown() const
{
    const CvUIRootViewController *root = rootOf(m_delegate);
    const std::shared_ptr<CIALBrowserViewController> browser = root ? root->webDownloadController() : nullptr;
    // A browser that exists but is not loaded, or is loaded but in no window, counts as not shown.
    // The order matters: view() is dereferenced only after isViewLoaded() has answered true.
    return browser && browser->isViewLoaded() && browser->view()->window();
}

// The card editor is a stand-in: it is open while it names the note it edits. The note line
// makes its editor only when a card opens and drops it when the card closes, so often there is none.
bool AppReaderHost::notePopupShown() const
{
    const NoteLineViewController *line = noteLineOf(m_delegate);
    const NoteEditView *editor = line ? line->noteEditView() : nullptr;
    return editor && !editor->editingNoteId().isEmpty();
}

bool AppReaderHost::cardEditorOpenOutsideReview() const
{
    const NoteLineViewController *line = noteLineOf(m_delegate);
    // Here the editor only has to exist: one with an empty note id counts, though notePopupShown()
    // would answer false for it. A review mode other than 0 makes the answer false.
    return line && line->noteEditView() && line->reviewMode() == 0;
}

void AppReaderHost::closeCardEditor()
{
    const NoteLineViewController *line = noteLineOf(m_delegate);
    if (NoteEditView *editor = line ? line->noteEditView() : nullptr)
        editor->closeNoteEdit();
}

QString AppReaderHost::bestLanguage(const QString &text) const
{
    return services::LanguageGuess::bestLanguage(text);
}

QString AppReaderHost::preferredLanguage() const
{
    return services::LanguageGuess::preferredLanguage();
}

QString AppReaderHost::webBrowserUrl() const
{
    const CvUIRootViewController *root = rootOf(m_delegate);
    const std::shared_ptr<CIALBrowserViewController> browser = root ? root->webDownloadController() : nullptr;
    // The address is reported even while the browser is not on screen, so a non-empty result does
    // not imply webBrowserShown().
    return browser ? browser->url().toString() : QString();
}

namespace {

// A notebook view of either kind over the pane renders its pages, then goes again.
template <typename NotebookView>
void renderNotebookView(ui::View *paneView, const QString &bookmd5, const QString &topicid,
    pdfkit::PdfOutput &output, const QSizeF &pageSize)
{
    // With a pane the view takes the pane's bounds; without one it takes the page size at the
    // origin, so a 600 by 800 page gives the rectangle 0, 0, 600, 800.
    auto view
        = std::make_shared<NotebookView>(paneView ? paneView->bounds() : QRectF(QPointF(0, 0), pageSize));
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (paneView)
        paneView->addSubview(view);
    // Book and topic are set first because initTemplate() and renderToPDFPages() receive neither
    // as an argument; keep this order.
    view->setCurrBook(bookmd5);
    view->setCurrTopic(topicid);
    view->initTemplate();
    view->renderToPDFPages(output, pageSize);
    // Without this the temporary view would stay on top of the pane after rendering.
    view->removeFromSuperview();
}

} // namespace

void AppReaderHost::renderNotebookPdfPages(Kind kind, ui::View *paneView, const QString &bookmd5,
    const QString &topicid, pdfkit::PdfOutput &output, const QSizeF &pageSize)
{
    // A kind other than MindMap is drawn as the digest table, so a newly added kind would land
    // there without a compile error.
    if (kind == Kind::MindMap)
        renderNotebookView<MindMapScrollView>(paneView, bookmd5, topicid, output, pageSize);
    else
        renderNotebookView<DigestTableView>(paneView, bookmd5, topicid, output, pageSize);
}

void AppReaderHost::goRootHome()
{
    // The delegate is held as const, while this call needs a mutable one; the cast is valid only
    // as long as the delegate object itself was not created const.
    const_cast<AppDelegate &>(m_delegate).goRootHome();
}

void AppReaderHost::delayOpenBook(const QString &bookmd5, bool clearHistory)
{
    // The arguments travel as a map looked up by key, so these spellings must match what
    // delayOpenBook() reads; note that clearHistory goes under "clearhis". Without a root
    // controller the request is dropped, not queued.
    if (CvUIRootViewController *root = rootOf(m_delegate))
        root->delayOpenBook(
            { { QStringLiteral("bookmd5"), bookmd5 }, { QStringLiteral("clearhis"), clearHistory } });
}
