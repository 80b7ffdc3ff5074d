// Creating highlight notes from the reader's PDF selection (see the highlight block of
// BookViewController.h): the creation core, its callers, and the follow-ups that run after a new
// note exists (note menu, merge into a bare title, the book's upload check, note line editing).
//
// Deferred work runs on fnd::DelayedCalls with the reader as target and the method's name as
// action; the reader cancels all of them when it closes its book or dies.
#include "reader/BookViewController.h"

#include "base/views/CoachingCounters.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/store/StoreError.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Window.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionGestures.h"

#include <QCoreApplication>

namespace {

const QByteArray kDelayReloadDigestNotes = QByteArrayLiteral("delayReloadDigestNotes");
const QByteArray kDelayCheckMerge = QByteArrayLiteral("delayCheckMergeToFocusNote");
const QByteArray kDelayCheckiCloud = QByteArrayLiteral("delayCheckiCloudSyncing");
const QByteArray kDelayAutoStartMarginEditing = QByteArrayLiteral("delayAutoStartMarginEditing");
constexpr int kReloadDigestNotesMs = 200;
constexpr int kMergeCheckMs = 10;
constexpr int kICloudCheckMs = 500;
constexpr int kMarginEditingMs = 500;

// A new note lands this far left of and below the middle of the visible mind map.
constexpr double kMindmapLeft = 250;
constexpr double kMindmapBelow = 100;

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

bool boolDefault(const char *key)
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

} // namespace

void BookViewController::highlight(const QVariant &)
{
    if (m_selection.pieces() && !m_selection.pieces()->isEmpty())
        CoachingCounters::raise(CoachingTask::PDFHighlight);
    highlightInner();
    if (focusNote() && !boolDefault("corvane_nomenuonnewhighlight"))
        openNoteEditContextMenu(focusNote());
    scheduleHighlightFollowUps();
}

void BookViewController::highlightType1(const QVariant &sender)
{
    setColorType(0, false);
    highlight(sender);
}

void BookViewController::highlightType2(const QVariant &sender)
{
    setColorType(1, false);
    highlight(sender);
}

void BookViewController::highlightType3(const QVariant &sender)
{
    setColorType(2, false);
    highlight(sender);
}

void BookViewController::highlightType4(const QVariant &sender)
{
    setColorType(3, false);
    highlight(sender);
}

std::shared_ptr<CvBookNote> BookViewController::highlightWithRect(const QRectF &rect, int pageNo)
{
    // A page the document does not have, or no document at all, makes nothing.
    if (!pdfHandle() || pageNo < 1 || pageNo > imageCount())
        return nullptr;
    setPdfSelectionPieces({ SelectionPiece { pageNo, rect.normalized(), {}, {} } }, false);
    CoachingCounters::raise(CoachingTask::PDFHighlight);
    highlightInner();
    scheduleHighlightFollowUps();
    return focusNote();
}

std::shared_ptr<CvBookNote> BookViewController::highlightFromSelection()
{
    // EPUB pages make their own highlights; EPUB books do not open in this reader yet.
    if (m_epub)
        return nullptr;
    m_inHighlightFromSelection = true;
    highlight({});
    m_inHighlightFromSelection = false;
    return focusNote();
}

void BookViewController::setPdfSelectionPieces(const SelectionPieces &pieces, bool texSelMode)
{
    m_selection.setPieces(pieces, texSelMode);
    updateSelState();
}

void BookViewController::highlightInner()
{
    if (!m_selection.pieces() || !pdfHandle())
        return;
    if (m_selection.pieces()->isEmpty()) {
        showHighlightAlert(localized("SelectionEmpty"));
        return;
    }
    const _PDF_Selection sel = m_selectionGestures->selState().sel;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool->managedObjectContext())
        return;
    const QString bookmd5 = openBookMd5();
    tool->addBook(bookmd5, m_currTopicId);

    // The note is made inside the edit's undo group, so undoing "newNote" removes it again.
    const QString noteid = GetUUID();
    EditCommit edit(QStringLiteral("newNote"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopicId } });
    const std::shared_ptr<CvBookNote> note = tool->makeNote(noteid, m_currTopicId, bookmd5);
    if (!note)
        return;
    note->setStartpage(sel.startPage);
    note->setEndpage(sel.endPage);
    QVariantMap userData = note->userData();
    userData.insert(QStringLiteral("texSelMode"), m_selection.textMode());
    note->setUserData(userData);

    const QVariantMap announcement { { QStringLiteral("note"), QVariant::fromValue(note) },
        { QStringLiteral("command"), QStringLiteral("new") } };
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayReloadDigestNotes, noteid,
        kReloadDigestNotesMs, [this, announcement] {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kReloadDigestNotes, static_cast<const void *>(this), announcement);
        });

    note->setStartpos(NotePosition::format(sel.startCVTPoint));
    note->setEndpos(NotePosition::format(sel.endCVTPoint));
    note->setHighlight_style(HighlightColorQueue::defaultStyle());
    const std::shared_ptr<ReaderPane> pane = readerPane();
    note->setWholeWord(pane && pane->wholeWord());

    // One above every note shown on the visible pages; only the note's own pages show it.
    int zLevel = 1;
    for (const auto &container : visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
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
    tool->updateTopicMindlinks(m_currTopicId, note);
    if (boolDefault("corvane_insertafterfocus"))
        if (ReaderNotebookPane *notebook = m_hosts.notebookPane)
            tool->insertNewNote(note, notebook->notebookVisibleFocusNote());

    m_selection.clear();
    refreshSelection();
    setPdfFocusNote(note);
    checkNewNoteSaved(note, edit.commit(EditCommit::Notice::ByCaller));
}

// A busy or locked store keeps the note pending for the next save: it stays, announced. Any
// other failure rolled the context back, so the note no longer exists: nothing may show it, and
// its announcement would name a note the store lacks.
void BookViewController::checkNewNoteSaved(
    const std::shared_ptr<CvBookNote> &note, const CommitResult &result)
{
    if (result.isStored())
        return;
    const store::StoreError &error = result.error();
    if (result.state() != CommitResult::State::RolledBack) {
        showHighlightAlert(localized("The highlight could not be saved yet: the notes are in use "
                                     "elsewhere. It will be saved with the next change."));
        return;
    }
    showHighlightAlert(localized("The highlight could not be saved.") + QLatin1Char(' ') + error.message);
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayReloadDigestNotes, note->noteid());
    for (const auto &container : visiblePages())
        if (PDFPageView *page = container->imageView()) {
            PDFPageView::NoteList notes = page->bookNotes();
            if (notes.removeAll(note) > 0)
                page->setBookNotes(notes);
        }
    if (focusNote() == note)
        setPdfFocusNote(nullptr);
}

void BookViewController::showHighlightAlert(const QString &message)
{
    auto alert = ui::AlertController::alertControllerWithTitle({}, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, weakSelf, shown](int) {
        if (weakSelf.lock() && m_highlightAlert == shown.lock())
            m_highlightAlert.reset();
    });
    ui::View *host = readerView();
    if (!host || !host->window() || !alert->showInWindow(host->window())) {
        qWarning("%s", qPrintable(message)); // no window to say it in
        return;
    }
    m_highlightAlert = alert;
}

void BookViewController::scheduleHighlightFollowUps()
{
    const void *self = static_cast<const void *>(this);
    if (!m_inHighlightFromSelection) {
        ReaderNotebookPane *notebook = m_hosts.notebookPane;
        const std::shared_ptr<CvBookNote> paneFocus
            = notebook ? notebook->notebookVisibleFocusNote() : nullptr;
        if (paneFocus && focusNote()) {
            const QList<std::shared_ptr<CvBookNote>> notes { focusNote(), paneFocus };
            fnd::DelayedCalls::perform(self, kDelayCheckMerge, {}, kMergeCheckMs,
                [this, notes] { delayCheckMergeToFocusNote(notes); });
        }
    }
    if (!m_iCloudSyncChecked)
        fnd::DelayedCalls::perform(
            self, kDelayCheckiCloud, {}, kICloudCheckMs, [this] { delayCheckiCloudSyncing(); });
    fnd::DelayedCalls::cancel(self, kDelayAutoStartMarginEditing, {});
    fnd::DelayedCalls::perform(
        self, kDelayAutoStartMarginEditing, {}, kMarginEditingMs, [this] { delayAutoStartMarginEditing(); });
}

void BookViewController::initMindmapPosition(const std::shared_ptr<CvBookNote> &note)
{
    ReaderNotebookPane *notebook = m_hosts.notebookPane;
    if (!note || !notebook || studyDisplayMode() != StudyDisplayMode::SideBySide)
        return;
    const QRectF visible = notebook->noteMindMapVisibleRect();
    if (visible.isNull())
        return;
    note->setMindposByPoint(visible.center() + QPointF(-kMindmapLeft, kMindmapBelow));
}

void BookViewController::delayCheckMergeToFocusNote(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    if (!boolDefault("corvane_mergetotitle"))
        return;
    const StudyDisplayMode mode = studyDisplayMode();
    const std::shared_ptr<ReaderPane> pane = readerPane();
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
    for (const QVariant &item : focused->notes())
        if (item.toMap().value(QStringLiteral("type")).toString() == CvBookNote::kLinkNote)
            return;
    if (!focused->highlight_pic().isEmpty() || !focused->highlight_text().isEmpty())
        return;

    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit(QStringLiteral("AppendHighlight"),
        { { QStringLiteral("noteid"), focused->noteid() },
            { QStringLiteral("topicid"), focused->topicid() } });
    takeNotePlace(*note, *focused);
    tool->deleteBookNote(focused->noteid());
    if (note->qaPartCount() > 1)
        tool->checkStudyOfNote(note->noteid(), note->topicid());
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), m_currTopicId } });
}

void BookViewController::takeNotePlace(CvBookNote &made, CvBookNote &old)
{
    made.setMindpos(old.mindpos());
    made.setNotetitle(old.notetitle());
    made.setMindlinks(old.mindlinks());
    old.setMindlinks(QString());
    made.setNotesAndUpdateMediaList(old.notes());
    old.setNotesAndUpdateMediaList({});
    CvModelTool::sharedInstance()->replaceAllMindLinkers(old.noteid(), made.noteid());
}

void BookViewController::delayCheckiCloudSyncing()
{
    if (m_iCloudSyncChecked)
        return;
    m_iCloudSyncChecked = true;
    if (!m_currBook || !boolDefault("corvane_useicloudsync") || boolDefault("corvane_disableautobooksync"))
        return;
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopicId);
    if (topic && topic->syncmode().toInt() == 1)
        return;
    ReaderCloud *cloud = m_hosts.cloud;
    if (cloud && cloud->iCloudAuthenticated())
        cloud->iCloudSyncBook(m_currBook);
}

void BookViewController::delayAutoStartMarginEditing()
{
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (focusNote() && pane && pane->notemode() != 0)
        pane->checkNewNoteEditing(focusNote());
}
