// The workspace's menu and key commands: its own command table (display modes, notebook views,
// review, look-ups, exports, sync modes, bookmarks), undo and redo by key, the sync-mode change of
// a notebook, Escape, and the order in which every command is offered to the notebook pane and
// the reader pane.
//
// Commands arrive as the shell translated them: a command name with flags 0 from a menu item, or
// a key ("z", arrows) with its modifier flags. A row of the table acts only with no flags unless
// it says otherwise; a command with other flags is not run by the workspace and still goes on to
// the panes.
//
// Failure modes: with the library on screen every command is refused; a command no row and no
// pane takes is refused and does nothing. A sign-in that fails or is cancelled leaves the sync
// mode as it was; a sync mode the store could not save is told to the user.
#include "study/CvUIRidovezuzeController.h"

#include "base/Localized.h"
#include "library/LibraryNotifications.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PageBookmarks.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderTips.h"
#include "study/CvUIDetailViewController.h"
#include "study/NotebookFlashcards.h"
#include "study/StudyNotifications.h"
#include "sync/iCloudSyncManager.h"

namespace {

constexpr unsigned kCommand = ui::KeyModifierCommand;
constexpr unsigned kShift = ui::KeyModifierShift;
// "FlashcardsSpeech" outside a review starts studying, then reads aloud this much later.
constexpr int kSpeechAfterStudyMs = 500;
const QByteArray kDelaySpeech = QByteArrayLiteral("delaySpeech");
const QString kUseICloudSync = QStringLiteral("corvane_useicloudsync");

// An arrow key with no flags or exactly one of Control, Option and Command: what pages the open
// picture viewer.
bool isViewerArrow(const QString &command, unsigned flags)
{
    const bool arrow = command == ui::KeyCommand::kInputLeftArrow
        || command == ui::KeyCommand::kInputRightArrow || command == ui::KeyCommand::kInputUpArrow
        || command == ui::KeyCommand::kInputDownArrow;
    // The flags are compared as whole values, not tested bit by bit. Command with an arrow pages
    // the viewer, while Command and Shift together match none of the four cases and the key goes
    // on to the later steps.
    return arrow
        && (flags == 0 || flags == ui::KeyModifierControl || flags == ui::KeyModifierAlternate
            || flags == ui::KeyModifierCommand);
}

bool is(const QString &command, const char *name)
{
    return command == QLatin1String(name);
}

// Raises the mark and leaves it untouched otherwise, so the caller has to start with false. A null
// pointer means the caller wants no mark, as when keyDown asks.
void setCheck(bool *checked, bool on)
{
    if (checked && on)
        *checked = true;
}

// Rows whose state the check flag carries both ways.
void writeCheck(bool *checked, bool on)
{
    if (checked)
        *checked = on;
}

bool useICloudSync()
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(kUseICloudSync);
}

// The export rows: command and the notification the export listens to.
struct ExportRow
{
    const char *command;
    // A pointer to the name, not a copy: the name is read when the row runs, not while the
    // program's static objects are still being set up.
    const QString *post;
};
const ExportRow kExportRows[] = {
    { "WifiShare", &notif::kEvernoteShareTopic },
    { "ExportOmniOutliner", &notif::kOmniOutlinerExport },
    { "ExportWord", &notif::kWordOutlinerExport },
    { "ExportDevon", &notif::kDevonThinkExport },
    { "ExportMindManager", &notif::kMindManagerExport },
    { "ExportEvernote", &notif::kEvernoteExportSelect },
    { "ExportBackup", &notif::kAppShareTopic },
};

// The notebook sync rows: command, the state that checks it, the sync mode it asks for.
struct SyncRow
{
    const char *command;
    // Compared with the result of syncState, which numbers things differently from mode: state 0
    // goes with mode 1, and state 1 with mode 0. The two columns must not be exchanged.
    int state;
    int mode;
};
// The iCloud and Dropbox rows carry the same numbers, so both are checked at state 1 and both ask
// for mode 0. Which service then serves mode 0 is decided by useICloudSync, not by the row chosen.
constexpr SyncRow kSyncRows[] = {
    { "NotebookLocal", 0, 1 },
    { "NotebookiCloud", 1, 0 },
    { "NotebookDropbox", 1, 0 },
    { "NotebookEvernote", 2, 2 },
};

// Commands that always answer yes and carry no check mark.
bool isPlainRow(const QString &command)
{
    // Yes for these names does not depend on the panes being there. keyDownRow tests for the
    // notebook or reader pane itself and does nothing when the one it needs is absent.
    static const char *const names[] = { "FlashcardsSpeech", "FlashcardsPlay", "ResearchGoogle",
        "ResearchWiki", "ResearchImage", "ResearchTranslate", "EditNewHighlight", "NotebookSearch",
        "MiscMode", "ExportAnki", "ExportPDF" };
    for (const char *name : names) {
        if (is(command, name))
            return true;
    }
    for (const ExportRow &row : kExportRows) {
        if (is(command, row.command))
            return true;
    }
    return false;
}

// The zoom commands, with the names the reader pane and the map know them by.
struct ZoomRow
{
    const char *command;
    const char *key; // the typed key of the same zoom, with any modifiers (null: none)
    const char *reader;
    const char *map;
};
constexpr ZoomRow kZoomRows[] = {
    { "ZoomIn", "=", "PdfZoomIn", "MindMapZoomIn" },
    { "ZoomOut", "-", "PdfZoomOut", "MindMapZoomOut" },
    { "ActualSize", nullptr, "PdfActualSize", "MindMapActualSize" },
};

const ZoomRow *zoomRowOf(const QString &command)
{
    for (const ZoomRow &row : kZoomRows) {
        // The modifiers are not looked at, so "=" counts as ZoomIn with or without Command. The
        // test of row.key is for ActualSize, which has no typed key.
        if (is(command, row.command) || (row.key && is(command, row.key)))
            return &row;
    }
    return nullptr;
}

// Whether the keyboard focus of `pane`'s window lies in the pane: the first responder is the pane
// or one of its views (a click on the page or on the map put it there).
bool holdsFocus(ui::ViewController &pane)
{
    // The view is asked for only when it is loaded, so a question about focus does not touch the
    // view of a pane that has none yet. Without a window the walk below has no start and the
    // answer is false.
    const ui::Window *window = pane.isViewLoaded() ? pane.view()->window() : nullptr;
    // Climbs from the focused view through its parents. A view deep inside the pane reaches the
    // pane's controller on the way up, so the pane need not be the first responder itself.
    for (const ui::Responder *r = window ? window->firstResponder() : nullptr; r; r = r->nextResponder()) {
        if (r == &pane)
            return true;
    }
    return false;
}

} // namespace

// An open document does not count while the notebook fills the workspace. A true result also
// guarantees a reader that is not null, which canProcessRow relies on for the bookmark rows.
bool CvUIRidovezuzeController::documentShown() const
{
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    return m_displayMode != StudyDisplayMode::NotebookOnly && reader && reader->pdfHandle();
}

bool CvUIRidovezuzeController::reviewing() const
{
    // Expects fNoteLineController to be set whenever there is a detail controller; only the latter
    // is tested.
    return m_detailController && m_detailController->fNoteLineController->reviewMode() != 0;
}

// Returns the name of the command that leads to the present mode, so canProcessRow can compare it
// with the command directly. A running review hides the display mode: side by side during a review
// gives "FlashcardsMode", not "SideNotesMode".
QString CvUIRidovezuzeController::studyMode() const
{
    if (reviewing())
        return QStringLiteral("FlashcardsMode");
    switch (m_displayMode) {
    case StudyDisplayMode::DocumentOnly:
        return QStringLiteral("BookMode");
    case StudyDisplayMode::SideBySide:
        return QStringLiteral("SideNotesMode");
    case StudyDisplayMode::NotebookOnly:
        return QStringLiteral("FullNotesMode");
    }
    return {};
}

// Names the notebook view on screen in terms of its command; the result is empty when the document
// alone is shown, so none of the three rows is checked. The mixed view counts only at full width.
// With mixMode on and a map side by side, the answer is "MindmapMode".
QString CvUIRidovezuzeController::notebookMode() const
{
    if (m_displayMode == StudyDisplayMode::DocumentOnly)
        return {};
    if (fSearchViewController && fSearchViewController->mixMode()
        && m_displayMode == StudyDisplayMode::NotebookOnly)
        return QStringLiteral("HybridMode");
    if (fSearchViewController && fSearchViewController->noteMindMap())
        return QStringLiteral("MindmapMode");
    return QStringLiteral("OutlineMode");
}

// A menu validates all its items at once: the notebook asked for last is kept while it is still the
// store's, so a menu's rows fetch it once.
std::shared_ptr<CvTopic> CvUIRidovezuzeController::topicOf(const QString &topicid) const
{
    if (topicid.isEmpty())
        return nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<store::Context> context = tool->managedObjectContext();
    // The kept notebook is reused only if it comes from the context now in use, is not deleted and
    // has the id asked for. The context test keeps an object of a replaced context from being
    // handed out. A failed lookup leaves null here, so the next call asks the store again.
    if (m_topicKept && m_topicKept->context() == context.get() && !m_topicKept->isDeleted()
        && m_topicKept->topicid() == topicid)
        return m_topicKept;
    m_topicKept = tool->getTopicFromId(topicid);
    return m_topicKept;
}

// The notebook that the reader pane is working with. It is null without a reader or when the store
// has no notebook for its id, and callers test for that.
std::shared_ptr<CvTopic> CvUIRidovezuzeController::documentTopic() const
{
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    return topicOf(reader ? reader->currTopicId() : QString());
}

// Turns the stored sync mode into the state shown by the check marks, taking sign-ins into
// account. Without a notebook it gives -1, which matches no row of kSyncRows, so none is checked.
int CvUIRidovezuzeController::syncState() const
{
    const auto topic = topicOf(fSearchViewController ? fSearchViewController->currTopic() : QString());
    if (!topic)
        return -1;
    const int mode = int(topic->syncmode().toLongLong());
    // Modes 0 and 1 change places and other values pass through: stored 0 gives state 1, stored 1
    // gives state 0, stored 2 stays 2.
    int state = mode == 0 ? 1 : mode == 1 ? 0 : mode;
    // With iCloud chosen, a state of 2 or more is shown as 1, so the Evernote row is not checked.
    // The sign-ins below are not asked for in this case.
    if (useICloudSync())
        return state >= 2 ? 1 : state;
    const EverNoteSyncManager *evernote = m_evernoteEngine ? m_evernoteEngine() : nullptr;
    const DropboxSyncManager *dropbox = m_dropboxEngine ? m_dropboxEngine() : nullptr;
    // A service that is not signed in makes the notebook show as local, while its stored mode
    // stays as it is. A stored mode 2 with Evernote signed out gives state 0 and checks
    // "NotebookLocal"; after a sign-in the same mode shows as 2 again.
    if (state == 2 && !(evernote && evernote->isAuthenticated()))
        state = 0;
    if (state == 1 && !(dropbox && dropbox->isAuthenticated()))
        state = 0;
    return state;
}

// Answers for the workspace's own table and fills in the check mark, without running anything.
// canProcessKeyDown takes Yes and No as final and passes GoOn and NoRow to the later steps.
// keyDown separates only NoRow from the rest, so keyDownRow must test its conditions again.
CvUIRidovezuzeController::RowAnswer CvUIRidovezuzeController::canProcessRow(
    const QString &command, unsigned flags, bool *checked) const
{
    if (flags != 0)
        return RowAnswer::NoRow;
    const auto yes = [](bool on) { return on ? RowAnswer::Yes : RowAnswer::No; };
    // The document rows go on to the panes when their condition fails.
    const auto document = [](bool on) { return on ? RowAnswer::Yes : RowAnswer::GoOn; };
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    const bool documentOn = documentShown() && !reviewing();

    if (isPlainRow(command))
        return RowAnswer::Yes;
    // With nothing due the answer is No, not GoOn, so canProcessKeyDown refuses the command
    // without asking the panes.
    if (is(command, "FlashcardsRepetition"))
        return yes(m_dueCount > 0);
    if (is(command, "FlashcardsAutoRepetition")) {
        const auto topic = topicOf(fSearchViewController ? fSearchViewController->currTopic() : QString());
        // A missing notebook or missing options count as switched off, and the mark is then
        // cleared.
        const std::optional<QVariantMap> options = topic ? topic->options() : std::nullopt;
        writeCheck(checked, options && options->value(QStringLiteral("AutoRepetition")).toBool());
        return RowAnswer::Yes;
    }
    if (is(command, "BookPageNumber"))
        return document(documentOn);
    // Comparing the two truths offers one of the pair at a time. On a bookmarked page
    // "BookMarkRemove" gives true == true and is accepted, while "BookMarkAdd" gives true == false
    // and goes on. The reader is used without a test because documentOn implies it.
    if (is(command, "BookMarkAdd") || is(command, "BookMarkRemove"))
        return document(
            documentOn && reader->bookmarks().isCurrentPageBookmarking() == is(command, "BookMarkRemove"));
    if (is(command, "BookRecallMode")) {
        writeCheck(checked, reader && reader->blurMode());
        return document(documentOn);
    }
    if (is(command, "BookMode") || is(command, "SideNotesMode") || is(command, "FullNotesMode")
        || is(command, "FlashcardsMode")) {
        setCheck(checked, studyMode() == command);
        return RowAnswer::Yes;
    }
    if (is(command, "OutlineMode") || is(command, "MindmapMode") || is(command, "HybridMode")) {
        setCheck(checked, notebookMode() == command);
        return RowAnswer::Yes;
    }
    if (is(command, "FlashcardsQAMode")) {
        // Reading the detail controller without a test holds because studyMode gives
        // "FlashcardsMode" only after reviewing has found one. The order of the two conditions
        // must stay. In review mode 2 both this row and "FlashcardsMode" are checked.
        setCheck(checked,
            studyMode() == QLatin1String("FlashcardsMode")
                && m_detailController->fNoteLineController->reviewMode() == 2);
        return RowAnswer::Yes;
    }
    if (is(command, "StudyShare")) {
        const iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
        const auto topic = documentTopic();
        // Sharing needs the iCloud setting, a signed-in engine and a notebook whose forumid is
        // still empty; if one of these is lacking, the command is refused.
        return yes(useICloudSync() && engine && engine->isAuthenticated() && topic
            && topic->string(QStringLiteral("forumid")).isEmpty());
    }
    if (is(command, "SpeechMode")) {
        setCheck(checked, SpeechManager::sharedInstance().speaking());
        return RowAnswer::Yes;
    }
    if (is(command, "BookLocal") || is(command, "BookiCloud")) {
        const iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
        const auto topic = documentTopic();
        const bool synced = engine && topic && engine->isBooksSynced(topic->topicid());
        // The two rows are opposites, so exactly one is checked. Without an engine or a notebook,
        // synced is false and "BookLocal" carries the mark.
        writeCheck(checked, is(command, "BookiCloud") ? synced : !synced);
        return RowAnswer::Yes;
    }
    for (const SyncRow &row : kSyncRows) {
        if (is(command, row.command)) {
            setCheck(checked, syncState() == row.state);
            return RowAnswer::Yes;
        }
    }
    return RowAnswer::NoRow;
}

// Tells whether keyDown would find a taker, and sets the check mark on the way. Both methods ask
// in the same order: viewer, card editor, rows, then zoom, undo and panes. A change of order in
// one belongs in the other too, or menus would offer what the keys do not do.
bool CvUIRidovezuzeController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    // The library on screen: the workspace takes nothing.
    if (isViewLoaded() && const_cast<CvUIRidovezuzeController *>(this)->view()->isHidden())
        return false;
    // The open picture viewer pages with the arrows.
    if (m_photoBrowser && isViewerArrow(command, flags))
        return true;
    // The open card editor takes the keys it accepts first.
    if (NoteEditView *editor = openNoteEditor(); editor && editor->canProcessKeyDown(command, flags, checked))
        return true;
    // The rows are asked before the board panel is looked at, so a row stays available while the
    // panel is up. Zoom, undo, copy and the panes come after that test and are refused.
    switch (canProcessRow(command, flags, checked)) {
    case RowAnswer::Yes:
        return true;
    case RowAnswer::No:
        return false;
    case RowAnswer::GoOn:
    case RowAnswer::NoRow:
        break;
    }
    // The board panel over the workspace takes the keys.
    if (guidanceShown())
        return false;
    CvUIDetailViewController *readerPane = m_detailController.get();
    NoteSearchViewController *notebook = fSearchViewController.get();
    const bool summary = readerPane && readerPane->summaryShown();
    // Uses the route that keyDown will follow, so a zoom item is enabled exactly when some pane
    // takes it.
    if (zoomRowOf(command))
        return zoomRoute(command).pane != nullptr;
    // The flags must match exactly. "z" with Command asks for undo, with Command and Shift for
    // redo, and other combinations fall through to the panes. The answer comes from the reader
    // pane in every display mode.
    if (is(command, "z") && (flags == kCommand || flags == (kCommand | kShift)))
        return readerPane && (flags == kCommand ? readerPane->canUndo() : readerPane->canRedo());
    // For copying, the reader pane is asked before the notebook pane, the reverse of the general
    // order below. This matches keyDown, where the reader pane copies if both would accept.
    if (is(command, "EditCopy") && flags == 0)
        return (m_displayMode != StudyDisplayMode::NotebookOnly && readerPane
                   && readerPane->canProcessKeyDown(command, flags, checked))
            || (m_displayMode != StudyDisplayMode::DocumentOnly && !summary && notebook
                && notebook->canProcessKeyDown(command, flags, checked));
    // While the book summary is up the notebook pane is passed over, although it may be visible
    // beside the reader pane.
    if (m_displayMode != StudyDisplayMode::DocumentOnly && !summary && notebook
        && notebook->canProcessKeyDown(command, flags, checked))
        return true;
    return m_displayMode != StudyDisplayMode::NotebookOnly && readerPane
        && readerPane->canProcessKeyDown(command, flags, checked);
}

// Runs one row of the table. The result does not say whether something was done: true lets keyDown
// carry on to the panes, false ends the command there.
bool CvUIRidovezuzeController::keyDownRow(const QString &command, unsigned flags)
{
    if (flags != 0)
        return true;
    NoteSearchViewController *notebook = fSearchViewController.get();
    CvUIDetailViewController *readerPane = m_detailController.get();
    const std::shared_ptr<BookViewController> reader
        = readerPane ? readerPane->fBookViewController() : nullptr;
    // An editor found here has refused this command, since keyDown gives an editor that accepts it
    // the command and returns before the rows are reached.
    NoteEditView *editor = openNoteEditor();
    const auto closeCard = [editor] {
        if (editor)
            editor->closeNoteEdit();
    };
    // Used by the commands that change the notebook view or start the flashcards. Outside a review
    // they leave an open card alone, whereas the display mode commands close it in both cases.
    const auto closeCardInReview = [this, editor] {
        if (editor && reviewing())
            editor->closeNoteEdit();
    };

    // The conditions stand beside the names on purpose: a row whose pane is missing falls through
    // to the last else, finds no match in the two tables there and does nothing.
    if (is(command, "FlashcardsPlay") && notebook)
        notebook->study(nullptr);
    else if (is(command, "FlashcardsRepetition") && notebook && m_dueCount > 0)
        notebook->repetition(nullptr);
    else if (is(command, "FlashcardsAutoRepetition") && notebook)
        notebook->insertIntoRepetition(nullptr);
    else if (is(command, "ResearchGoogle") || is(command, "ResearchWiki") || is(command, "ResearchImage")
        || is(command, "ResearchTranslate")) {
        // The preset comes before the look-up is opened, so all four start from the same text and
        // language.
        researchPreset();
        if (is(command, "ResearchGoogle"))
            researchOnGoogle();
        else if (is(command, "ResearchWiki"))
            researchOnWiki();
        else if (is(command, "ResearchImage"))
            researchOnImage();
        else
            researchOnTranslate();
    } else if ((is(command, "BookMarkAdd") || is(command, "BookMarkRemove")) && documentShown())
        bookmark(nullptr);
    else if (is(command, "BookPageNumber") && documentShown())
        goPage(nullptr);
    else if (is(command, "BookRecallMode") && documentShown())
        studyMode(nullptr);
    else if (is(command, "EditNewHighlight")) {
        if (reader)
            reader->tips().showPDFHighlightCoachMark();
        // The page has to be on screen to be highlighted. Side by side already shows it, so only
        // the full-width notebook is left.
        if (m_displayMode == StudyDisplayMode::NotebookOnly)
            setDisplayMode(StudyDisplayMode::DocumentOnly);
    } else if (is(command, "NotebookSearch")) {
        if (readerPane)
            readerPane->showBar(true);
        if (m_searchBar) {
            // The search field is shown before it is given the focus, so that the typing goes to a
            // visible field.
            m_searchBar->setHidden(false);
            m_searchBar->becomeFirstResponder();
        }
    } else if (is(command, "MiscMode")) {
        closeCard();
        // Steps through three layouts in a ring: notebook alone, side by side, document alone, and
        // back to the notebook alone.
        setDisplayMode(m_displayMode == StudyDisplayMode::NotebookOnly ? StudyDisplayMode::SideBySide
                : m_displayMode == StudyDisplayMode::SideBySide        ? StudyDisplayMode::DocumentOnly
                                                                       : StudyDisplayMode::NotebookOnly);
    } else if (is(command, "BookMode") || is(command, "SideNotesMode") || is(command, "FullNotesMode")) {
        closeCard();
        setDisplayMode(is(command, "BookMode") ? StudyDisplayMode::DocumentOnly
                : is(command, "SideNotesMode") ? StudyDisplayMode::SideBySide
                                               : StudyDisplayMode::NotebookOnly);
    } else if ((is(command, "OutlineMode") || is(command, "MindmapMode")) && notebook) {
        closeCardInReview();
        // The mixed view is switched off before the layout changes and before the outline or map
        // is shown; otherwise notebookMode could go on reporting "HybridMode". Side by side is
        // kept, and only the document-alone layout is left, since it has no room for a notebook
        // view.
        notebook->setMixMode(false);
        if (m_displayMode == StudyDisplayMode::DocumentOnly)
            setDisplayMode(StudyDisplayMode::NotebookOnly);
        if (is(command, "OutlineMode"))
            notebook->showTableView({});
        else
            notebook->showMindMap({});
    } else if (is(command, "HybridMode") && notebook) {
        closeCardInReview();
        // The mixed view needs the full width. notebookMode reports it in no other layout, so the
        // menu's mark depends on this change as well.
        if (m_displayMode != StudyDisplayMode::NotebookOnly)
            setDisplayMode(StudyDisplayMode::NotebookOnly);
        notebook->setMixMode(true);
        notebook->selectHybrid();
        notebook->updateViewStatus();
    } else if (is(command, "FlashcardsMode") || is(command, "FlashcardsQAMode")) {
        closeCardInReview();
        NotebookFlashcards::studyFlashCards(*this, true, false);
    } else if (is(command, "StudyShare")) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kClearCloudSetting, static_cast<const void *>(this));
        iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
        const auto topic = documentTopic();
        // Signed in but without a notebook, nothing is shared and the method still returns true.
        // The warning is for a missing sign-in, not for a missing notebook.
        if (engine && engine->isAuthenticated()) {
            if (topic)
                engine->shareTopic(topic->topicid(), m_cloudBtn.get());
        } else {
            if (engine)
                engine->warnAboutAccount();
            // The single place that returns false: a share without a signed-in account ends here
            // and is not passed on to the panes.
            return false;
        }
    } else if (is(command, "SpeechMode") && notebook)
        notebook->speech(nullptr);
    else if (is(command, "ExportAnki")) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kClearCloudSetting, static_cast<const void *>(this));
        if (notebook)
            notebook->stream(nullptr);
    } else if (is(command, "ExportPDF") && readerPane)
        readerPane->exportPdf();
    else if (is(command, "BookLocal") || is(command, "BookiCloud")) {
        iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
        // The second argument asks for syncing or for its end: true for "BookiCloud", false for
        // "BookLocal".
        if (const auto topic = documentTopic(); engine && topic)
            engine->syncAllBook(topic->topicid(), is(command, "BookiCloud"));
    } else {
        // Rows of the tables end up here, and so do commands whose condition failed above. The
        // latter have no entry in either table, so the loops leave them without effect.
        for (const ExportRow &row : kExportRows) {
            if (is(command, row.command))
                postExport(*row.post);
        }
        for (const SyncRow &row : kSyncRows) {
            if (is(command, row.command))
                requestSyncMode(row.mode);
        }
    }
    return true;
}

// Runs a command at the first step that claims it, but a row of the table does not end the
// journey. After keyDownRow returns true the command still passes the steps below, and a pane that
// accepts it runs it too. The viewer and the card editor, by contrast, return at once. The view is
// read only once loaded.
void CvUIRidovezuzeController::keyDown(const QString &command, unsigned flags)
{
    if (isViewLoaded() && view()->isHidden())
        return;
    // The open picture viewer: left and up page back, right and down on; nothing else happens.
    if (m_photoBrowser && isViewerArrow(command, flags)) {
        if (command == ui::KeyCommand::kInputLeftArrow || command == ui::KeyCommand::kInputUpArrow)
            m_photoBrowser->showPreviousPhoto(true);
        else
            m_photoBrowser->showNextPhoto(true);
        return;
    }
    // The open card editor runs the keys it accepts, and nothing else happens.
    if (NoteEditView *editor = openNoteEditor();
        editor && editor->canProcessKeyDown(command, flags, nullptr)) {
        editor->keyDown(command, flags);
        return;
    }
    NoteSearchViewController *notebook = fSearchViewController.get();
    CvUIDetailViewController *readerPane = m_detailController.get();
    // 1. Reading aloud comes first of all.
    if (is(command, "FlashcardsSpeech") && flags == 0 && notebook) {
        // During a review the cards are already on screen and speech starts at once. Otherwise the
        // study is started first and speech follows after the delay.
        if (reviewing()) {
            notebook->speech(nullptr);
        } else {
            notebook->study(nullptr);
            // The notebook pane may be closed during the half second. The weak pointer lets the
            // delayed call find that out without keeping the pane alive.
            const std::weak_ptr<NoteSearchViewController> pane = fSearchViewController;
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), kDelaySpeech, {}, kSpeechAfterStudyMs, [pane] {
                    if (const auto p = pane.lock())
                        p->speech(nullptr);
                });
        }
    }
    // 3. The workspace's own rows.
    if (canProcessRow(command, flags, nullptr) != RowAnswer::NoRow && !is(command, "FlashcardsSpeech")
        && !keyDownRow(command, flags))
        return;
    const bool summary = readerPane && readerPane->summaryShown();
    // At most one pane copies, with the reader pane first. The return keeps the command from
    // reaching the general pane step, where the notebook pane would come first.
    if (is(command, "EditCopy") && flags == 0) {
        if (m_displayMode != StudyDisplayMode::NotebookOnly && readerPane
            && readerPane->canProcessKeyDown(command, flags, nullptr))
            readerPane->keyDown(command, flags);
        else if (!summary && m_displayMode != StudyDisplayMode::DocumentOnly && notebook
            && notebook->canProcessKeyDown(command, flags, nullptr))
            notebook->keyDown(command, flags);
        return;
    }
    // 4. Zooming, on the pane with the focus; undo and redo.
    if (zoomRowOf(command)) {
        const ZoomRoute route = zoomRoute(command);
        if (route.pane == readerPane)
            readerPane->keyDown(route.command, 0);
        else if (route.pane == notebook)
            notebook->keyDown(route.command, 0);
        return;
    }
    if (is(command, "z") && flags == kCommand) {
        undo(nullptr);
        return;
    }
    if (is(command, "z") && flags == (kCommand | kShift)) {
        redo(nullptr);
        return;
    }
    // 5. The panes: the reader pane alone while its book summary is on screen, else the notebook
    // pane first.
    const bool readerTakes = m_displayMode != StudyDisplayMode::NotebookOnly && readerPane
        && readerPane->canProcessKeyDown(command, flags, nullptr);
    // The summary ends the command here even if the reader pane refuses it, so a key typed over
    // the summary cannot change the notebook behind it.
    if (summary) {
        if (readerTakes)
            readerPane->keyDown(command, flags);
        return;
    }
    // Side by side, the reader pane gets the command only when the notebook pane refuses it. If
    // both accept, the notebook pane alone runs it.
    if (m_displayMode != StudyDisplayMode::DocumentOnly && notebook
        && notebook->canProcessKeyDown(command, flags, nullptr))
        notebook->keyDown(command, flags);
    else if (readerTakes)
        readerPane->keyDown(command, flags);
}

// Picks the pane for a zoom and the name that pane knows it by. Both the menu question and the key
// handling use this answer. "=" becomes "PdfZoomIn" or "MindMapZoomIn" and is sent on with flags
// 0, so the modifiers of the typed key are dropped.
CvUIRidovezuzeController::ZoomRoute CvUIRidovezuzeController::zoomRoute(const QString &command) const
{
    const ZoomRow *row = zoomRowOf(command);
    CvUIDetailViewController *readerPane = m_detailController.get();
    NoteSearchViewController *notebook = fSearchViewController.get();
    if (!row)
        return {};
    const QString readerCommand = QString::fromLatin1(row->reader);
    const QString mapCommand = QString::fromLatin1(row->map);
    // The pane is asked with its own command name and no flags, just as the command will be sent
    // to it, rather than with the key that was typed.
    const bool readerTakes = m_displayMode != StudyDisplayMode::NotebookOnly && readerPane
        && readerPane->canProcessKeyDown(readerCommand, 0, nullptr);
    // The contents over the reader pane hold every key.
    if (readerPane && readerPane->summaryShown())
        return readerTakes ? ZoomRoute { readerPane, readerCommand } : ZoomRoute {};
    const bool mapTakes = m_displayMode != StudyDisplayMode::DocumentOnly && notebook
        && notebook->canProcessKeyDown(mapCommand, 0, nullptr);
    // A map with the focus wins, then the reader pane, then a map without the focus. Side by side
    // with the focus on the page, "-" gives "PdfZoomOut"; after a click on the map it gives
    // "MindMapZoomOut". mapTakes is tested first because it guarantees a notebook pane to look
    // into.
    if (mapTakes && holdsFocus(*notebook))
        return { notebook, mapCommand };
    if (readerTakes)
        return { readerPane, readerCommand };
    if (mapTakes)
        return { notebook, mapCommand };
    return {};
}

// Sets the same starting values for the four look-ups. The text, language and mode are in place
// before the notification is posted, so an observer that reads them finds the new ones.
void CvUIRidovezuzeController::researchPreset()
{
    m_researchText = QStringLiteral("Flashcards");
    m_researchOtherText = QString();
    m_researchLan = QStringLiteral("en");
    m_researchMode = 0;
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateResearch, static_cast<const void *>(this));
    m_browserMode = 2;
}

// Posts the export even when there is no notebook; the "topic" entry is then an empty string, and
// the listener has to cope with it.
void CvUIRidovezuzeController::postExport(const QString &name)
{
    const auto topic = documentTopic();
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(this),
        { { QStringLiteral("topic"), topic ? topic->topicid() : QString() },
            { QStringLiteral("arrow"), 3 } });
}

// ---- Sync modes ----------------------------------------------------------------------------------

void CvUIRidovezuzeController::requestSyncMode(int mode)
{
    // Checks sign-in before the mode is changed, and does nothing without a notebook. Mode 1 needs
    // no account, mode 2 needs Evernote, and mode 0 needs iCloud or Dropbox, depending on the
    // setting.
    const std::shared_ptr<CvTopic> topic = documentTopic();
    if (!topic)
        return;
    // With iCloud chosen, neither Evernote nor Dropbox is asked to sign in. Without an iCloud
    // account the user is warned and the request is dropped; it is not repeated after a later
    // sign-in.
    if (useICloudSync()) {
        iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
        if (mode == 1 || (engine && engine->isAuthenticated()))
            changeSyncMode(mode, topic);
        else if (engine)
            engine->warnAboutAccount();
        return;
    }
    if (mode == 1) {
        changeSyncMode(mode, topic);
        return;
    }
    // The service the mode needs signs in first; the change applies once it did.
    const std::weak_ptr<bool> alive = m_alive;
    // The id is kept instead of the notebook, because a sign-in can take long and the notebook may
    // be deleted meanwhile. It is fetched again when the block runs, and nothing changes if it is
    // gone.
    const QString topicid = topic->topicid();
    // Wraps the late change so that both services share it. The caller passes a question, not an
    // answer: signedIn is put when the block runs, so a sign-in that did not succeed changes
    // nothing.
    const auto applyAfterSignIn = [this, alive, topicid, mode](std::function<bool()> signedIn) {
        return [this, alive, topicid, mode, signedIn] {
            if (!alive.lock() || !signedIn())
                return;
            if (const auto t = CvModelTool::sharedInstance()->getTopicFromId(topicid))
                changeSyncMode(mode, t);
        };
    };
    if (mode == 2) {
        EverNoteSyncManager *engine = m_evernoteEngine ? m_evernoteEngine() : nullptr;
        if (engine && engine->isAuthenticated()) {
            changeSyncMode(mode, topic);
        } else if (engine) {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kClearCloudSetting, static_cast<const void *>(this));
            // A copy of the function that supplies the engine is kept, not the engine's pointer.
            // The block asks for the engine afresh, and one that has gone counts as not signed in.
            const auto engines = m_evernoteEngine;
            engine->authenticateWithBlock(applyAfterSignIn([engines] {
                EverNoteSyncManager *e = engines ? engines() : nullptr;
                return e && e->isAuthenticated();
            }));
        }
        return;
    }
    // Reached with iCloud off and a mode other than 1 or 2, which for the rows of kSyncRows means
    // mode 0.
    DropboxSyncManager *engine = m_dropboxEngine ? m_dropboxEngine() : nullptr;
    if (engine && engine->isAuthenticated()) {
        changeSyncMode(mode, topic);
    } else if (engine) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kClearCloudSetting, static_cast<const void *>(this));
        const auto engines = m_dropboxEngine;
        engine->authenticateWithBlock(applyAfterSignIn([engines] {
            DropboxSyncManager *d = engines ? engines() : nullptr;
            return d && d->isAuthenticated();
        }));
    }
}

// Applies a mode once the accounts are settled. A change to mode 2 is confirmed by the user first;
// the others are applied at once.
void CvUIRidovezuzeController::changeSyncMode(int mode, const std::shared_ptr<CvTopic> &topic)
{
    if (!topic)
        return;
    const auto apply = [this](int m, const std::shared_ptr<CvTopic> &t) {
        if (t->changeSyncMode(m))
            return;
        // The store kept the old mode: the user is told.
        auto alert = ui::AlertController::alertControllerWithTitle({}, localized("SyncModeNotSaved"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        // Without a loaded view in a window the alert has nowhere to appear and is dropped; the
        // mode is still the old one.
        if (ui::Window *window = isViewLoaded() ? view()->window() : nullptr)
            alert->showInWindow(window);
    };
    // The question is asked only on entering mode 2. From 0 to 2 it appears; from 2 to 2, or from
    // 2 to 1, the mode is applied directly.
    if (mode != 2 || int(topic->syncmode().toLongLong()) == 2) {
        apply(mode, topic);
        return;
    }
    // An earlier warning may still be open for another request. It is dismissed first, so that two
    // warnings do not stand over each other.
    if (m_syncWarning)
        m_syncWarning->dismissWithButtonIndex(-1);
    m_syncWarning = ui::AlertController::alertControllerWithTitle({}, localized("EvernoteSyncWarning"));
    const std::weak_ptr<bool> alive = m_alive;
    const QString topicid = topic->topicid();
    // "YesButton" comes first; Escape, which presses an alert's Cancel button, answers "NoButton",
    // so a dismissal never binds the notebook.
    m_syncWarning->addAction(
        { localized("YesButton"), ui::AlertController::ActionStyle::Default, [this, alive, topicid, apply] {
             if (!alive.lock())
                 return;
             // The answer may come much later, so the notebook is fetched again by its id. If it
             // has been deleted, "YesButton" has no effect.
             if (const auto t = CvModelTool::sharedInstance()->getTopicFromId(topicid))
                 apply(2, t);
         } });
    m_syncWarning->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // If there is no window the question is not shown, and without an answer the mode stays
    // unchanged.
    if (ui::Window *window = isViewLoaded() ? view()->window() : nullptr)
        m_syncWarning->showInWindow(window);
}

// Closes the board panel if it is up and otherwise does nothing.
void CvUIRidovezuzeController::EscapeCommand()
{
    if (guidanceShown())
        dismissGuidance();
}
