/*
 * Draws a list of notes as an HTML page in a web view, or the first note's title or highlight text
 * in a plain label when web support is not prepared. A refresh fills a private temporary folder
 * with icons and scripts and loads the page; the load callback then hands the notes over through
 * script calls. The page's rectangles come back as a mirrored value, which the offset and scroll
 * methods turn into view coordinates. Edits go out as notifications with this view as the sender,
 * and a database change posted from elsewhere starts the refresh again.
 */
#include "outline/DigestView.h"

#include "base/InterfaceTheme.h"
#include "base/views/NoteEditability.h"
#include "base/views/NotePageIcons.h"
#include "base/views/StudyPaneQuestions.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestViewNeighbor.h"
#include "outline/DigestViewPage.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebSetup.h"
#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <thread>

const QString DigestView::kLastTitleFirstKey = QStringLiteral("corvane_lasttitlefirst");
// mirroredRect() reads this value as an object keyed by note id and then by part: "title" and
// "highlight" are rectangles, "items" is an array of them.
const QString DigestView::kRectsMirror = QStringLiteral("digestRects");
const QString DigestView::kDrawnMirror = QStringLiteral("digestDrawn");
const QString DigestView::kErrorMirror = QStringLiteral("digestError");

namespace {

const QString kDigestViewResize = QStringLiteral("DigestViewResize");
const QString kExpandBookView = QStringLiteral("ExpandBookView");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Whether `sender` is this view or one inside it (compared as addresses only: the sender may be
// anything).
bool isViewInside(const ui::View &root, const void *sender)
{
    if (sender == &root)
        return true;
    for (const auto &sub : root.subviews())
        if (isViewInside(*sub, sender))
            return true;
    return false;
}

} // namespace

DigestView::DigestView(const QRectF &frame, bool miniMode)
    : ui::View(frame)
    , m_miniMode(miniMode)
    , m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("digest")))
{
    // Operations on this queue run one after another, never side by side.
    m_queue->setMaxConcurrentOperationCount(1);
    // One of m_webView and m_label is made here and the other stays null; the methods below test
    // these pointers to know which kind of card they serve.
    if (ui::WebSetup::isPrepared()) {
        m_webView = std::make_shared<ui::WebView>(bounds());
        m_webView->setDelegate(this);
        m_webView->setGroundColor(Qt::transparent);
        m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        addSubview(m_webView);
    } else {
        m_label = std::make_shared<ui::Label>();
        m_label->setFont(ui::Font::systemFont(m_style.fontSize));
        // Zero lifts the line limit, so long text wraps; layoutSubviews() caps the height instead.
        m_label->setNumberOfLines(0);
        m_label->setBackgroundColor(Qt::transparent);
        addSubview(m_label);
    }
    // Seen before the page: a click near an edge pages instead of reaching the note.
    m_edgeTap
        = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer &g) { handleEdgeTap(g); });
    // As the delegate, gestureRecognizerShouldReceiveTouch() turns away touches that are not near
    // an edge.
    m_edgeTap->setDelegate(this);
    addGestureRecognizer(m_edgeTap);
    observe();
    layoutSubviews();
}

// Everything that could still call into this view is cut off first: pending delayed calls,
// observers and delegates. The recogniser and the web view are shared objects that may outlive the
// card, so their delegate pointers must not keep its address.
DigestView::~DigestView()
{
    *m_alive = false;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (auto id : std::as_const(m_observers))
        center.removeObserverById(id);
    if (m_edgeTap)
        m_edgeTap->setDelegate(nullptr);
    if (m_webView)
        m_webView->setDelegate(nullptr);
    // Operations that have not started are dropped here, before the queue is handed to the thread
    // below.
    m_queue->cancelAllOperations();
    // A running formula render waits (up to 15 s) for the main thread to draw its page; waiting
    // for it here, on the main thread, would freeze the application that long. The queue goes
    // on a thread of its own instead; its late delivery finds no card (m_alive).
    std::thread([queue = std::move(m_queue)]() mutable { queue.reset(); }).detach();
}

void DigestView::observe()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The handlers capture this, so each id is kept in m_observers for the destructor to remove.
    // An observer added without storing its id would be called on a dead view.
    m_observers << center.addObserver(
        this, notif::kRefreshAfterDBChange, nullptr, [this](const fnd::Notification &n) {
            // A change posted by this view or by one inside it is skipped; otherwise an edit made
            // in the card would reload the page it was made in. A null sender matches no view, so
            // such a change does refresh.
            if (isViewInside(*this, n.sender()))
                return;
            // A change that names no notebook may concern any note, so the card reloads. With a
            // topicid it reloads once if at least one note in m_notes belongs to that notebook.
            const QVariant topic = n.userInfo().value(key("topicid"));
            if (!topic.isValid()) {
                refresh();
                return;
            }
            for (const auto &note : std::as_const(m_notes)) {
                if (note && note->topicid() == topic.toString()) {
                    refresh();
                    return;
                }
            }
        });
    m_observers << center.addObserver(this, MindMapThumbnailRender::kSaveNoteImage, nullptr,
        [this](const fnd::Notification &n) { saveNoteImage(n.userInfo()); });
}

void DigestView::post(const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(this), info);
}

// The folder is made on first use and lives as long as m_folder, since QTemporaryDir removes its
// directory when destroyed. On failure the pointer is reset, so the next call tries again; callers
// must handle an empty path.
QString DigestView::resourceFolder()
{
    if (!m_folder) {
        const QString base = fnd::StandardFolders::temporaryFolder();
        if (base.isEmpty())
            return {};
        m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/card-XXXXXX"));
        if (!m_folder->isValid()) {
            m_folder.reset();
            return {};
        }
        QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return m_folder->path();
}

QString DigestView::prepareResourceFolder()
{
    const QString dir = resourceFolder();
    if (dir.isEmpty())
        return {};
    // The icons and the scripts: copied (or drawn) into the folder once.
    NotePageIcons::writeInto(dir);
    for (const QString &script : DigestViewPage::kScripts) {
        const QString target = dir + QLatin1Char('/') + script;
        if (!QFileInfo::exists(target))
            QFile::copy(QStringLiteral(":/digest/") + script, target);
        // A file copied out of the Qt resources arrives read-only, so the owner's write permission
        // is put back.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return dir;
}

// Searches m_bookNotes, the list last given to loadBookNotes(), not m_notes; the two can differ
// until the page has loaded. Returns null for an unknown id.
std::shared_ptr<CvBookNote> DigestView::findNote(const QString &noteId) const
{
    for (const auto &note : m_bookNotes)
        if (note && note->noteid() == noteId)
            return note;
    return nullptr;
}

// Only starts the load: the page built here does not hold the notes yet, they follow in
// pageLoaded(). A label card has no page to wait for and is updated at once.
void DigestView::refresh()
{
    ++m_renderCount;
    if (!m_webView) {
        renderLabel(firstNote());
        return;
    }
    // Without a private folder the pictures and scripts have nowhere to go: the card stays empty
    // rather than writing into a shared place.
    const QString dir = prepareResourceFolder();
    if (dir.isEmpty()) {
        m_pageHtml.clear();
        m_webView->loadRestrictedHtml(QString(), QString(), ui::WebRestriction());
        return;
    }
    m_pageHtml = DigestViewPage::build(bounds().size(), m_miniMode);
    ui::WebRestriction bundled;
    bundled.scripts = ui::WebRestriction::Scripts::Bundled;
    // prepareResourceFolder() copies the same list, so a script added to kScripts is both placed
    // in the folder and named to the web view.
    bundled.bundledScripts = DigestViewPage::kScripts;
    m_webView->loadRestrictedHtml(
        m_pageHtml, dir + QLatin1Char('/') + DigestViewPage::kPageFileName, bundled);
}

void DigestView::webViewDidFinishLoad(ui::WebView *view)
{
    if (view == m_webView.get())
        pageLoaded();
}

// Runs once the page's scripts can be called. The title prompt is set before the notes go in, and
// is empty when there is no first note or it may not be edited. The neighbour is told last, after
// the notes have been sent.
void DigestView::pageLoaded()
{
    const auto note = firstNote();
    const bool editable = note && NoteEditability::isEditable(note.get());
    m_webView->call(key("setNotitle"),
        { editable ? QCoreApplication::translate("Localizable", "TitleEditPrompt") : QString() });
    loadBookNotes(m_notes);
    longResetScroll();
    if (m_neighbor)
        m_neighbor->questionRectUpdate(*this);
}

void DigestView::loadBookNotes(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    // Recorded before the web view is tested, so findNote() works from the new list on a label
    // card too.
    m_bookNotes = notes;
    if (!m_webView)
        return;
    // m_loading spans the whole exchange with the page and is cleared before the mind map is asked
    // for.
    m_loading = true;
    m_webView->call(key("InitNotes"));
    const QString dir = resourceFolder();
    QVariantList list;
    bool readOnly = false;
    for (const auto &note : notes) {
        if (!note)
            continue;
        // The writers of the comments by name, from the notebook's participants.
        QVariantMap participants;
        // Each writer is looked up once per note: three comments by the same author give one
        // entry. Without a host the map stays empty and the note is still shown.
        if (StudyPaneQuestions *host = StudyPaneQuestions::current()) {
            for (const QVariant &v : note->notes()) {
                const QString writer = v.toMap().value(key("author")).toString();
                if (!writer.isEmpty() && !participants.contains(writer))
                    participants.insert(
                        writer, QVariantMap { { key("name"), host->userNameFromID(writer) } });
            }
        }
        const QVariantMap entry = DigestViewPage::noteEntry(*note, dir, participants);
        if (note == notes.first())
            m_shownLinks = entry.value(key("_noteLinks")).toList();
        list.append(entry);
        // The page has one read-only switch for all its notes, so a single note that may not be
        // edited locks the whole card.
        if (!NoteEditability::isEditable(note.get()))
            readOnly = true;
    }
    if (readOnly)
        m_webView->callSetter(key("setAllReadOnly"), { true });
    m_webView->callSetter(key("setButtonLst"), { QJsonArray() });
    m_noteListBase64 = DigestViewPage::base64Json(list);
    m_webView->call(key("appendNoteList"), { m_noteListBase64, DigestViewPage::borderColor() });
    refreshHtmlSubNote();
    longResetScroll();
    m_loading = false;
    if (!notes.isEmpty() && notes.first() && !notes.first()->mindlinks().isEmpty())
        loadMindMap(notes.first());
}

// The title wins and the highlight text stands in when the title is empty or only spaces. A null
// note clears the label.
void DigestView::renderLabel(const std::shared_ptr<CvBookNote> &note)
{
    QString text;
    if (note) {
        text = note->notetitle().trimmed();
        if (text.isEmpty())
            text = note->highlight_text().trimmed();
    }
    m_label->setText(text);
    // The label's height depends on its text, so the frame has to be worked out again.
    setNeedsLayout();
}

ui::ScrollView *DigestView::innerScrollView() const
{
    return m_webView ? m_webView->innerScrollView() : nullptr;
}

// Only the label is placed by hand; the web view follows the bounds through its autoresizing mask.
void DigestView::layoutSubviews()
{
    if (!m_label)
        return;
    const QRectF b = bounds().adjusted(m_style.padding, m_style.padding, -m_style.padding, -m_style.padding);
    const qreal height = qMin(b.height(), m_label->sizeThatFits(QSizeF(b.width(), 0)).height());
    // A view smaller than twice the padding would give negative sizes: with a padding of 8, a
    // width of 10 leaves -6, which becomes 0 here.
    m_label->setFrame(QRectF(b.x(), b.y(), qMax<qreal>(0, b.width()), qMax<qreal>(0, height)));
}

QRectF DigestView::titleRect() const
{
    return QRectF(m_style.padding, m_style.padding, qMax<qreal>(0, bounds().width() - 2 * m_style.padding),
        m_style.titleHeight);
}

// ---- Rectangles ------------------------------------------------------------------------------

std::optional<QRectF> DigestView::mirroredRect(const QString &noteId, const QString &part, int index)
{
    if (!m_webView)
        return std::nullopt;
    const QJsonValue rects = m_webView->mirrorValue(kRectsMirror);
    if (!rects.isObject())
        return std::nullopt;
    // A missing note or part, or an index past the end, yields an undefined value rather than an
    // error, and the isObject() check then answers nullopt. A negative index means the part is
    // itself the rectangle.
    QJsonValue value = rects.toObject().value(noteId).toObject().value(part);
    if (index >= 0)
        value = value.toArray().at(index);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    return QRectF(o.value(key("left")).toDouble(), o.value(key("top")).toDouble(),
        o.value(key("width")).toDouble(), o.value(key("height")).toDouble());
}

std::optional<QRectF> DigestView::titleOffset(const QString &noteId)
{
    return mirroredRect(noteId, key("title"));
}

std::optional<QRectF> DigestView::highlightOffset(const QString &noteId)
{
    return mirroredRect(noteId, key("highlight"));
}

std::optional<QRectF> DigestView::noteOffset(const QString &noteId, int displayIndex)
{
    // mirroredRect() takes a negative index as "no index", and getContextRect() passes -1 when
    // there is no first note, so it is stopped here.
    if (displayIndex < 0)
        return std::nullopt;
    return mirroredRect(noteId, key("items"), displayIndex);
}

// Page coordinates count from the top of the document: a rectangle at 500 in a page scrolled down
// by 300 lies at 200 in the view.
QRectF DigestView::toView(const QRectF &pageRect)
{
    const QPoint scroll = m_webView ? m_webView->scrollOffset() : QPoint();
    return pageRect.translated(-scroll.x(), -scroll.y());
}

// Parts of the first note are numbered from 1: the title, the highlight, then the items, so part 5
// is the item with display index 2. An unknown part, or one the page has not reported, gives an
// empty rectangle.
QRectF DigestView::itemRectOfIndex(int part)
{
    const auto note = firstNote();
    if (part <= 0 || !note)
        return {};
    std::optional<QRectF> r;
    if (part == 1)
        r = titleOffset(note->noteid());
    else if (part == 2)
        r = highlightOffset(note->noteid());
    else
        r = noteOffset(note->noteid(), part - 3);
    return r ? toView(*r) : QRectF();
}

void DigestView::setContentOffsetY(qreal y)
{
    if (ui::ScrollView *scroll = innerScrollView())
        scroll->setContentOffset(QPointF(scroll->contentOffset().x(), y));
}

void DigestView::scrollBy(qreal dy)
{
    if (ui::ScrollView *scroll = innerScrollView())
        setContentOffsetY(scroll->contentOffset().y() + dy);
}

// Brings the item's bottom edge to reserve above the bottom of the view. An item at 900 with
// height 100, a reserve of 50 and a view 600 high gives an offset of 450. Near the top the result
// would be negative and is held at 0. The offset is in page coordinates, so toView() is not
// applied.
void DigestView::scrollTo(const QString &noteId, int index, qreal reserve)
{
    const auto r = noteOffset(noteId, index);
    if (!r)
        return;
    setContentOffsetY(qMax<qreal>(0, r->y() + r->height() + reserve - bounds().height()));
}

// A strip 20 high around the vertical middle: a rectangle at 100 with height 60 gives 120 to 140.
// One lower than 20 gets a band that reaches beyond it.
QRectF DigestView::bandRect(const QRectF &r)
{
    return QRectF(r.x(), r.y() + r.height() / 2 - 10, r.width(), 20);
}

QRectF DigestView::getContextRect(const QString &noteId, int innerIndex, qreal reserve)
{
    const auto note = firstNote();
    const int display = note ? note->displayIndexFromInnerIndex(innerIndex) : -1;
    const auto page = noteOffset(noteId, display);
    // With no rectangle from the page, the caller still gets a small one starting at the middle of
    // the view.
    if (!page)
        return QRectF(bounds().width() / 2, bounds().height() / 2, 10, 10);
    QRectF r = toView(*page);
    const QRectF inWindow = convertRectTo(bounds(), nullptr);
    const qreal bottom = inWindow.y() + inWindow.height();
    const qreal room = bounds().height() - (r.y() + r.height());
    // reserve is set against the view's bottom edge in the window. With reserve 800 and that edge
    // at 700, 100 is wanted below the item; if only 30 is free, the page scrolls by the missing
    // 70.
    if (reserve - bottom > room) {
        const qreal d = (reserve - bottom) - room;
        scrollBy(d);
        // r was worked out from the scroll position before the move, so it is shifted by the same
        // distance.
        r.translate(0, -d);
    }
    return r;
}

// ---- Bookkeeping -----------------------------------------------------------------------------

void DigestView::setSyncDirty(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    note->setNote_date(fnd::Clock::now());
    CvModelTool::sharedInstance()->setTopicDirty(note->topicid());
}

// The note is stamped and its notebook marked first, so those who hear of the change already find
// the new date. Both messages carry this view's address as their origin.
void DigestView::refreshNoteView(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    setSyncDirty(note);
    post(notif::kReloadDigestNotes,
        { { key("note"), QVariant::fromValue(note) }, { key("command"), key("modify") } });
    EditCommit::tellPanes(
        StoreChange { StoreChange::Note, note->topicid() }, static_cast<const void *>(this));
}

// Looks at the note and the notes its mindlinks name, one level deep. The ids are separated by "|"
// and empty parts are skipped. If the note's own date is invalid, a linked note's date takes its
// place.
QDateTime DigestView::getNewestDateOfNote(const CvBookNote &note)
{
    QDateTime newest = note.note_date();
    const QStringList ids = note.mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const auto &child : CvModelTool::sharedInstance()->getNotesFromIds(ids))
        if (child && (!newest.isValid() || child->note_date() > newest))
            newest = child->note_date();
    return newest;
}

void DigestView::resetScroll()
{
    // The content is made exactly as wide as the view, which leaves nothing to scroll sideways;
    // its height is kept.
    if (ui::ScrollView *scroll = innerScrollView())
        scroll->setContentSize(QSizeF(frame().width(), scroll->contentSize().height()));
    // Posted for a label card as well. The view travels as a plain number, which does not keep it
    // alive.
    post(kDigestViewResize, { { key("view"), QVariant::fromValue(quintptr(this)) } });
}

// Repeats resetScroll() nine times, from 100 to 900 ms after the call. Each round has its own
// name, so calling this again replaces the pending rounds instead of adding nine more. The
// destructor's cancelAll() is what makes capturing this possible.
void DigestView::longResetScroll()
{
    for (int i = 1; i <= 9; ++i) {
        const QByteArray action = "resetScroll" + QByteArray::number(i);
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), action, {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), action, {}, i * 100, [this] { resetScroll(); });
    }
}

// ---- Edge taps -------------------------------------------------------------------------------

bool DigestView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch)
{
    if (recognizer != m_edgeTap.get())
        return true;
    // With a page the page's own taps turn pages (its bodyTap), in normal mode only.
    if (m_webView)
        return false;
    const qreal x = touch->locationInView(this).x();
    // Without a neighbour there is no page to turn to, so the touch is left to others.
    return m_neighbor && (x < kPagingEdge || x > bounds().width() - kPagingEdge);
}

void DigestView::handleEdgeTap(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Ended || !m_neighbor)
        return;
    // The touch filter lets in only the two edges, so whatever is not at the left counts as the
    // right.
    if (recognizer.locationInView(this).x() < kPagingEdge)
        m_neighbor->prevPage();
    else
        m_neighbor->nextPage();
}

bool DigestView::webViewMenuWillShow(ui::WebView *, const QRectF &)
{
    return true;
}
