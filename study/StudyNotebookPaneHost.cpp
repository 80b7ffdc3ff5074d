/*
 * Gives the notebook pane access to undo, the reader, hashtags, speech and flashcards through the
 * workspace. Calls about the note line and the hashtag controllers go to the workspace's reader
 * pane, while those about the open book go to ActiveReader. The host keeps no state beyond its
 * workspace reference and looks the others up on each call. A missing pane or reader makes a
 * command do nothing and a question return an empty result. Hashtag controllers are shared
 * objects, refilled before they are handed back.
 */
#include "study/StudyNotebookPaneHost.h"

#include "library/CvUIHashtagViewController.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/HashtagSuggestion.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookFlashcards.h"
#include "study/NotebookSpeech.h"

#include <QRegularExpression>

// Only a reference is kept, so the workspace must outlive this host.
StudyNotebookPaneHost::StudyNotebookPaneHost(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
{
}

bool StudyNotebookPaneHost::canUndo() const
{
    return CvUndoManager::sharedInstance()->canUndo();
}

bool StudyNotebookPaneHost::canRedo() const
{
    return CvUndoManager::sharedInstance()->canRedo();
}

void StudyNotebookPaneHost::undoLastEdit()
{
    // Availability is read from the undo manager directly, but the action itself goes through the
    // workspace, with this host as the argument.
    m_workspace.undo(this);
}

void StudyNotebookPaneHost::redoLastEdit()
{
    m_workspace.redo(this);
}

void StudyNotebookPaneHost::showNotebookSwitcher(ui::View *sender)
{
    if (CvUIDetailViewController *pane = m_workspace.detailController().get())
        pane->userSwitch(sender);
}

void StudyNotebookPaneHost::showBoardPanel()
{
    m_workspace.popupGuidance();
}

void StudyNotebookPaneHost::showCloudSettings(ui::View *)
{
    // The reader pane's cloud and sync settings popover is not built yet: the store is saved, as
    // before it opens (a failure told to the user), and nothing shows.
    EditCommit::save();
}

void StudyNotebookPaneHost::setNoteLineSearchFilter(const QString &text)
{
    // The note line is tested as well as the pane, since either can be null; the filter text is
    // then dropped and not kept for later.
    if (CvUIDetailViewController *pane = m_workspace.detailController().get();
        pane && pane->fNoteLineController)
        pane->fNoteLineController->setSearchFilter(text);
}

bool StudyNotebookPaneHost::noteLineShown() const
{
    const CvUIDetailViewController *pane = m_workspace.detailController().get();
    return pane && pane->notemode() != 0;
}

void StudyNotebookPaneHost::refreshNoteLine(int delayMs)
{
    // Converts milliseconds to the seconds the reader expects: 250 becomes 0.25. Dividing by
    // 1000.0 matters, as integer division would turn delays under a second into 0.
    if (const std::shared_ptr<BookViewController> reader = ActiveReader::reader())
        reader->refreshNotelineAsync(
            QVariantMap { { QStringLiteral("NotesDirty"), true } }, delayMs / 1000.0);
}

NotebookPaneHost::ReaderBook StudyNotebookPaneHost::readerBook() const
{
    const std::shared_ptr<BookViewController> reader = ActiveReader::reader();
    // A reader with no book open is reported just like no reader: a default-constructed
    // ReaderBook. Callers must test the book before using it.
    if (!reader || !reader->currBook())
        return {};
    return { reader->currBook(), reader->isPdf() };
}

bool StudyNotebookPaneHost::readerIsLoadingPage(int) const
{
    // PDF pages are drawn as they come; only EPUB books load their pages, and their reader is a
    // stand-in that loads none.
    return false;
}

std::shared_ptr<ui::ViewController> StudyNotebookPaneHost::noteServiceChooser()
{
    const CvUIRidovezuzeController::ChooserMaker &make = m_workspace.noteServiceChooserMaker();
    return make ? make() : nullptr;
}

std::shared_ptr<ui::ViewController> StudyNotebookPaneHost::hashtagSuggestions(
    const QString &topicid, const QString &text)
{
    CvUIDetailViewController *pane = m_workspace.detailController().get();
    if (!pane)
        return nullptr;
    // The reader pane's one list, shared with the note line; made on the first offer.
    if (!pane->suggestionController)
        pane->suggestionController = std::make_shared<CvInputSuggestionController>();
    const std::shared_ptr<CvInputSuggestionController> &list = pane->suggestionController;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // An empty or unknown topic id leaves the topic null, and the stored hashtags are used below.
    // The lookup is skipped for an empty id.
    const std::shared_ptr<CvTopic> topic
        = tool && !topicid.isEmpty() ? tool->getTopicFromId(topicid) : nullptr;
    // A topic's hashtags are one string separated by whitespace. "#a  #b " splits into "#a" and
    // "#b", because empty parts are skipped. A topic that is found but has no hashtags yields an
    // empty list; it does not fall back to the stored ones.
    const QStringList tags = topic
        ? topic->hashtags().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        : HashtagSuggestion::storedHashtags();
    const QStringList offered = HashtagSuggestion::matches(tags, text);
    // The list is set even when nothing matches, so the shared controller does not keep
    // suggestions from an earlier text.
    list->setSuggestionList(offered);
    // Clears what a previous user of the shared controller may have attached, such as the note
    // line.
    list->setUserInfo({});
    // Null tells the pane that there is nothing to offer, although the controller still exists.
    return offered.isEmpty() ? nullptr : list;
}

int StudyNotebookPaneHost::dueCount() const
{
    return m_workspace.dueCount();
}

QStringList StudyNotebookPaneHost::libraryHashtags() const
{
    return HashtagSuggestion::storedHashtags();
}

void StudyNotebookPaneHost::scrollPositionsRecorded()
{
    m_workspace.refreshUserActivity();
}

std::shared_ptr<ui::ViewController> StudyNotebookPaneHost::hashtagEditor(
    const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done)
{
    CvUIDetailViewController *pane = m_workspace.detailController().get();
    const std::shared_ptr<CvUIHashtagViewController> editor = pane ? pane->hashtagController : nullptr;
    if (!editor)
        return nullptr;
    // The same editor serves StudyNoteEditHost::prepareHashtagEditor, so callback and list are
    // replaced on each request. Here the list offered is the stored hashtags, not one from the
    // caller. If there is no editor, the callback is dropped without running.
    editor->setDoneBlock(std::move(done));
    editor->setHashTagList(HashtagSuggestion::storedHashtags(), notes);
    return editor;
}

void StudyNotebookPaneHost::startDraggingAtPoint(const QPointF &windowPoint, bool cut)
{
    // Posted with the workspace's address as sender, not this host's, so an observer that filters
    // by sender has to name the workspace. The point is in window coordinates.
    fnd::NotificationCenter::defaultCenter().post(notif::kCreateDraggingAtPoint,
        static_cast<const void *>(&m_workspace),
        { { QStringLiteral("point"), windowPoint }, { QStringLiteral("cut"), cut } });
}

void StudyNotebookPaneHost::presentFromReaderPane(const std::shared_ptr<ui::ViewController> &controller)
{
    // Both pane and controller are required; if either is null, nothing is presented and the
    // caller is not told.
    if (CvUIDetailViewController *pane = m_workspace.detailController().get(); pane && controller)
        pane->presentViewController(controller, true);
}

void StudyNotebookPaneHost::studyFlashCards(bool study, bool onlyDue)
{
    NotebookFlashcards::studyFlashCards(m_workspace, study, onlyDue);
}

void StudyNotebookPaneHost::speech()
{
    NotebookSpeech::speech(m_workspace);
}

QList<std::shared_ptr<CvBookNote>> StudyNotebookPaneHost::noteLineCards()
{
    QList<std::shared_ptr<CvBookNote>> notes;
    CvUIDetailViewController *pane = m_workspace.detailController().get();
    NoteLineViewController *line = pane ? pane->fNoteLineController.get() : nullptr;
    if (!line)
        return notes;
    // Called before the list is read. The list pointer may still be null afterwards, hence the
    // test that follows.
    line->checkNoteInfoLst();
    if (line->noteInfoLst())
        for (const auto &entry : *line->noteInfoLst())
            if (entry && entry->note)
                notes << entry->note;
    return notes;
}

void StudyNotebookPaneHost::addToReaderPaneQueue(const std::shared_ptr<fnd::Operation> &operation)
{
    // With no reader pane the operation is not queued anywhere, so work that depends on its
    // completion would wait in vain.
    if (CvUIDetailViewController *pane = m_workspace.detailController().get())
        pane->queue().addOperation(operation);
}

std::shared_ptr<CvBookNote> StudyNotebookPaneHost::importReaderContents(const QString &topicid)
{
    const std::shared_ptr<BookViewController> reader = ActiveReader::reader();
    return reader ? reader->contents().importTOCNotes(topicid) : nullptr;
}

int StudyNotebookPaneHost::importReaderAnnotations()
{
    const std::shared_ptr<BookViewController> reader = ActiveReader::reader();
    // Without an active reader the count is 0, the same as nothing imported.
    return reader ? reader->annotationImport().importPdfAnnots() : 0;
}
