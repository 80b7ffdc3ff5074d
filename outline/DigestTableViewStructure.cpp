// The outline's structure edits: indent, outdent, new rows and the multi-row forms change the rows
// in memory and mark what is now wrong; updateDirty writes the marked child lists and the root list
// from the full row list (infoLstBack: tree order, folded rows included).
//
// The lists are written by the note tree's own operation (NoteTreeEdit), which keeps the ids the
// outline has no row for where they were and dates the notes whose list changed.
//
// Every write is saved through the commit path before the call returns; the commands open their
// undo group around the whole edit, so one undo takes the rows and the lists back together.
#include "outline/DigestTableView.h"

#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteTreeEdit.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kNewNoteStyle = QStringLiteral("tarnel-annotation1c");

// The answer comes from the stored child list, not from the rows in memory. After a level change
// it is up to date once updateDirty has written the marked lists, which is why the commands ask it
// afterwards when they decide whether to open a note.
bool hasChildren(const CvBookNote &note)
{
    return !note.mindlinks().isEmpty();
}

} // namespace

// Row levels stand for a tree under sort type 0 with a topic set. The level commands check this
// first, and updateDirty drops its marks when it fails.
bool DigestTableView::hasTree() const
{
    return m_sortType == 0 && !m_currTopic.isEmpty();
}

bool DigestTableView::editable(const CvBookNote *note) const
{
    return NoteEditability::isEditable(note);
}

// Searches the shown rows, so a note folded away under a closed parent gives -1 although it has a
// place in the full list. The null test matters because createGroupFor puts its row into the lists
// before it gives that row a note.
int DigestTableView::shownIndexOf(const QString &noteid) const
{
    for (int i = 0; i < m_infoLst.size(); ++i) {
        if (m_infoLst[i]->note && m_infoLst[i]->note->noteid() == noteid)
            return i;
    }
    return -1;
}

// The two lists have different indexes as soon as something is folded, so a shown row is found
// again in the full list by note id. The result is -1 for a row without a note or one that is not
// there.
int DigestTableView::indexInBackArray(const NoteInfo &row) const
{
    if (!row.note)
        return -1;
    const QString id = row.note->noteid();
    for (int i = 0; i < m_infoLstBack.size(); ++i) {
        if (m_infoLstBack[i]->note && m_infoLstBack[i]->note->noteid() == id)
            return i;
    }
    return -1;
}

QString DigestTableView::keptList(const QString &stored, const QStringList &rowIds) const
{
    return NoteTreeEdit::keptList(
        stored, rowIds, [this](const QString &id) { return m_noteMap.contains(id); });
}

void DigestTableView::scheduleReadOnlyWarning()
{
    // Cancelling the pending call first means several refusals in quick succession end in one
    // warning, shown a full delay after the last of them.
    fnd::DelayedCalls::cancel(senderKey(this), QByteArrayLiteral("showReadOnlyWarning"), {});
    fnd::DelayedCalls::perform(senderKey(this), QByteArrayLiteral("showReadOnlyWarning"), {},
        kReadOnlyWarningDelayMs, [this] { showReadOnlyWarning(); });
}

void DigestTableView::showReadOnlyWarning()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, senderKey(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", "ReadOnlyWarning") },
            { QStringLiteral("duration"), kReadOnlyWarningSeconds },
            { QStringLiteral("frame"), convertRectTo(bounds(), nullptr) } });
}

// Children are derived from levels and order alone; parentNote is not read. With levels 0, 1, 2,
// 1, 0 and the first row marked, the scan takes the second and fourth rows, passes over the third
// as a grandchild and stops at the fifth. Callers must therefore have order and levels right
// before they call, while the marks say which lists to write.
void DigestTableView::updateDirty()
{
    if (!hasTree()) {
        // Rows of a sorted list carry no tree: writing lists from them would scramble it.
        for (const auto &row : std::as_const(m_infoLstBack))
            row->dirty = false;
        m_topicLinksDirty = false;
        return;
    }
    EditCommit edit;
    bool wrote = false;
    const NoteTreeEdit::IsShown hasRow = [this](const QString &id) { return m_noteMap.contains(id); };
    for (qsizetype i = 0; i < m_infoLstBack.size(); ++i) {
        const auto &row = m_infoLstBack[i];
        if (!row->dirty)
            continue;
        wrote = true;
        row->dirty = false;
        const int level = row->level;
        QStringList children;
        for (qsizetype j = i + 1; j < m_infoLstBack.size() && m_infoLstBack[j]->level > level; ++j) {
            if (m_infoLstBack[j]->level == level + 1)
                children.append(m_infoLstBack[j]->note->noteid());
        }
        // The predicate tells ids that have a row here from ids the outline does not show. A new
        // row must therefore be in m_noteMap before this runs.
        NoteTreeEdit::setChildren(*row->note, children, hasRow, &edit);
    }
    if (m_topicLinksDirty) {
        wrote = true;
        m_topicLinksDirty = false;
        if (const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic)) {
            QStringList roots;
            for (const auto &row : std::as_const(m_infoLstBack)) {
                if (row->level == 0)
                    roots.append(row->note->noteid());
            }
            NoteTreeEdit::setRoots(*topic, roots, hasRow, &edit);
        }
    }
    edit.commit();
    const OutlineHost *host = m_host;
    if (wrote && host && host->isMixMode())
        armRefreshDB(kRefreshDBDelayMs);
}

// Brings the stored root list into line with the level 0 rows. It leaves the list alone during a
// search, with hidden notes shown, in the flash card outline and without a tree, where the rows
// are no sound basis for the root list.
void DigestTableView::checkTopicDirty()
{
    if (!m_searchText.isEmpty() || m_showHidden || !hasTree() || m_flashCardsOutline)
        return;
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_currTopic);
    if (!topic)
        return;
    const QString stored = topic->focusMindlinks();
    const QStringList ids = CvModelTool::mindlinksToArray(stored);
    int withRows = 0;
    // Counts the stored roots that have a row. Ids without one are left out so that they do not
    // look like a difference from the rows.
    for (const QString &id : ids)
        withRows += !id.isEmpty() && m_noteMap.contains(id) ? 1 : 0;
    if (ids.isEmpty() || stored.isEmpty())
        return;
    QStringList roots;
    for (const auto &row : std::as_const(m_infoLst)) {
        if (row->level == 0)
            roots.append(row->note->noteid());
    }
    // Equal counts end the check, so a mere difference in order is not written. With unequal
    // counts the merged list is still compared with the stored one, which avoids a write that
    // would change nothing.
    if (roots.size() == withRows || keptList(stored, roots) == stored)
        return;
    NoteTreeEdit::setRoots(*topic, roots, [this](const QString &id) { return m_noteMap.contains(id); });
}

// Moves the note under its previous sibling. The result does not report success: true means a new
// parent row was inserted above, so the note now stands one row lower, while both a plain indent
// and a refusal return false. The swipe code relies on this to find the row again.
bool DigestTableView::increaseLevel(const QString &noteid)
{
    if (!hasTree())
        return false;
    if (m_infoLstBack.isEmpty())
        loadBookNotes(nullptr, false);
    const int i = shownIndexOf(noteid);
    if (i < 0)
        return false;
    const auto row = m_infoLst[i];
    if (!editable(row->note.get())) {
        scheduleReadOnlyWarning();
        return false;
    }
    const int e = row->level;
    // A shallower row directly above is the parent, so this row is a first child. createGroupFor
    // inserts a row at the same level in front of it and calls increaseLevel again; that second
    // call finds the new row as sibling and takes the normal path below.
    if (i == 0 || m_infoLst[i - 1]->level < e) {
        // No previous sibling: a new parent row goes around this one.
        createGroupFor(i, true, true, false);
        return true;
    }
    std::shared_ptr<NoteInfo> sibling;
    // Deeper rows in between belong to the sibling's subtree and are passed over. In tree order
    // the nearest row above with the same level is the previous sibling.
    for (int k = i - 1; k >= 0 && !sibling; --k) {
        if (m_infoLst[k]->level == e)
            sibling = m_infoLst[k];
    }
    if (!sibling)
        return false;
    const bool aboveIsSibling = m_infoLst[i - 1] == sibling;
    const auto parent = row->parentNote.lock();
    const int b = indexInBackArray(*row);
    // Descendants move down with the row, folded ones too, hence the full list. A row at level 1
    // with descendants at 2 and 3 ends at 2, with them at 3 and 4. Their parentNote stays right
    // because they keep their direct parents.
    for (qsizetype j = b + 1; b >= 0 && j < m_infoLstBack.size() && m_infoLstBack[j]->level > e; ++j)
        m_infoLstBack[j]->level += 1;
    row->parentNote = sibling;
    row->level = e + 1;
    // Two lists change: the one the row leaves, which is the root list if it had no parent, and
    // the new sibling's, which gains it at the end.
    if (parent)
        parent->dirty = true;
    else
        m_topicLinksDirty = true;
    sibling->dirty = true;
    updateDirty();
    beginUpdates();
    reloadRowsAtIndexPaths({ ui::IndexPath { 0, i - 1 }, ui::IndexPath { 0, i } }, RowAnimation::None);
    if (!endUpdates())
        reloadData();
    const CvBookNote &above = *sibling->note;
    // A closed sibling has no shown rows of its own, so it stands directly above. Left closed, it
    // would have the moved row showing beneath it; a sibling further up already has its
    // descendants on show.
    if (aboveIsSibling && hasChildren(above) && above.mindclose())
        expandOrCollapseNote(sibling->note);
    return false;
}

// Moves the note up one level and lets the siblings that followed it become its children, so no
// row changes its place on screen. With A at 0 and B, C, D at 1, outdenting B gives A and B at 0,
// with C and D under B.
void DigestTableView::decreaseLevel(const QString &noteid)
{
    if (!hasTree())
        return;
    if (m_infoLstBack.isEmpty())
        loadBookNotes(nullptr, false);
    const int i = shownIndexOf(noteid);
    if (i < 0)
        return;
    const auto row = m_infoLst[i];
    const auto parent = row->parentNote.lock();
    // The old parent must be editable too, since its child list loses this row and the siblings
    // after it.
    if (!editable(row->note.get()) || (parent && !editable(parent->note.get()))) {
        scheduleReadOnlyWarning();
        return;
    }
    const int f = row->level;
    // A root row cannot go higher. Its level stays and just its own child list is written again.
    if (f >= 1) {
        row->parentNote.reset();
        if (f >= 2) {
            // The new parent is the old grandparent, the nearest row above two levels up. From
            // level 1 there is none, so the root list gains the row instead.
            for (int k = i - 1; k >= 0; --k) {
                if (m_infoLst[k]->level == f - 2) {
                    row->parentNote = m_infoLst[k];
                    m_infoLst[k]->dirty = true;
                    break;
                }
            }
        } else {
            m_topicLinksDirty = true;
        }
        row->level = f - 1;
        if (parent)
            parent->dirty = true;
        const int b = indexInBackArray(*row);
        for (qsizetype j = b + 1; b >= 0 && j < m_infoLstBack.size() && m_infoLstBack[j]->level > f; ++j)
            m_infoLstBack[j]->level -= 1;
        // Its old children and its following siblings under the old parent are now its children.
        for (qsizetype j = b + 1; b >= 0 && j < m_infoLstBack.size() && m_infoLstBack[j]->level >= f; ++j) {
            // The old children came down from f + 1 to f in the loop before, the level the
            // following siblings already had, so one test matches both. The pointer is news to the
            // siblings; the old children already pointed here.
            if (m_infoLstBack[j]->level == f)
                m_infoLstBack[j]->parentNote = row;
        }
    }
    // Needed besides the two parents' marks, because the row may have taken over its following
    // siblings.
    row->dirty = true;
    updateDirty();
    beginUpdates();
    QList<ui::IndexPath> rows;
    if (i > 0)
        rows.append(ui::IndexPath { 0, i - 1 });
    rows.append(ui::IndexPath { 0, i });
    reloadRowsAtIndexPaths(rows, RowAnimation::None);
    if (!endUpdates())
        reloadData();
    if (hasChildren(*row->note) && row->note->mindclose())
        expandOrCollapseNote(row->note);
}

// Wraps increaseLevel so that folding, level change and reopening form one undo step. The note is
// held by its own shared pointer, which outlives a rebuild of the rows. A note that was closed at
// the start stays closed.
void DigestTableView::increaseLineLevel(const QString &noteid)
{
    if (!hasTree())
        return;
    const auto found = m_noteMap.value(noteid);
    if (!found || !found->note)
        return;
    const std::shared_ptr<CvBookNote> note = found->note;
    EditCommit edit(QStringLiteral("outlineLevel"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopic } });
    if (!hasChildren(*note) || note->mindclose()) {
        increaseLevel(noteid);
    } else {
        // The subtree travels folded, so its rows come back at their new levels.
        expandOrCollapseNote(note);
        increaseLevel(noteid);
        if (note->mindclose())
            expandOrCollapseNote(note);
    }
    edit.commit();
}

void DigestTableView::decreaseLineLevel(const QString &noteid)
{
    if (!hasTree())
        return;
    const auto found = m_noteMap.value(noteid);
    if (!found || !found->note)
        return;
    const std::shared_ptr<CvBookNote> note = found->note;
    EditCommit edit(QStringLiteral("outlineLevel"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopic } });
    if (hasChildren(*note) && !note->mindclose()) {
        expandOrCollapseNote(note);
        decreaseLevel(noteid);
        // decreaseLevel opens a closed note with children itself, and expandOrCollapseNote
        // switches the state either way. Without this test a second call would fold the note
        // again.
        if (note->mindclose())
            expandOrCollapseNote(note);
    } else {
        decreaseLevel(noteid);
    }
    removePopover();
    edit.commit();
    CoachingCounters::raise(CoachingTask::OutlineSwipe);
}

// Creates a note and its row. For a valid r the row goes in front of row r at the same level, or
// with append behind it; increase then moves row r under the new one. If r equals the row count in
// a tree, the new row continues at the last row's level and parent. Other values give a level 0
// row at the end. An empty result means no row was added.
std::optional<ui::IndexPath> DigestTableView::createGroupFor(int r, bool increase, bool edit, bool append)
{
    if (m_infoLstBack.isEmpty() && !m_currTopic.isEmpty())
        loadBookNotes(nullptr, false);
    const int count = int(m_infoLst.size());
    std::shared_ptr<NoteInfo> anchor;
    std::shared_ptr<NoteInfo> parent;
    int level = 0;
    if (r >= 0 && r < count) {
        // Only a tree has places between rows; a sorted list takes new notes at its end.
        if (!hasTree())
            return std::nullopt;
        anchor = m_infoLst[r];
        // The next row is the anchor's first child, so appending means going in front of that
        // child. With the anchor at level 1 and the next row at 2, the new row gets level 2 and
        // becomes the first child.
        if (append && r + 1 < count && m_infoLst[r + 1]->level == anchor->level + 1)
            return createGroupFor(r + 1, increase, edit, false);
        level = anchor->level;
        parent = anchor->parentNote.lock();
    } else if (r == count && count >= 1 && hasTree()) {
        level = m_infoLst.last()->level;
        parent = m_infoLst.last()->parentNote.lock();
        append = false;
    }
    if (parent)
        parent->dirty = true;

    const QString noteid = fnd::Uuid::createString();
    // Opened before the note is made, so that the note and the lists naming it share one undo
    // step.
    EditCommit commit(QStringLiteral("newGroupNote"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopic } });
    // Beside the document a new row belongs to the book being read; elsewhere to the outline's.
    QString bookmd5 = m_currBook;
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (workspace && workspace->displayMode() == StudyDisplayMode::SideBySide && host
        && !host->md5real().isEmpty())
        bookmd5 = host->md5real();
    const std::shared_ptr<CvBookNote> note
        = CvModelTool::sharedInstance()->makeNote(noteid, m_currTopic, bookmd5);
    if (!note)
        return std::nullopt;
    note->setHighlight_style(kNewNoteStyle);
    beginUpdates();
    fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, senderKey(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("new") } });
    commit.markTopicDirty(m_currTopic);

    auto row = std::make_shared<NoteInfo>();
    const int k = anchor ? (append ? r + 1 : r) : count;
    m_infoLst.insert(k, row);
    if (anchor) {
        int b = indexInBackArray(*anchor);
        if (append) {
            const int anchorLevel = anchor->level;
            // Skips the anchor's folded descendants as well. If the anchor is at 4 in the full
            // list with three folded rows at 5 to 7, the new row goes in at 8, although on screen
            // it comes right after the anchor.
            for (++b; b < m_infoLstBack.size() && m_infoLstBack[b]->level > anchorLevel; ++b) { }
        }
        m_infoLstBack.insert(std::max(b, 0), row);
    } else {
        m_infoLstBack.append(row);
    }
    if (m_sectionLst.isEmpty())
        m_sectionLst.append(Section { 0, 0, m_currTopic, {}, {} });
    ui::IndexPath path { 0, k };
    if (hasTree()) {
        m_sectionLst.first().count = int(m_infoLst.size());
    } else {
        // A sorted list: the new note ends its last section.
        m_sectionLst.last().count += 1;
        path = ui::IndexPath { int(m_sectionLst.size()) - 1, m_sectionLst.last().count - 1 };
    }
    // The row has been in both lists without a note until here. updateDirty reads the note of a
    // listed row without testing it, so this must come first.
    row->note = note;
    if (m_tempCell) {
        row->maxHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 0);
        row->minHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 1);
    }
    if (parent)
        row->parentNote = parent;
    row->level = level;
    const qreal span = row->maxHeight - row->minHeight;
    // Interpolates between the folded and the full height: a scale of 0.5 gives the minimum, 1.5
    // the maximum. With heights 40 and 100, a scale of 1 gives 70.
    row->currHeight = row->minHeight + span * (m_foldScale - 0.5);
    m_noteMap.insert(noteid, row);
    insertRowsAtIndexPaths({ path }, RowAnimation::Top);
    if (!endUpdates())
        reloadData();

    // The new row now stands directly above the anchor at the same level, so increaseLevel takes
    // it as the previous sibling and puts the anchor under it.
    if (increase && anchor)
        increaseLevel(anchor->note->noteid());
    m_tempEditNote = note;
    // The lists are written inside the same undo step as the note, so one undo leaves no list
    // naming a note that is gone.
    if (!parent && !row->parentNote.lock() && hasTree())
        m_topicLinksDirty = true;
    updateDirty();
    commit.commit();

    // Looked up again, since the indent above may have opened or rebuilt rows and moved the new
    // one.
    const int shown = shownIndexOf(noteid);
    if (hasTree() && shown >= 0)
        path = ui::IndexPath { 0, shown };
    if (!indexPathsForVisibleRows().contains(path))
        scrollToRowAtIndexPath(path, ScrollPosition::None, false);
    m_selIndexPath = path;
    m_selectType = 1;
    selectRowAtIndexPath(path, false, ScrollPosition::None);
    if (edit) {
        fnd::DelayedCalls::perform(senderKey(this), QByteArrayLiteral("beginEditNote"), noteid,
            kBeginEditDelayMs, [this, note] { beginEditNote(note); });
    }
    return path;
}

// Gives ascending indexes into the full list for the selected rows and their descendants. The set
// keeps a row from being counted twice when both it and an ancestor are selected, which would
// shift it two levels. No value means a read-only note stopped the command; an empty list means
// nothing usable was selected.
std::optional<QList<int>> DigestTableView::selectedBackRowsWithSubtrees(bool parentsToo)
{
    QSet<int> collected;
    for (const ui::IndexPath &path : sortedIndexPathsForSelectedRows()) {
        const auto row = rowAt(path);
        if (!row || !row->note)
            continue;
        const auto parent = parentsToo ? row->parentNote.lock() : nullptr;
        if ((parent && !editable(parent->note.get())) || !editable(row->note.get())) {
            scheduleReadOnlyWarning();
            return std::nullopt;
        }
        const int b = indexInBackArray(*row);
        if (b < 0)
            continue;
        collected.insert(b);
        for (int j = b + 1; j < m_infoLstBack.size() && m_infoLstBack[j]->level > row->level; ++j)
            collected.insert(j);
    }
    QList<int> indexes(collected.cbegin(), collected.cend());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

bool DigestTableView::increaseMultiLineLevel()
{
    if (!hasTree())
        return false;
    if (m_infoLstBack.isEmpty())
        loadBookNotes(nullptr, false);
    const auto selected = selectedBackRowsWithSubtrees(false);
    if (!selected || selected->isEmpty())
        return false;
    const QList<int> &indexes = *selected;
    const QSet<int> collected(indexes.cbegin(), indexes.cend());
    // The first row of every run of moved rows needs a previous sibling to go under.
    for (const int x : std::as_const(indexes)) {
        if (collected.contains(x - 1))
            continue;
        // This pass changes nothing, so a refusal leaves the rows untouched. With levels 0, 1 and
        // the second row selected, there is no sibling to go under and the whole command is
        // refused.
        if (x < 1 || m_infoLstBack[x - 1]->level < m_infoLstBack[x]->level)
            return false;
    }
    QList<std::shared_ptr<CvBookNote>> parents;
    for (const int x : std::as_const(indexes)) {
        const auto &row = m_infoLstBack[x];
        const int m = row->level;
        row->level = m + 1;
        std::shared_ptr<NoteInfo> found;
        // Going from top to bottom, rows already raised no longer match level m. With three roots
        // and the last two selected, the second goes to level 1, so the third passes it and also
        // lands under the first. A descendant of a moved row finds its present parent and marks
        // nothing.
        for (int k = x - 1; k >= 0 && !found; --k) {
            if (m_infoLstBack[k]->level == m)
                found = m_infoLstBack[k];
        }
        const auto current = row->parentNote.lock();
        if (!found || found == current)
            continue;
        row->parentNote = found;
        if (current)
            current->dirty = true;
        else
            m_topicLinksDirty = true;
        found->dirty = true;
        parents.append(found->note);
    }
    EditCommit edit(QStringLiteral("outlineLevel"), { { QStringLiteral("topicid"), m_currTopic } });
    updateDirty();
    loadBookNotes(nullptr, false);
    for (const auto &note : std::as_const(parents)) {
        // Two moved rows under one sibling put its note in the list twice. The test for closed
        // keeps the second round from folding it again.
        if (hasChildren(*note) && note->mindclose())
            expandOrCollapseNote(note);
    }
    edit.commit();
    return true;
}

bool DigestTableView::decreaseMultiLineLevel()
{
    if (!hasTree())
        return false;
    if (m_infoLstBack.isEmpty())
        loadBookNotes(nullptr, false);
    const auto selected = selectedBackRowsWithSubtrees(true);
    if (!selected || selected->isEmpty())
        return false;
    const QList<int> &indexes = *selected;
    for (const int x : std::as_const(indexes)) {
        // One root in the selection refuses the whole command before a level is changed.
        if (m_infoLstBack[x]->level == 0)
            return false;
    }
    for (const int x : std::as_const(indexes)) {
        const auto &row = m_infoLstBack[x];
        const int t = row->level;
        row->level = t - 1;
        // Unselected siblings further down fall under the moved row by level alone: levels 0, 1, 1
        // with the second row selected become 0, 0, 1. Its child list is therefore written even
        // when its old children stay the same.
        row->dirty = true;
        const auto current = row->parentNote.lock();
        if (t == 1) {
            row->parentNote.reset();
            if (current)
                current->dirty = true;
            m_topicLinksDirty = true;
            continue;
        }
        std::shared_ptr<NoteInfo> found;
        // Rows above already have their new levels. With 0, 1, 2 and the second row's subtree
        // selected, the second row is at 0 when the third looks for level 0, so the third finds
        // its present parent and keeps it.
        for (int k = x - 1; k >= 0 && !found; --k) {
            if (m_infoLstBack[k]->level == t - 2)
                found = m_infoLstBack[k];
        }
        if (!found || found == current)
            continue;
        row->parentNote = found;
        if (current)
            current->dirty = true;
        else
            m_topicLinksDirty = true;
        found->dirty = true;
    }
    QList<std::shared_ptr<CvBookNote>> withChildren;
    // Taken from the new levels before the reload, while the indexes still fit the full list.
    // Notes are kept rather than rows, and the lower ones come first, so nested notes are opened
    // before those around them.
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
        const auto &row = m_infoLstBack[*it];
        for (int j = *it + 1; j < m_infoLstBack.size() && m_infoLstBack[j]->level > row->level; ++j) {
            if (m_infoLstBack[j]->level == row->level + 1) {
                withChildren.append(row->note);
                break;
            }
        }
    }
    EditCommit edit(QStringLiteral("outlineLevel"), { { QStringLiteral("topicid"), m_currTopic } });
    updateDirty();
    loadBookNotes(nullptr, false);
    for (const auto &note : std::as_const(withChildren)) {
        if (hasChildren(*note) && note->mindclose())
            expandOrCollapseNote(note);
    }
    edit.commit();
    return true;
}
