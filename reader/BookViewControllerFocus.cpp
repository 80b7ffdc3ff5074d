// The reader's focus note and the drawing editor over the pages (see the focus block of
// BookViewController.h): focus changes, the hiding of bare highlights that lose the focus, the
// note under the selection, and opening and closing the drawing editor with what closing stores.
//
// Deferred work runs on fnd::DelayedCalls with the reader as target and the method's name as
// action; the reader cancels all of them when it closes its book or dies.
#include "reader/BookViewController.h"
#include "reader/NoteCommands.h"
#include "reader/ReaderDocument.h"

#include "reader/ReaderMenus.h"

#include "base/media/MediaImages.h"
#include "base/views/CoachingCounters.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightObject.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/FocusNote.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray kHideNote = QByteArrayLiteral("hideNote");
const QByteArray kDelayRefreshDBForHide = QByteArrayLiteral("delayRefreshDBForHide");
const QByteArray kDelayActiveBookViewController = QByteArrayLiteral("delayActiveBookViewController");
const QByteArray kRefreshActionList = QByteArrayLiteral("refreshActionList");
const QByteArray kReopenHighlightView = QByteArrayLiteral("reopenHighlightView");
const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
const QByteArray kEndReplay = QByteArrayLiteral("endDrawActionReplay");
constexpr int kHideNoteMs = 100;
constexpr int kRefreshDBForHideMs = 100;
constexpr int kActivateMs = 200;
constexpr int kActionRefreshMs = 100;
constexpr qint64 kActionRefreshMaxWaitMs = 500;
constexpr int kReopenMs = 200;
constexpr int kRefreshHighlightsMs = 100;
constexpr int kReplayMs = 100;
// Replaying recorded actions up to this many seconds replays all of them.
constexpr double kReplayAllSeconds = 10000;
// A first drawing's note reaches this fraction of the page width beyond the strokes on each side.
constexpr double kNewDrawingMargin = 1.0 / 40;

const QString kSelLst = QStringLiteral("selLst");
const QString kPdfRect = QStringLiteral("pdf_rect");
const QString kPdfPage = QStringLiteral("pdf_page");
const QString kUiImage = QStringLiteral("uiImage");
const QString kPaint = QStringLiteral("paint");
const QString kSize = QStringLiteral("size");

// Equal at single precision, as positions were always compared.
bool samePoint(const std::optional<QPointF> &stored, const QPointF &point)
{
    return stored && float(stored->x()) == float(point.x()) && float(stored->y()) == float(point.y());
}

// The notebook option `key` of its options JSON (kept in `forumowner`); false when unreadable.
bool topicOptionOn(const QString &topicId, const QString &key)
{
    const QVariantMap info
        = CvModelTool::sharedInstance()->getTopicInfoFromId(topicId, { QStringLiteral("forumowner") });
    const QJsonDocument json
        = QJsonDocument::fromJson(info.value(QStringLiteral("forumowner")).toString().toUtf8());
    return json.isObject() && json.object().value(key).toBool();
}

} // namespace

// ---- Focus -----------------------------------------------------------------------------------

const std::shared_ptr<CvBookNote> &BookViewController::focusNote() const
{
    return m_focus->note();
}

void BookViewController::setPdfFocusNote(std::shared_ptr<CvBookNote> note)
{
    const std::shared_ptr<CvBookNote> old = focusNote();
    const void *self = static_cast<const void *>(this);
    if (note && note != old) {
        removeNullNote();
        const std::shared_ptr<CvBookNote> editing
            = m_hosts.noteLine ? m_hosts.noteLine->noteLineEditingNote() : nullptr;
        const std::shared_ptr<ReaderPane> pane = readerPane();
        if (pane && editing && editing->noteid() != note->noteid())
            pane->endNoteLineEditing();
    }
    if (old && old != note && !old->hidden()) {
        fnd::DelayedCalls::perform(
            self, kHideNote, old->noteid(), kHideNoteMs, [this, old] { hideNote(old); });
    }
    if (note && !isActiveReader()) {
        fnd::DelayedCalls::perform(self, kDelayActiveBookViewController, {}, kActivateMs,
            [this] { delayActiveBookViewController(); });
    }
    const bool cleared = !note;
    m_focus->setNote(std::move(note));
    if (cleared)
        closeNoteEditContextMenu();
}

void BookViewController::setPdfFocusNoteAndOpenContextMenu(std::shared_ptr<CvBookNote> note)
{
    setPdfFocusNote(note);
    openNoteEditContextMenu(std::move(note));
}

void BookViewController::refreshVisibleUserLayers()
{
    for (const auto &container : m_layout->visiblePages())
        if (PDFPageView *page = container->imageView())
            page->refreshUserLayer();
}

// The reader goes out weakly: a notification kept by an observer never keeps a reader alive.
void BookViewController::delayActiveBookViewController()
{
    const std::weak_ptr<BookViewController> controller
        = std::static_pointer_cast<BookViewController>(shared_from_this());
    fnd::NotificationCenter::defaultCenter().post(notif::kActiveBookViewController,
        static_cast<const void *>(this),
        { { QStringLiteral("controller"), QVariant::fromValue(controller) } });
}

void BookViewController::hideNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note || note->isDeleted() || note->noteid().isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool->isHideHighlightsOfTopic(m_currTopicId))
        return;
    if (!isBareHighlight(*note))
        return;
    const std::shared_ptr<BookViewController> active = ActiveReader::reader();
    EditCommit edit(QStringLiteral("hideMultiNotes"),
        { { QStringLiteral("topicid"), active ? active->currTopicId() : m_currTopicId } });
    note->setHidden(true);
    note->setNote_date(fnd::Clock::now());
    edit.markTopicDirty(m_currTopicId);
    edit.commit();
    const void *self = static_cast<const void *>(this);
    fnd::DelayedCalls::cancel(self, kDelayRefreshDBForHide, {});
    fnd::DelayedCalls::perform(
        self, kDelayRefreshDBForHide, {}, kRefreshDBForHideMs, [this] { delayRefreshDBForHide(); });
}

bool BookViewController::isBareHighlight(const CvBookNote &note)
{
    return note.notetitle().isEmpty() && note.notes().isEmpty() && note.mindlinks().isEmpty();
}

void BookViewController::delayRefreshDBForHide()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), m_currTopicId } });
}

// Only a text selection can lie on a note. A piece on bare page next to pieces on a note makes
// the answer none: the commands that ask change the note they get, and a selection reaching
// beyond a note is not that note.
std::shared_ptr<CvBookNote> BookViewController::noteFromSelection() const
{
    if (!pdfHandle() || !m_selection.pieces() || !m_selection.textMode())
        return nullptr;
    std::shared_ptr<CvBookNote> found;
    bool bare = false;
    for (const SelectionPiece &piece : *m_selection.pieces()) {
        PDFPageView *page = getPageViewByNo(piece.pageNo);
        if (!page)
            continue;
        std::shared_ptr<CvBookNote> hit = page->hitNoteWithRect(piece.rect, false);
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

std::shared_ptr<ui::View> BookViewController::getContextMenuOfPage(int pageNo) const
{
    return m_menus->getContextMenuOfPage(pageNo);
}

std::shared_ptr<ui::View> BookViewController::getContextMenuOfSender(ui::View *view) const
{
    return m_menus->getContextMenuOfSender(view);
}

QString BookViewController::GetUUID()
{
    return fnd::Uuid::createString();
}

// ---- The drawing editor ---------------------------------------------------------------------

void BookViewController::editHighlight(std::shared_ptr<CvBookNote> note)
{
    if (!pdfHandle())
        return;
    ReaderAudio *audio = m_hosts.audio;
    const bool recording = audio && audio->recordingSketch();
    if (recording)
        note.reset(); // strokes recorded with audio always make a new drawing
    closeHighlightEdit();

    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_lastPenMode = defaults.stringForKey(QStringLiteral("corvane_lastpenmode"));
    if (m_lastPenMode.isEmpty())
        m_lastPenMode = QStringLiteral("pen");

    auto editor = std::make_shared<HighlightViewController>();
    m_highlightViewController = editor;
    if (recording) {
        editor->beginDelayLoading();
        const std::weak_ptr<HighlightViewController> weakEditor = editor;
        const QVariantList actions = audio->recordedDrawActionList();
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), kEndReplay, {}, kReplayMs, [this, weakEditor, actions] {
                const std::shared_ptr<HighlightViewController> shown = weakEditor.lock();
                if (!shown || shown != m_highlightViewController)
                    return;
                shown->playDrawActionList(actions, kReplayAllSeconds);
                shown->stopPlayDrawActionList();
                shown->endDelayLoading();
            });
    }

    // The editor covers the reader, in the coordinates of the window's root view when there is one.
    ui::View *reader = readerView();
    ui::Window *window = reader ? reader->window() : nullptr;
    ui::View *root
        = window ? (window->rootViewController() ? window->rootViewController()->view() : window) : reader;
    const QRectF frame = reader && root ? reader->convertRectTo(reader->bounds(), root) : QRectF();
    editor->view()->setFrame(frame);
    editor->view()->setUserInteractionEnabled(false);
    editor->setNote(note);
    editor->setHighlightObjectList(highlightObjectsForEditor(*editor, root, note.get()));
    if (root)
        root->addSubview(editor->view());

    if (defaults.boolForKey(QStringLiteral("corvane_lasterasermode")))
        editor->eraserMode();
    else if (m_lastPenMode == QLatin1String("straight"))
        editor->straightMode();
    else if (m_lastPenMode == QLatin1String("brush"))
        editor->brushMode();
    else
        editor->penMode();
    if (!recording)
        editor->delayLoadImageFromNote();
}

QList<HighlightObject> BookViewController::highlightObjectsForEditor(
    const HighlightViewController &editor, ui::View *root, CvBookNote *note)
{
    QList<HighlightObject> objects;
    const QRectF frame = editor.view()->frame();
    for (const auto &container : m_layout->visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
        HighlightObject object;
        object.pdfPageNo = int(page->pageNo());
        const QRectF inPage = root ? page->convertRectFrom(frame, root) : frame;
        const QPointF p1 = page->viewToCvt(inPage.topLeft());
        const QPointF p2 = page->viewToCvt(inPage.bottomRight());
        object.pdfPaintRect = QRectF(p1.x(), p2.y(), p2.x() - p1.x(), p1.y() - p2.y());
        QRectF clip = (root ? container->convertRectTo(container->bounds(), root) : container->frame())
                          .translated(-frame.topLeft());
        if (pageLayout() == 0)
            clip.setWidth(frame.width() - clip.x());
        object.pageClipRect = clip;

        if (note) {
            const QVariantMap pic = note->highlight_pic();
            const SelectionPieces pieces
                = SelectionPiece::fromList(pic.contains(kSelLst) ? pic.value(kSelLst).toList()
                                                                 : note->userData().value(kSelLst).toList());
            bool onPage = false;
            for (const SelectionPiece &piece : pieces)
                onPage = onPage || piece.pageNo == object.pdfPageNo;
            if (onPage) {
                QVariantMap combined;
                QVariantList hidden;
                for (const QVariant &value : note->highlights()) {
                    const QVariantMap item = value.toMap();
                    if (item.value(kPdfPage).toInt() != object.pdfPageNo)
                        continue;
                    const QSizeF size = item.value(kSize).toSizeF();
                    const QVariantMap paint { { kUiImage,
                                                  LoadMediaImageEx(item.value(kPaint).toString(), false,
                                                      size.width(), size.height()) },
                        { kPdfRect, item.value(kPdfRect) }, { kPdfPage, item.value(kPdfPage) } };
                    combined
                        = combined.isEmpty() ? paint : HighlightViewController::combineImage(combined, paint);
                    hidden.append(value);
                }
                page->setHighlightsHide(hidden);
                page->refreshPaintViews();
                object.paintNote = combined;
            }
        }
        objects.append(object);
    }
    return objects;
}

void BookViewController::closeHighlightEdit()
{
    closeHighlightEdit(QVariant());
}

void BookViewController::closeHighlightEdit(const QVariant &)
{
    if (!pdfHandle())
        return;
    const void *self = static_cast<const void *>(this);
    ReaderAudio *audio = m_hosts.audio;
    // While recorded actions are replayed, closes in quick succession refresh the replay list once,
    // yet never more than 0.5 s after the first of them asked.
    if (audio && audio->hasActionsPlayController()) {
        fnd::DelayedCalls::cancel(self, kRefreshActionList, {});
        const QDateTime now = fnd::Clock::now();
        if (m_lastRequestActionRefreshDate.isValid()
            && m_lastRequestActionRefreshDate.msecsTo(now) > kActionRefreshMaxWaitMs) {
            refreshActionList();
        } else {
            if (!m_lastRequestActionRefreshDate.isValid())
                m_lastRequestActionRefreshDate = now;
            fnd::DelayedCalls::perform(
                self, kRefreshActionList, {}, kActionRefreshMs, [this] { refreshActionList(); });
        }
    }

    const std::shared_ptr<HighlightViewController> editor = m_highlightViewController;
    std::shared_ptr<CvBookNote> note = editor ? editor->note() : nullptr;
    const QString postfix = note ? note->startposPostFix() : QString();
    bool changed = false;
    const QList<HighlightObject> objects
        = editor ? editor->fetchPaintNotes(&changed) : QList<HighlightObject>();
    if (editor && audio && audio->recordingSketch()) {
        audio->appendDrawActionList(editor->drawActionList());
        changed = false;
        fnd::DelayedCalls::cancel(self, kReopenHighlightView, {});
        fnd::DelayedCalls::perform(
            self, kReopenHighlightView, {}, kReopenMs, [this] { reopenHighlightView(); });
    }

    SelectionPieces pieces
        = note ? SelectionPiece::fromList(note->userData().value(kSelLst).toList()) : SelectionPieces();
    std::optional<EditCommit> edit;
    for (const HighlightObject &object : objects) {
        PDFPageView *page = getPageViewByNo(object.pdfPageNo);
        const bool hadHidden = page && !page->highlightsHide().isEmpty();
        if (changed && (!object.paintNote.isEmpty() || hadHidden)) {
            if (!storePagePaint(object, page, note, pieces, edit))
                changed = false; // the new drawing's note could not be made: nothing more to store
        }
        if (page) {
            page->setHighlightsHide({});
            page->refreshPaintViews();
        }
    }

    if (edit) {
        if (changed && note)
            updateRangeAndPicture(note, pieces, postfix);
        edit->commit();
        if (changed && note) {
            fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, self,
                { { QStringLiteral("note"), QVariant::fromValue(note) },
                    { QStringLiteral("command"), QStringLiteral("modify") } });
            fnd::DelayedCalls::perform(
                self, kRefreshHighlights, {}, kRefreshHighlightsMs, [this] { RefreshHighlights({}); });
        }
    }

    if (editor) {
        editor->view()->removeFromSuperview();
        m_highlightViewController.reset();
    }
    for (const auto &menu : m_menus->contextMenuLst())
        if (auto *shown = dynamic_cast<CvContextMenu *>(menu.get()))
            shown->closeOption();
}

bool BookViewController::storePagePaint(const HighlightObject &object, PDFPageView *page,
    std::shared_ptr<CvBookNote> &note, SelectionPieces &pieces, std::optional<EditCommit> &edit)
{
    const QVariantMap &paint = object.paintNote;
    const bool hasPaint = !paint.isEmpty();
    QRectF rect;
    if (hasPaint) {
        rect = paint.value(kPdfRect).toRectF();
        if (!note && page) {
            const double grow = page->mediaRect().width() * kNewDrawingMargin;
            rect.adjust(-grow, -grow, grow, grow);
        }
        pieces.append({ paint.value(kPdfPage).toInt(), rect, {}, {} });
    }
    if (!edit) {
        if (note) {
            edit.emplace(QStringLiteral("changeHighlightRange"),
                QVariantMap { { QStringLiteral("noteid"), note->noteid() },
                    { QStringLiteral("topicid"), note->topicid() }, { QStringLiteral("oldTexMode"), false },
                    { QStringLiteral("newTexMode"), false } });
        } else {
            edit.emplace(QStringLiteral("newPencilHighlight"),
                QVariantMap { { QStringLiteral("topicid"), m_currTopicId } });
            note = hasPaint ? highlightWithRect(rect, paint.value(kPdfPage).toInt()) : nullptr;
            if (!note) {
                edit.reset(); // closes the group; nothing was made
                return false;
            }
            if (topicOptionOn(m_currTopicId, QStringLiteral("HideScribble")))
                note->setHidden(true);
            note->setHighlight_style(QStringLiteral("tarnel-annotation1c"));
            if (m_highlightViewController)
                m_highlightViewController->setNote(note);
        }
    }
    CoachingCounters::raise(CoachingTask::HighlightSketch);

    QVariantList drawings;
    const QVariantList hidden = page ? page->highlightsHide() : QVariantList();
    for (const QVariant &item : note->highlights())
        if (!hidden.contains(item))
            drawings.append(item);
    if (hasPaint) {
        const QImage image = paint.value(kUiImage).value<QImage>();
        QVariantMap stored = paint;
        stored.remove(kUiImage);
        stored.insert(kSize, QSizeF(image.size()) / image.devicePixelRatio());
        stored.insert(kPaint, NoteSelectionList::storeMediaImage(image));
        drawings.append(stored);
    }
    note->setHighlights(drawings);
    note->setNote_date(fnd::Clock::now());
    edit->markTopicDirty(m_currTopicId);
    return true;
}

// The old picture's media is not removed here: the store's clean-up (clearUnusedMedias) drops it
// once no note names it, while undoing this step can still show it.
void BookViewController::updateRangeAndPicture(
    const std::shared_ptr<CvBookNote> &note, const SelectionPieces &pieces, const QString &postfix)
{
    PdfObjCAPI api(pdfHandle());
    const _PDF_Selection range = api.rectFromSelection(pieces);
    bool rangeChanged = false;
    if (moveNoteToRange(*note, range, postfix)) {
        QVariantMap data = note->userData();
        if (!postfix.isEmpty()) {
            // A lasso note keeps its path blocks; its pieces are worked out again when drawn.
            data.remove(kSelLst);
            note->setUserData(data);
            refreshVisibleUserLayers();
            rangeChanged = true;
        } else {
            const SelectionPieces selected = api.selectTextRect(range, false, true);
            if (!selected.isEmpty()) {
                data.insert(kSelLst, SelectionPiece::toList(selected));
                note->setUserData(data);
                rangeChanged = true;
            }
        }
    }

    const QVariantMap oldPicture = note->highlight_pic();
    SelectionPieces source = SelectionPiece::fromList(rangeChanged || !oldPicture.contains(kSelLst)
            ? note->userData().value(kSelLst).toList()
            : oldPicture.value(kSelLst).toList());
    // Defensive: pieces no page view has worked out yet fall back to what was drawn.
    if (source.isEmpty())
        source = pieces;
    SelectionPieces drawn;
    const NoteSelectionList::Picture picture = PDFPageView::copyPDFImage(
        source, api, note->highlights(), drawn, pdfHandle(), m_document->document().get());
    NoteSelectionList::storePicture(*note, picture, drawn);
    refreshGroupLeaderLinks(*note);
}

bool BookViewController::moveNoteToRange(
    CvBookNote &note, const _PDF_Selection &range, const QString &postfix)
{
    const bool same = note.startpage().toInt() == range.startPage && note.endpage().toInt() == range.endPage
        && samePoint(NotePosition::point(note.startpos()), range.startCVTPoint)
        && samePoint(NotePosition::point(note.endpos()), range.endCVTPoint);
    if (same || range.startPage <= 0)
        return false;
    note.setStartpage(range.startPage);
    note.setEndpage(range.endPage);
    note.setStartpos(NotePosition::format(range.startCVTPoint) + postfix);
    note.setEndpos(NotePosition::format(range.endCVTPoint));
    return true;
}

void BookViewController::refreshGroupLeaderLinks(const CvBookNote &note)
{
    const QString leaderId = note.groupnoteid();
    if (!leaderId.isEmpty() && leaderId != note.noteid())
        if (const auto leader = CvModelTool::sharedInstance()->getNoteFromId(leaderId))
            leader->refreshNotelinks();
}

void BookViewController::reopenHighlightView()
{
    m_noteCommands->penHighlight(std::nullopt);
}

void BookViewController::refreshActionList()
{
    if (m_hosts.audio)
        m_hosts.audio->refreshAudioActionList();
    m_lastRequestActionRefreshDate = QDateTime();
}
