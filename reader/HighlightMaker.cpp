/*
 * Turns the reader's selection into a note that is on the pages and in focus before its save is
 * known, then schedules the steps that build on it. The creation core returns nothing: its callers
 * take the outcome from the reader's focus note. The order inside it matters, since the
 * selection's request is copied before the selection is cleared and the commit comes last, when a
 * failed save can still take back what was shown. The delayed steps run later from the event loop
 * and check their conditions again at that time.
 */
#include "reader/HighlightMaker.h"

#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/StoreError.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionModel.h"

#include <QVariant>

#include <utility>

namespace {

// The reload is scheduled under the note's id, so one note's announcement can be cancelled alone.
// The other two steps use an empty key.
const QByteArray kDelayReloadDigestNotes = QByteArrayLiteral("delayReloadDigestNotes");
const QByteArray kDelayCheckMerge = QByteArrayLiteral("delayCheckMergeToFocusNote");
const QByteArray kDelayAutoStartMarginEditing = QByteArrayLiteral("delayAutoStartMarginEditing");
// Counted from the same highlight, the merge check falls due first, then the reload, then the
// editing, so the card that opens for editing already has the title and comments it took over.
constexpr int kReloadDigestNotesMs = 200;
constexpr int kMergeCheckMs = 10;
constexpr int kMarginEditingMs = 500;

// A new note lands this far left of and below the middle of the visible mind map.
constexpr double kMindmapLeft = 250;
constexpr double kMindmapBelow = 100;

bool boolDefault(const char *key)
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

} // namespace

HighlightMaker::HighlightMaker(SelectionModel &selection, std::unique_ptr<Reader> reader)
    : m_selection(selection)
    , m_reader(std::move(reader))
{
}

HighlightMaker::~HighlightMaker() = default;

void HighlightMaker::highlight(const QVariant &)
{
    // Asked before the core runs, because the core clears the selection when it makes a note.
    if (!m_selection.isEmpty())
        CoachingCounters::raise(CoachingTask::PDFHighlight);
    highlightInner();
    // A note that was rolled back has already lost the focus here, so no menu opens for it.
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    if (focus && !boolDefault("corvane_nomenuonnewhighlight"))
        m_reader->openNoteMenu(focus);
    scheduleHighlightFollowUps();
}

std::shared_ptr<CvBookNote> HighlightMaker::highlightWithRect(const QRectF &rect, int pageNo)
{
    // A page the document does not have, or no document at all, makes nothing.
    if (!m_reader->pdfHandle() || pageNo < 1 || pageNo > m_reader->pageCount())
        return nullptr;
    // normalized() gives a rectangle drawn backwards a positive size: x 10 with width -4 becomes x
    // 6 with width 4.
    m_reader->setSelectionPieces({ SelectionPiece { pageNo, rect.normalized(), {}, {} } }, false);
    CoachingCounters::raise(CoachingTask::PDFHighlight);
    highlightInner();
    scheduleHighlightFollowUps();
    return m_reader->focusNote();
}

std::shared_ptr<CvBookNote> HighlightMaker::highlightFromSelection()
{
    // EPUB pages make their own highlights; EPUB books do not open in this reader yet.
    if (m_reader->isEpub())
        return nullptr;
    // The flag is read while highlight() is still running, when the follow-ups are scheduled, so
    // it can be reset at once although those steps run later.
    m_inHighlightFromSelection = true;
    highlight({});
    m_inHighlightFromSelection = false;
    return m_reader->focusNote();
}

void HighlightMaker::highlightInner()
{
    // Without pieces or an open document this ends silently; an existing but empty list of pieces
    // is reported to the user.
    if (!m_selection.pieces() || !m_reader->pdfHandle())
        return;
    if (m_selection.pieces()->isEmpty()) {
        m_reader->showAlert(localized("SelectionEmpty"));
        return;
    }
    // A copy, so the page range and corner points outlast the clearing of the selection below.
    const _PDF_Selection sel = m_reader->selectionRequest();
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool->managedObjectContext())
        return;
    const QString bookmd5 = m_reader->bookMd5();
    const QString topicId = m_reader->topicId();
    tool->addBook(bookmd5, topicId);

    // The note is made inside the edit's undo group, so undoing "newNote" removes it again.
    const QString noteid = fnd::Uuid::createString();
    EditCommit edit(QStringLiteral("newNote"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicId } });
    const std::shared_ptr<CvBookNote> note = tool->makeNote(noteid, topicId, bookmd5);
    if (!note)
        return;
    note->setStartpage(sel.startPage);
    note->setEndpage(sel.endPage);
    // Changed in a copy and written back whole, which keeps the entries the note already has.
    QVariantMap userData = note->userData();
    userData.insert(QStringLiteral("texSelMode"), m_selection.textMode());
    note->setUserData(userData);

    const QVariantMap announcement { { QStringLiteral("note"), QVariant::fromValue(note) },
        { QStringLiteral("command"), QStringLiteral("new") } };
    const void *sender = m_reader->sender();
    // The announcement holds a shared pointer, so the note object lives until the call has run.
    // The delay leaves time to fill in the remaining fields and to commit, and lets a failed save
    // cancel the call by the note's id.
    fnd::DelayedCalls::perform(
        sender, kDelayReloadDigestNotes, noteid, kReloadDigestNotesMs, [sender, announcement] {
            fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, sender, announcement);
        });

    note->setStartpos(NotePosition::format(sel.startCVTPoint));
    note->setEndpos(NotePosition::format(sel.endCVTPoint));
    note->setHighlight_style(HighlightColorQueue::defaultStyle());
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    note->setWholeWord(pane && pane->wholeWord());

    // One above every note shown on the visible pages; only the note's own pages show it.
    int zLevel = 1;
    for (PDFPageView *page : m_reader->pageViews()) {
        // Visible pages outside the note's range count too. With shown levels 1, 4 and 2 the value
        // goes from 1 to 2, then to 5, and stays there; with no notes shown it remains 1.
        for (const auto &shown : page->bookNotes())
            if (shown && !shown->noteid().isEmpty() && shown->zLevel() >= zLevel)
                zLevel = shown->zLevel() + 1;
        if (page->pageNo() >= sel.startPage && page->pageNo() <= sel.endPage) {
            PDFPageView::NoteList notes = page->bookNotes();
            notes.append(note);
            page->setBookNotes(notes);
        }
    }
    note->setZLevel(zLevel);

    initMindmapPosition(note);
    tool->updateTopicMindlinks(topicId, note);
    if (boolDefault("corvane_insertafterfocus"))
        if (ReaderNotebookPane *notebook = m_reader->notebookPane())
            tool->insertNewNote(note, notebook->notebookVisibleFocusNote());

    // The emptied selection must be shown again, or the pages would keep its marking under the new
    // note.
    m_selection.clear();
    m_reader->showSelection();
    m_reader->setFocusNote(note);
    // Committing after the note is drawn and focused means the result decides whether it may stay,
    // so nothing that changes the note should follow this line.
    checkNewNoteSaved(note, edit.commit(EditCommit::Notice::ByCaller));
}

// A busy or locked store keeps the note pending for the next save: it stays, announced. Any
// other failure rolled the context back, so the note no longer exists: nothing may show it, and
// its announcement would name a note the store lacks.
void HighlightMaker::checkNewNoteSaved(const std::shared_ptr<CvBookNote> &note, const CommitResult &result)
{
    if (result.isStored())
        return;
    const store::StoreError &error = result.error();
    if (result.state() != CommitResult::State::RolledBack) {
        m_reader->showAlert(localized("The highlight could not be saved yet: the notes are in use "
                                      "elsewhere. It will be saved with the next change."));
        return;
    }
    m_reader->showAlert(localized("The highlight could not be saved.") + QLatin1Char(' ') + error.message);
    fnd::DelayedCalls::cancel(m_reader->sender(), kDelayReloadDigestNotes, note->noteid());
    for (PDFPageView *page : m_reader->pageViews()) {
        // Only pages that really held the note get their list set again.
        PDFPageView::NoteList notes = page->bookNotes();
        if (notes.removeAll(note) > 0)
            page->setBookNotes(notes);
    }
    // A focus that has moved to another note meanwhile is left alone.
    if (m_reader->focusNote() == note)
        m_reader->setFocusNote(nullptr);
}

void HighlightMaker::scheduleHighlightFollowUps()
{
    const void *target = m_reader->sender();
    if (!m_inHighlightFromSelection) {
        ReaderNotebookPane *notebook = m_reader->notebookPane();
        const std::shared_ptr<CvBookNote> paneFocus
            = notebook ? notebook->notebookVisibleFocusNote() : nullptr;
        const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
        if (paneFocus && focus) {
            // The order is a contract with the merge check: the first note stays, the second gives
            // up its content and is deleted. Both are captured now, so a later change of focus
            // does not alter the pair.
            const QList<std::shared_ptr<CvBookNote>> notes { focus, paneFocus };
            fnd::DelayedCalls::perform(target, kDelayCheckMerge, {}, kMergeCheckMs,
                [this, notes] { delayCheckMergeToFocusNote(notes); });
        }
    }
    m_reader->checkBookUploadLater();
    // Cancelling first restarts the wait: highlights at 0 and 300 ms lead to one start of editing,
    // at 800 ms.
    fnd::DelayedCalls::cancel(target, kDelayAutoStartMarginEditing, {});
    fnd::DelayedCalls::perform(target, kDelayAutoStartMarginEditing, {}, kMarginEditingMs,
        [this] { delayAutoStartMarginEditing(); });
}

void HighlightMaker::initMindmapPosition(const std::shared_ptr<CvBookNote> &note)
{
    ReaderNotebookPane *notebook = m_reader->notebookPane();
    if (!note || !notebook || m_reader->displayMode() != StudyDisplayMode::SideBySide)
        return;
    const QRectF visible = notebook->noteMindMapVisibleRect();
    // A null rectangle has no usable middle, so the note keeps the position it has.
    if (visible.isNull())
        return;
    // The y axis points down, so adding moves the note lower: a visible middle of (400, 300) gives
    // (150, 400).
    note->setMindposByPoint(visible.center() + QPointF(-kMindmapLeft, kMindmapBelow));
}

void HighlightMaker::delayCheckMergeToFocusNote(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    if (!boolDefault("corvane_mergetotitle"))
        return;
    const StudyDisplayMode mode = m_reader->displayMode();
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    if (mode != StudyDisplayMode::SideBySide
        && !(mode == StudyDisplayMode::DocumentOnly && pane && pane->notemode() != 0))
        return;
    if (notes.size() < 2 || !notes[0] || !notes[1])
        return;
    const std::shared_ptr<CvBookNote> &note = notes[0];
    const std::shared_ptr<CvBookNote> &focused = notes[1];
    // Defensive: a note never merges into itself, and a note gone from the store takes nothing.
    if (note->noteid() == focused->noteid() || note->isDeleted() || focused->isDeleted())
        return;
    // A focused note that carries a linked note among its comments is not merged.
    for (const QVariant &item : focused->notes())
        if (item.toMap().value(QStringLiteral("type")).toString() == CvBookNote::kLinkNote)
            return;
    // A focused note with a picture or text is an excerpt of its own, and merging would lose that
    // excerpt, since only title, position, links and comments are taken over.
    if (!focused->highlight_pic().isEmpty() || !focused->highlight_text().isEmpty())
        return;

    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit(QStringLiteral("AppendHighlight"),
        { { QStringLiteral("noteid"), focused->noteid() },
            { QStringLiteral("topicid"), focused->topicid() } });
    // Must come before the deletion: the old note's content has to be read while it exists, and
    // its links and comments are emptied so that they belong to the new note alone.
    takeNotePlace(*note, *focused);
    tool->deleteBookNote(focused->noteid());
    // Counted after the transfer, so the comments just taken over are included.
    if (note->qaPartCount() > 1)
        tool->checkStudyOfNote(note->noteid(), note->topicid());
    edit.announce({ StoreChange::Note | StoreChange::Notebook, m_reader->topicId() }, m_reader->sender());
    edit.commit();
}

// Replaces the new note's own position, title, links and comments instead of adding to them. Each
// value is copied before the old note's is emptied; the other way round would hand over nothing.
void HighlightMaker::takeNotePlace(CvBookNote &made, CvBookNote &old)
{
    made.setMindpos(old.mindpos());
    made.setNotetitle(old.notetitle());
    made.setMindlinks(old.mindlinks());
    old.setMindlinks(QString());
    made.setNotesAndUpdateMediaList(old.notes());
    old.setNotesAndUpdateMediaList({});
    CvModelTool::sharedInstance()->replaceAllMindLinkers(old.noteid(), made.noteid());
}

void HighlightMaker::delayAutoStartMarginEditing()
{
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    // Read when the call falls due, so if the focus moved during the wait, the card of the newer
    // focus note is the one edited.
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    if (focus && pane && pane->notemode() != 0)
        pane->checkNewNoteEditing(focus);
}
