/*
 * Holds the one note a reader has in focus and keeps the focus mark in that note's user data in
 * step with it. Moving the focus in setNote() also settles the note being left: a bare highlight
 * may be hidden and a note without content deleted. Both happen a moment later through
 * DelayedCalls, whose closures share ownership of the note, and both write through an EditCommit.
 * Separately, noteFromSelection() works out which single note a text selection lies on.
 */
#include "reader/FocusNote.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/PDFPageView.h"
#include "reader/SelectionModel.h"

namespace {

const QString kIsFocus = QStringLiteral("isFocus");
const QByteArray kHideNote = QByteArrayLiteral("hideNote");
const QByteArray kDelayRefreshDBForHide = QByteArrayLiteral("delayRefreshDBForHide");
const QByteArray kDelayActiveBookViewController = QByteArrayLiteral("delayActiveBookViewController");
const QByteArray kDelayRefreshDB = QByteArrayLiteral("delayRefreshDB");
constexpr int kHideNoteMs = 100;
constexpr int kRefreshDBForHideMs = 100;
constexpr int kActivateMs = 200;
constexpr int kRefreshDBMs = 200;

// The mark is the key's presence: losing the focus removes it instead of storing false. The map is
// a copy, so it has to be set back.
void setMark(CvBookNote &note, bool focused)
{
    QVariantMap data = note.userData();
    if (focused)
        data.insert(kIsFocus, true);
    else
        data.remove(kIsFocus);
    note.setUserData(data);
}

} // namespace

FocusNote::FocusNote(std::unique_ptr<Reader> reader, const void *readerTag)
    : m_reader(std::move(reader))
    , m_readerTag(readerTag)
{
}

FocusNote::~FocusNote() = default;

void FocusNote::setNote(std::shared_ptr<CvBookNote> note)
{
    const std::shared_ptr<CvBookNote> old = m_note;
    // Has to run while m_note is still the old note, because removeNullNote() examines m_note.
    // Clearing the focus or setting the same note again skips this block.
    if (note && note != old) {
        removeNullNote();
        // Compared by id, so editing goes on when the note being edited is the one taking the
        // focus.
        const std::shared_ptr<CvBookNote> editing = m_reader->noteLineEditingNote();
        if (editing && editing->noteid() != note->noteid())
            m_reader->endNoteLineEditing();
    }
    // Clearing the focus counts as leaving too. The note's id is part of the call's key, which
    // tells the calls for different notes apart.
    if (old && old != note && !old->hidden()) {
        fnd::DelayedCalls::perform(
            m_readerTag, kHideNote, old->noteid(), kHideNoteMs, [this, old] { hideNote(old); });
    }
    if (note && !m_reader->isActiveReader()) {
        fnd::DelayedCalls::perform(m_readerTag, kDelayActiveBookViewController, {}, kActivateMs,
            [this] { m_reader->becomeActive(); });
    }

    // Unmark first, then mark: in the opposite order, setting the same note again would leave it
    // unmarked.
    if (m_note)
        setMark(*m_note, false);
    m_note = std::move(note);
    if (m_note)
        setMark(*m_note, true);
    // Holding the redraw back applies only while a note is set; clearing the focus redraws
    // regardless.
    if (!m_note || !m_redrawHeld)
        m_reader->redrawPages();
    if (!m_note)
        m_reader->closeNoteMenus();
}

void FocusNote::hideNote(const std::shared_ptr<CvBookNote> &note)
{
    // Runs after a delay, so the note may have been deleted since it was scheduled.
    if (!note || note->isDeleted() || note->noteid().isEmpty())
        return;
    const QString topicId = m_reader->topicId();
    if (!CvModelTool::sharedInstance()->isHideHighlightsOfTopic(topicId))
        return;
    if (!isBareHighlight(*note))
        return;
    EditCommit edit(
        QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), m_reader->activeTopicId() } });
    note->setHidden(true);
    note->setNote_date(fnd::Clock::now());
    edit.markTopicDirty(topicId);
    edit.commit();
    // Each hide restarts the wait, so several notes hidden in quick succession tell the panes
    // once.
    fnd::DelayedCalls::cancel(m_readerTag, kDelayRefreshDBForHide, {});
    fnd::DelayedCalls::perform(
        m_readerTag, kDelayRefreshDBForHide, {}, kRefreshDBForHideMs, [this] { delayRefreshDBForHide(); });
}

bool FocusNote::isBareHighlight(const CvBookNote &note)
{
    // A title, a comment or a mind link is enough to keep the note shown.
    return note.notetitle().isEmpty() && note.notes().isEmpty() && note.mindlinks().isEmpty();
}

void FocusNote::delayRefreshDBForHide()
{
    EditCommit::tellPanes(StoreChange { StoreChange::Note, m_reader->topicId() }, m_readerTag);
}

// Only a text selection can lie on a note. A piece on bare page next to pieces on a note makes
// the answer none: the commands that ask change the note they get, and a selection reaching
// beyond a note is not that note.
std::shared_ptr<CvBookNote> FocusNote::noteFromSelection() const
{
    const SelectionModel &selection = m_reader->selection();
    if (!m_reader->showsPdf() || !selection.pieces() || !selection.textMode())
        return nullptr;
    std::shared_ptr<CvBookNote> found;
    bool bare = false;
    for (const SelectionPiece &piece : *selection.pieces()) {
        PDFPageView *page = m_reader->pageView(piece.pageNo);
        // A piece on a page without a view counts neither as a hit nor as bare, so the answer
        // rests on the remaining pieces.
        if (!page)
            continue;
        std::shared_ptr<CvBookNote> hit = page->hitNoteWithRect(piece.rect, false);
        // A grouped note is replaced by the note its group is named after, so pieces on two
        // members of one group still give one answer. If that note is not found, the piece counts
        // as bare.
        if (hit && !hit->groupnoteid().isEmpty() && hit->groupnoteid() != hit->noteid())
            hit = CvModelTool::sharedInstance()->getNoteFromId(hit->groupnoteid());
        if (!hit) {
            bare = true;
            continue;
        }
        if (found && found->noteid() != hit->noteid())
            return nullptr;
        found = hit;
    }
    return bare ? nullptr : found;
}

std::shared_ptr<CvBookNote> FocusNote::removeNullNote()
{
    const std::shared_ptr<CvBookNote> note = m_note;
    // An excerpt text that is set but empty still counts: only a note that never had one goes.
    if (!note || !note->highlight_pic().isEmpty() || !note->highlight_text().isNull()
        || !note->notes().isEmpty() || !note->mindlinks().isEmpty() || !note->notetitle().isEmpty())
        return nullptr;
    fnd::DelayedCalls::perform(
        m_readerTag, kDelayRefreshDB, note->noteid(), kRefreshDBMs, [this, note] { delayRefreshDB(note); });
    // Returned before the deletion, which follows kRefreshDBMs later.
    return note;
}

void FocusNote::delayRefreshDB(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // Opened before the deletion and committed after the announcement, so both belong to one edit.
    EditCommit edit;
    CvModelTool::sharedInstance()->deleteBookNote(note->noteid());
    edit.announce({ StoreChange::Notebook, m_reader->topicId() }, m_reader->viewTag());
    edit.commit();
}
