/*
 * Keeps an outline as one flat list of rows, which the sections cut up by offset and count, and
 * serves it to the table view as its own data source and delegate. Rows are measured with a
 * separate cell at the table's width, so a change of width or orientation leads through armRebuild
 * to loadBookNotes. Excerpt pictures go from startLoad to a receiver that clears the waiting
 * entry, fills the cache and hands the picture to the visible cells with the same key. Delayed
 * calls and deliveries can come late, so the destructor cuts them off.
 */
#include "outline/DigestTableView.h"
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapNotifications.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/media/MediaQueryOperation.h"
#include "base/views/CvUILabel.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "outline/DigestHeaderView.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/TextView.h"

#include <QDebug>

#include <algorithm>
#include <thread>

const QString DigestTableView::kCurrentNoteSortKey = QStringLiteral("corvane_currentnotesort");

namespace {

// Delayed calls are found again by name and argument, so a cancel has to use the same pair as the
// call it is meant for.
const QByteArray kLoadBookNotes = QByteArrayLiteral("loadBookNotes:");
const QByteArray kDelayUpdateOrientation = QByteArrayLiteral("delayUpdateOrientation");

// A rebuild's argument: the note to select, by identity.
QVariant noteArgument(const std::shared_ptr<CvBookNote> &note)
{
    // The address serves as a number to compare and is not followed. A null note gives 0, which
    // stands for a rebuild that selects nothing.
    return QVariant::fromValue(reinterpret_cast<quintptr>(note.get()));
}

} // namespace

DigestTableView::DigestTableView(const QRectF &frame)
    : ui::TableView(frame)
{
    initInternal();
}

// The order matters: delayed calls and running motion stop first, an open reorder step is
// committed while the rows still exist, and only then are deliveries cut off and the rows
// unlinked.
DigestTableView::~DigestTableView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_scroller.stop();
    m_lift.drop();
    // Moved out of the member before the commit, so anything the commit sets off already finds
    // m_reorderEdit empty.
    if (m_reorderEdit) {
        // A drag cut short by the outline going: its step still closes, with what it wrote.
        const std::unique_ptr<EditCommit> edit = std::move(m_reorderEdit);
        edit->commit();
    }
    // From here on the receivers made in loadExcerptImage find their weak pointer expired and
    // return before touching the table.
    m_alive.reset();
    m_queue->cancelAllOperations();
    m_queueHtml->cancelAllOperations();
    // A running render waits (up to 15 s) for the main thread to draw its page; waiting for it
    // here, on the main thread, would freeze the application that long. The queue goes on a
    // thread of its own instead; its late delivery finds no table.
    std::thread([queue = std::move(m_queueHtml)]() mutable { queue.reset(); }).detach();
    // The recognizers are shared and may live on after m_gestureRules, the delegate they point to.
    for (ui::GestureRecognizer *g : std::initializer_list<ui::GestureRecognizer *> { m_panGM.get(),
             m_panG.get(), m_pinchG.get(), m_longG.get(), m_longGM.get(), m_tapG.get(), m_dtapG.get() })
        g->setDelegate(nullptr);
    m_titleEditingView.reset();
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    unlinkRows();
    m_selNotes.clear();
}

void DigestTableView::initInternal()
{
    setDataSource(this);
    setDelegate(static_cast<ui::TableViewDelegate *>(this));
    setBackgroundColor(Qt::white);

    // Sideways drags on rows swipe them, mainly vertical ones reorder them; the table's own
    // scrolling waits until neither took the drag.
    m_panGM = std::make_shared<ui::PanGestureRecognizer>();
    m_panG = std::make_shared<ui::PanGestureRecognizer>();
    m_pinchG = std::make_shared<ui::PinchGestureRecognizer>();
    m_longG = std::make_shared<ui::LongPressGestureRecognizer>();
    m_longG->setMinimumPressDuration(0.3);
    // Both m_longG and m_longGM lead to handleLongpressGesture, but the long press does nothing
    // until it is enabled.
    m_longG->setEnabled(false);
    m_longGM = std::make_shared<ui::PanGestureRecognizer>();
    m_tapG = std::make_shared<ui::TapGestureRecognizer>();
    m_tapG->setNumberOfTapsRequired(1);
    m_dtapG = std::make_shared<ui::TapGestureRecognizer>();
    m_dtapG->setNumberOfTapsRequired(2);
    m_tapG->addTarget([this](ui::GestureRecognizer &g) { handleTapGesture(g); });
    m_dtapG->addTarget([this](ui::GestureRecognizer &g) { handleDTapGesture(g); });
    m_panGM->addTarget([this](ui::GestureRecognizer &g) { handlePanGesture(g); });
    m_panG->addTarget([this](ui::GestureRecognizer &g) { handlePanGesture(g); });
    m_longG->addTarget([this](ui::GestureRecognizer &g) { handleLongpressGesture(g); });
    m_longGM->addTarget([this](ui::GestureRecognizer &g) { handleLongpressGesture(g); });
    // A pinch (or Ctrl with the wheel) folds every row towards one line and back.
    m_pinchG->addTarget([this](ui::GestureRecognizer &g) { handlePinchGesture(g); });
    // Made before the loop, which hands it to the recognizers as their delegate.
    m_gestureRules = std::make_unique<GestureRules>(*this);
    for (const std::shared_ptr<ui::GestureRecognizer> &g :
        std::initializer_list<std::shared_ptr<ui::GestureRecognizer>> {
            m_panGM, m_panG, m_pinchG, m_longG, m_longGM, m_tapG, m_dtapG }) {
        g->setDelegate(m_gestureRules.get());
        addGestureRecognizer(g);
    }

    // 1.5 is the fully open end of the fold scale: the formula in setRowNotes then gives a row its
    // maximum height, and 0.5 gives the minimum.
    m_foldScale = 1.5;
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    // The second argument grows with the square of the scale, as the pixel count of a picture
    // does: scale 2 gives 4 * 2097152 = 8388608. loadExcerptImage charges 4 bytes a pixel against
    // the cache.
    m_imageCache = std::make_unique<ImageCache>(100, qint64(scale * scale * 2097152));
    m_queue = std::make_unique<fnd::OperationQueue>(QStringLiteral("outline pictures"));
    m_queue->setMaxConcurrentOperationCount(1);
    // Rich comments have a queue of their own, since one render can take seconds and would hold up
    // the excerpt pictures in a shared queue that runs one operation at a time.
    m_queueHtml = std::make_unique<fnd::OperationQueue>(QStringLiteral("outline rich comments"));
    m_queueHtml->setMaxConcurrentOperationCount(1);

    // The observers are registered under this, so the single removeObserver call in the destructor
    // takes them all away.
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const void *>(this), fnd::MemoryPressureWatcher::kMemoryWarningName,
        nullptr, [this](const fnd::Notification &) { didReceiveMemoryWarning(); });
    center.addObserver(static_cast<const void *>(this), outline::kDeviceOrientationDidChange, nullptr,
        [this](const fnd::Notification &) { UpdateOrientation(); });
    center.addObserver(static_cast<const void *>(this), notif::kFocusNoteInDigestView, nullptr,
        [this](const fnd::Notification &n) {
            FocusNoteInDigestView(n.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>());
        });
    center.addObserver(static_cast<const void *>(this), mindmap::kDoubleClickRidovezuze, nullptr,
        [this](const fnd::Notification &n) {
            doubleClickRidovezuze(n.value(QStringLiteral("pos")).toPointF());
        });

    if (const auto scrolling = sharedPanGestureRecognizer()) {
        scrolling->requireGestureRecognizerToFail(m_panG);
        scrolling->requireGestureRecognizerToFail(m_panGM);
        scrolling->requireGestureRecognizerToFail(m_longGM);
    }
    m_selectType = 1;
    m_heightCache = {};
}

void DigestTableView::setCurrBook(const QString &bookmd5)
{
    m_currBook = bookmd5;
}

// ---- Row model access -----------------------------------------------------------------------------

// The row's place in m_infoLst, or -1 outside the rows.
qsizetype DigestTableView::rowIndex(const ui::IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sectionLst.size() || indexPath.row < 0)
        return -1;
    // Row 1 of a section with offset 5 is place 6 in the list.
    const qsizetype index = m_sectionLst[indexPath.section].offset + qsizetype(indexPath.row);
    return index < m_infoLst.size() ? index : -1;
}

std::shared_ptr<NoteInfo> DigestTableView::rowAt(const ui::IndexPath &indexPath) const
{
    const qsizetype index = rowIndex(indexPath);
    return index < 0 ? nullptr : m_infoLst[index];
}

// Spares the shared pointer's count, but the answer is good only while the row stays in m_infoLst;
// rowAt is for callers that keep the row longer.
const NoteInfo *DigestTableView::rowInfoAt(const ui::IndexPath &indexPath) const
{
    const qsizetype index = rowIndex(indexPath);
    return index < 0 ? nullptr : m_infoLst[index].get();
}

// Replaces the rows by the given notes as one section, without parents or sorting. The measuring
// cell takes the table's width before the loop, because getHeight measures against that cell.
void DigestTableView::setRowNotes(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    unlinkRows();
    if (!m_tempCell) {
        m_tempCell = newCell();
        m_tempCell->initCell(this);
    }
    QRectF f = m_tempCell->frame();
    f.setWidth(bounds().width());
    m_tempCell->setFrame(f);
    m_tempCell->contentView()->setFrame(QRectF(QPointF(), f.size()));
    for (const auto &note : notes) {
        // A null note still gets a row, so the places in the list match those in `notes`, but it
        // is neither measured nor entered in the map.
        auto row = std::make_shared<NoteInfo>();
        row->note = note;
        if (note) {
            // Given notes are shown as given: measured whether or not they have an id.
            row->maxHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 0);
            row->minHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 1);
            const qreal span = row->maxHeight - row->minHeight;
            // Equals min + span * (m_foldScale - 0.5). With heights 40 and 100, scale 1.5 gives
            // 100, scale 1 gives 70 and scale 0.5 gives 40.
            row->currHeight = row->minHeight + span * m_foldScale - span * 0.5;
        }
        m_infoLst.append(row);
        // Of two notes with the same id both keep their rows, while the map leads to the later
        // one.
        if (note)
            m_noteMap.insert(note->noteid(), row);
    }
    // The second list shares the row objects, so a height changed through one list shows in the
    // other.
    m_infoLstBack = m_infoLst;
    m_sectionLst = { Section { 0, int(m_infoLst.size()), m_currTopic, {}, {} } };
}

// Cuts the links between rows before the lists let go of them, so a row still held elsewhere does
// not lead on to the others. A row in both lists is reset twice, which changes nothing the second
// time.
void DigestTableView::unlinkRows()
{
    for (const NoteInfoList *list : { &m_infoLstBack, &m_infoLst }) {
        for (const auto &row : *list) {
            row->minInfo.reset();
            row->parentNote.reset();
        }
    }
    m_infoLst.clear();
    m_infoLstBack.clear();
    m_noteMap.clear();
    m_sectionLst.clear();
}

// Counts the parents above a note: 0 for a top row, 2 for a grandchild. An unknown id gives -1 in
// tree mode, but 0 in the sorted modes, where the map is not asked.
int DigestTableView::getNoteLevel(const QString &noteid) const
{
    if (m_sortType != 0)
        return 0;
    const auto row = m_noteMap.value(noteid);
    if (!row)
        return -1;
    int level = 0;
    // Bounded by the map's size: parents that loop (only a hand-made model) still answer.
    for (auto parent = row->parentNote.lock(); parent && level < m_noteMap.size();
         parent = parent->parentNote.lock())
        ++level;
    return level;
}

void DigestTableView::delayRefreshAll()
{
    // The kinds are joined as flags, so one call tells the panes about notes, notebook, tree and
    // review together. Nothing is delayed here.
    EditCommit::tellPanes(
        StoreChange { StoreChange::Note | StoreChange::Notebook | StoreChange::Tree | StoreChange::Review,
            m_currTopic },
        nullptr);
}

void DigestTableView::initTemplate()
{
    if (!m_tempCell) {
        m_tempCell = newCell();
        m_tempCell->initCell(this);
    }
    loadBookNotes(nullptr);
}

// The measuring cell and the cells on screen both come from here, which keeps measured heights in
// step with what is drawn.
std::shared_ptr<DigestTableViewCell> DigestTableView::newCell()
{
    return std::make_shared<DigestTableViewCell>();
}

// ---- Selection -----------------------------------------------------------------------------------

std::optional<ui::IndexPath> DigestTableView::selIndexPath() const
{
    // Tests the stored path against the present rows: the section must exist and the row must lie
    // below both its count and the end of the list. Being const, it leaves a stale path stored.
    if (!m_selIndexPath)
        return std::nullopt;
    const ui::IndexPath p = *m_selIndexPath;
    if (p.section < 0 || p.section >= m_sectionLst.size() || p.row < 0)
        return std::nullopt;
    const Section &s = m_sectionLst[p.section];
    if (p.row >= s.count || s.offset + p.row >= m_infoLst.size())
        return std::nullopt;
    return p;
}

std::optional<ui::IndexPath> DigestTableView::selIndexPath()
{
    // as_const selects the const overload; without it the method would call itself without end.
    const std::optional<ui::IndexPath> valid = std::as_const(*this).selIndexPath();
    if (!valid)
        m_selIndexPath.reset(); // stale after rows or sections went: cleared on first read
    return valid;
}

QList<ui::IndexPath> DigestTableView::sortedIndexPathsForSelectedRows() const
{
    QList<ui::IndexPath> paths = indexPathsForSelectedRows();
    // Rows selected top to bottom (select all, a range) are in order already.
    if (!std::is_sorted(paths.cbegin(), paths.cend()))
        std::sort(paths.begin(), paths.end());
    return paths;
}

// Remembers the selection by note id and not by position, so cellForRowAtIndexPath can select the
// same notes after the rows have moved. Outside editing the set is left as it was, and rows
// without a note or id are passed over.
void DigestTableView::updateMultiSelSet()
{
    if (!isEditing())
        return;
    m_selNotes.clear();
    for (const ui::IndexPath &path : sortedIndexPathsForSelectedRows()) {
        const auto row = rowAt(path);
        if (row && row->note && !row->note->noteid().isEmpty())
            m_selNotes.insert(row->note->noteid());
    }
}

// ---- Pictures, memory, orientation ------------------------------------------------------------

QString DigestTableView::imageKey(const QString &hash, const QString &noteid, const QSizeF &pixelSize)
{
    // The pixel size is part of the key, so the same excerpt at another width or screen scale is
    // an entry of its own.
    return QStringLiteral("{hash = %1; noteid = %2; size = {%3, %4}}")
        .arg(hash, noteid)
        .arg(pixelSize.width())
        .arg(pixelSize.height());
}

void DigestTableView::clearCache()
{
    m_imageCache->clear();
}

void DigestTableView::didReceiveMemoryWarning()
{
    clearCache();
}

// Adds the theme to the key, which keeps pictures made for different themes apart.
QString DigestTableView::imageKey(
    const QString &hash, const QString &noteid, const QSizeF &pixelSize, const QString &theme)
{
    return QStringLiteral("{hash = %1; noteid = %2; size = {%3, %4}; theme = %5}")
        .arg(hash, noteid)
        .arg(pixelSize.width())
        .arg(pixelSize.height())
        .arg(theme);
}

bool DigestTableView::isLoadPending(const QString &key) const
{
    return m_waiting.contains(key);
}

// While s_pageRendering is above 0, or when the host asks for it, startLoad runs its loads on the
// spot instead of queueing them.
bool DigestTableView::loadsSynchronously() const
{
    if (s_pageRendering > 0)
        return true;
    const OutlineHost *host = m_host;
    return host && host->syncLoadImages();
}

void DigestTableView::startLoad(const QString &key, const std::shared_ptr<fnd::Operation> &operation,
    fnd::OperationQueue &onQueue, const std::function<void()> &syncLoad)
{
    // A newer load for the same key replaces the older one. The map holds weak pointers, so the
    // older operation may already be gone and there is then nothing to cancel.
    if (const auto older = m_waiting.take(key).lock())
        older->cancel();
    // Entered before the load begins: a synchronous load can deliver inside syncLoad, and
    // loadDelivered has to find the entry then.
    m_waiting.insert(key, operation);
    if (loadsSynchronously())
        syncLoad();
    else
        onQueue.addOperation(operation);
}

void DigestTableView::loadDelivered(const QString &key, const fnd::Operation *operation)
{
    // A cancelled older load that still delivers must not clear its successor's entry.
    const auto it = m_waiting.constFind(key);
    if (it == m_waiting.cend())
        return;
    const auto pending = it->lock();
    // An entry whose operation no longer exists is removed too, or its key would count as pending
    // with nothing left to deliver it. If load B replaced load A, A's late delivery leaves B's
    // entry alone.
    if (!pending || pending.get() == operation)
        m_waiting.remove(key);
}

CvAudioPlayer &DigestTableView::audioPlayer() const
{
    return m_audioPlayer ? *m_audioPlayer : CvAudioPlayer::sharedInstance();
}

void DigestTableView::loadExcerptImage(const QString &key, const QString &hash, const QSizeF &pixelSize)
{
    std::weak_ptr<const int> alive = m_alive;
    // The delivering operation, known once it is made.
    auto self = std::make_shared<const fnd::Operation *>(nullptr);
    // The receiver has to exist before the operation that takes it, so it shares a slot that is
    // filled with the operation's address afterwards. That address is only compared in
    // loadDelivered.
    MediaQueryOperation::Receiver receiver = [alive, this, self](const QVariantMap &result) {
        if (alive.expired())
            return;
        const QString loaded = result.value(QStringLiteral("key")).toString();
        loadDelivered(loaded, *self);
        const QImage data = result.value(QStringLiteral("data")).value<QImage>();
        // A load without a picture has cleared its waiting entry by now and caches nothing, so the
        // key is free for another try.
        if (data.isNull())
            return;
        // Charged by its size in memory: 400 by 300 pixels count as 480000 bytes.
        m_imageCache->insert(loaded, ui::Image(data), qint64(data.width()) * data.height() * 4);
        // The cells are looked up at delivery and matched by key, since the one that asked may
        // have gone or may show another excerpt by now.
        for (ui::TableViewCell *cell : visibleCells()) {
            auto *row = dynamic_cast<DigestTableViewCell *>(cell);
            if (row && row->excerptImageKey() == loaded)
                row->didLoadImage(ui::Image(data));
        }
    };
    auto operation = std::make_shared<MediaQueryOperation>(
        hash, pixelSize, nullptr, std::move(receiver), QVariant(), MediaQueryOperation::Theme::Blend);
    *self = operation.get();
    // Set before startLoad, which may run the load at once; the receiver files the picture under
    // the key it reads from the result.
    operation->setKey(key);
    startLoad(key, operation, *m_queue, [operation] { operation->syncLoad(); });
}

// Folds a burst of notices into one update: each notice cancels the waiting call and starts the
// delay anew.
void DigestTableView::UpdateOrientation()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayUpdateOrientation, {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kDelayUpdateOrientation, {},
        kOrientationDelayMs, [this] { delayUpdateOrientation(); });
}

void DigestTableView::delayUpdateOrientation()
{
    // The measuring cell needs the new width before rows are measured again.
    if (m_tempCell) {
        QRectF f = m_tempCell->frame();
        f.setWidth(bounds().width());
        m_tempCell->setFrame(f);
    }
    // Drops a waiting rebuild that selects nothing. One armed for a particular note has another
    // argument and stays.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kLoadBookNotes, noteArgument(nullptr));
    if (!m_currTopic.isEmpty())
        armRebuild(nullptr, kOrientationRebuildDelayMs);
}

// Arming again for the same note starts its delay over, while a rebuild armed for another note
// stays pending. The call holds the note, so its address cannot pass to a new note while it serves
// as the argument.
void DigestTableView::armRebuild(const std::shared_ptr<CvBookNote> &note, int delayMs)
{
    const QVariant argument = noteArgument(note);
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kLoadBookNotes, argument);
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kLoadBookNotes, argument, delayMs,
        [this, note] { loadBookNotes(note); });
}

// ---- Data source and delegate ----------------------------------------------------------------

int DigestTableView::numberOfSectionsInTableView(ui::TableView *)
{
    setSeparatorStyle(SeparatorStyle::None);
    return int(m_sectionLst.size());
}

int DigestTableView::numberOfRowsInSection(ui::TableView *, int section)
{
    return section >= 0 && section < m_sectionLst.size() ? m_sectionLst[section].count : 0;
}

std::optional<qreal> DigestTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    const auto row = rowAt(indexPath);
    // A path outside the rows gets height 0.
    return row ? row->currHeight : 0;
}

std::optional<qreal> DigestTableView::heightForHeaderInSection(ui::TableView *, int)
{
    return m_sortType > 0 ? kSectionHeaderHeight : 0;
}

// Makes a new cell for each request and fits it to the table's width before the note is set. The
// stripes and the selection are worked out from the model again, so nothing depends on an earlier
// cell.
std::shared_ptr<ui::TableViewCell> DigestTableView::cellForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    auto cell = newCell();
    cell->initCell(this);
    QRectF f = cell->frame();
    f.setWidth(bounds().width());
    cell->setFrame(f);
    QRectF cf = cell->contentView()->frame();
    cf.setWidth(bounds().width());
    cell->contentView()->setFrame(cf);
    if (isEditing())
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::Default);
    // Counts from the top of the whole list, so the stripes run on across sections: row 0 of a
    // section with offset 5 is place 5, odd, and takes the second colour.
    const int absolute
        = (indexPath.section < m_sectionLst.size() ? m_sectionLst[indexPath.section].offset : 0)
        + indexPath.row;
    cell->contentView()->setBackgroundColor(toQColor(
        absolute % 2 ? InterfaceTheme::defaultOutlineColor2() : InterfaceTheme::defaultOutlineColor1()));
    const auto row = rowAt(indexPath);
    // The row held in m_grabbedObject gets a cell without a note, so its place stays in the table
    // but looks empty.
    if (row && row != m_grabbedObject)
        cell->setNote(row->note);

    // Selecting inside the data source must not run the row's own selection callbacks again; the
    // table keeps what it is told here and shows it when the cell is placed.
    if (isEditing()) {
        // In editing the ids in m_selNotes decide and several rows may be selected; otherwise it
        // is the one path from selIndexPath, which has already dropped a stale one.
        if (row && row->note && m_selNotes.contains(row->note->noteid()))
            selectRowAtIndexPath(indexPath, false, ScrollPosition::None);
    } else if (const auto selected = selIndexPath(); selected && *selected == indexPath) {
        selectRowAtIndexPath(indexPath, false, ScrollPosition::None);
    }
    return cell;
}

std::shared_ptr<ui::View> DigestTableView::viewForHeaderInSection(ui::TableView *, int section)
{
    return DigestHeaderView::headerForSection(*this, section);
}

// Compares the width with the one noted at the last load and goes one of three ways: rows not yet
// seen are rebuilt at once, a matching width needs nothing, and another width arms a delayed
// rebuild.
void DigestTableView::layoutSubviews()
{
    const qreal width = bounds().width();
    // Only the single selection has to be handed to the rebuild; in editing the selection lives in
    // m_selNotes and keep stays null.
    std::shared_ptr<CvBookNote> keep;
    if (!isEditing()) {
        if (const auto selected = selIndexPath())
            if (const auto row = rowAt(*selected))
                keep = row->note;
    }
    // Rows measured before the outline was on screen (built before its pane took its width, as
    // when a notebook is restored at launch) are measured again before they are laid out at
    // another width, so the first rows drawn fit the width they are drawn at. Rows already shown
    // wait for a resize to stop (below).
    if (m_rowsMeasuredUnseen && width > 0 && width != m_lastWidthOnLoadBookNotes) {
        // The waiting rebuild for the same note would only repeat the one done here.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), kLoadBookNotes, noteArgument(keep));
        loadBookNotes(keep);
    }
    ui::TableView::layoutSubviews();
    if (width == m_lastWidthOnLoadBookNotes) {
        // Once laid out in a window at the measured width the rows count as seen, and later
        // changes of width take the delayed way.
        if (width > 0 && window())
            m_rowsMeasuredUnseen = false;
        return;
    }
    // No load has noted a width yet, so there is nothing to measure again.
    if (m_lastWidthOnLoadBookNotes == 0)
        return;
    // Each layout pass of a resize starts the delay over, so the rebuild comes when the width has
    // held still for kWidthRebuildDelayMs.
    armRebuild(keep, kWidthRebuildDelayMs);
}

void DigestTableView::removeFromSuperview()
{
    // The visible cells were given this table by initCell in cellForRowAtIndexPath; passing null
    // takes it back before the table leaves its superview.
    for (ui::TableViewCell *cell : visibleCells()) {
        if (auto *row = dynamic_cast<DigestTableViewCell *>(cell))
            row->initCell(nullptr);
    }
    ui::TableView::removeFromSuperview();
}
