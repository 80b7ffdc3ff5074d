/*
 * Opens a drawing layer over the visible pages and writes the result back into a note when it
 * closes. editHighlight() closes the previous editor, then gives the new one a HighlightObject per
 * visible page, with the note's existing drawings merged into one image. Those drawings are hidden
 * on the page meanwhile, and each page's highlightsHide() list later tells closeHighlightEdit()
 * which stored drawings the new image replaces. Closing stores page by page through
 * storePagePaint(), then updates range and picture, all inside one EditCommit. The hide lists must
 * therefore survive until their page is stored.
 */
#include "reader/DrawingEditor.h"

#include "base/media/MediaImages.h"
#include "base/views/CoachingCounters.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightObject.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PagePaints.h"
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
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderHosts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Names of delayed calls under m_readerTag. Scheduling and cancelling must use the same name, or a
// pending call would not be found.
const QByteArray kRefreshActionList = QByteArrayLiteral("refreshActionList");
const QByteArray kReopenHighlightView = QByteArrayLiteral("reopenHighlightView");
const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
const QByteArray kEndReplay = QByteArrayLiteral("endDrawActionReplay");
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
const QString kLastPenMode = QStringLiteral("corvane_lastpenmode");

// Equal at single precision, as positions were always compared.
bool samePoint(const std::optional<QPointF> &stored, const QPointF &point)
{
    // A missing stored position never matches. Single precision hides small rounding differences:
    // 0.1 + 0.2 and 0.3 differ as doubles but are equal here.
    return stored && float(stored->x()) == float(point.x()) && float(stored->y()) == float(point.y());
}

// The notebook option `key` of its options JSON (kept in `forumowner`); false when unreadable.
bool topicOptionOn(const QString &topicId, const QString &key)
{
    const QVariantMap info
        = CvModelTool::sharedInstance()->getTopicInfoFromId(topicId, { QStringLiteral("forumowner") });
    const QJsonDocument json
        = QJsonDocument::fromJson(info.value(QStringLiteral("forumowner")).toString().toUtf8());
    // Only a JSON true counts; a missing key, the number 1 or the string "true" gives false.
    return json.isObject() && json.object().value(key).toBool();
}

} // namespace

DrawingEditor::DrawingEditor(std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag)
    : m_reader(std::move(reader))
    , m_hosts(hosts)
    , m_readerTag(readerTag)
{
}

DrawingEditor::~DrawingEditor() = default;

void DrawingEditor::loadLastPenMode()
{
    m_lastPenMode = fnd::UserDefaults::standardUserDefaults().stringForKey(kLastPenMode);
    if (m_lastPenMode.isNull())
        m_lastPenMode = QStringLiteral("pen");
}

void DrawingEditor::editHighlight(std::shared_ptr<CvBookNote> note)
{
    if (!m_reader->pdfHandle())
        return;
    ReaderAudio *audio = m_hosts.audio;
    const bool recording = audio && audio->recordingSketch();
    if (recording)
        note.reset(); // strokes recorded with audio always make a new drawing
    // Has to run before the new editor is set up: it stores the old strokes, clears the pages'
    // hide lists that are filled again below, and, while recording, adds the old editor's strokes
    // to the list that is read next.
    closeHighlightEdit();

    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_lastPenMode = defaults.stringForKey(kLastPenMode);
    if (m_lastPenMode.isEmpty())
        m_lastPenMode = QStringLiteral("pen");

    auto editor = std::make_shared<HighlightViewController>();
    m_editor = editor;
    if (recording) {
        editor->beginDelayLoading();
        const std::weak_ptr<HighlightViewController> weakEditor = editor;
        const QVariantList actions = audio->recordedDrawActionList();
        // The actions are captured by value, and the editor only weakly. If another editor has
        // been opened or this one closed within the delay, the replay is dropped.
        fnd::DelayedCalls::perform(m_readerTag, kEndReplay, {}, kReplayMs, [this, weakEditor, actions] {
            const std::shared_ptr<HighlightViewController> shown = weakEditor.lock();
            if (!shown || shown != m_editor)
                return;
            shown->playDrawActionList(actions, kReplayAllSeconds);
            shown->stopPlayDrawActionList();
            shown->endDelayLoading();
        });
    }

    // The editor covers the reader, in the coordinates of the window's root view when there is one.
    ui::View *reader = m_reader->view();
    ui::Window *window = reader ? reader->window() : nullptr;
    // Falls back from the root controller's view to the window, and to the reader's own view when
    // it is in no window. With no reader view the frame is empty and the editor is not added
    // anywhere.
    ui::View *root
        = window ? (window->rootViewController() ? window->rootViewController()->view() : window) : reader;
    const QRectF frame = reader && root ? reader->convertRectTo(reader->bounds(), root) : QRectF();
    editor->view()->setFrame(frame);
    // The layer takes no touches itself; strokes come in through the controller's ccTouches
    // methods, as DrawPanGesture calls them.
    editor->view()->setUserInteractionEnabled(false);
    editor->setBookViewController(m_reader->drawingHost());
    editor->setNote(note);
    // Needs the frame set above, since the page rectangles are worked out from it. Conversions go
    // through root, so the editor's view need not be in the hierarchy yet.
    editor->setHighlightObjectList(highlightObjectsForEditor(*editor, root, note.get()));
    if (root)
        root->addSubview(editor->view());

    // The eraser setting wins over the pen mode, and an unknown pen mode falls back to the plain
    // pen.
    if (defaults.boolForKey(QStringLiteral("corvane_lasterasermode")))
        editor->eraserMode();
    else if (m_lastPenMode == QLatin1String("straight"))
        editor->straightMode();
    else if (m_lastPenMode == QLatin1String("brush"))
        editor->brushMode();
    else
        editor->penMode();
    // While recording, the delayed replay above ends the loading instead.
    if (!recording)
        editor->delayLoadImageFromNote();
}

QList<HighlightObject> DrawingEditor::highlightObjectsForEditor(
    const HighlightViewController &editor, ui::View *root, CvBookNote *note)
{
    QList<HighlightObject> objects;
    const QRectF layerFrame = editor.view()->frame();
    const PaintFrame frame = editor.paintFrame();
    for (const auto &container : m_reader->visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
        HighlightObject object;
        object.pdfPageNo = int(page->pageNo());
        const QRectF inPage = root ? page->convertRectFrom(layerFrame, root) : layerFrame;
        const QPointF p1 = page->viewToCvt(inPage.topLeft());
        const QPointF p2 = page->viewToCvt(inPage.bottomRight());
        // PDF y grows upwards, so the view's top left has the larger y and the bottom right
        // supplies the rectangle's origin. Corners (0, 800) and (600, 0) give x 0, y 0, width 600,
        // height 800.
        object.pdfPaintRect = QRectF(p1.x(), p2.y(), p2.x() - p1.x(), p1.y() - p2.y());
        // The clip is relative to the drawing layer: a page at (120, 300) in root under a layer at
        // (20, 100) gets its clip at (100, 200).
        QRectF clip = (root ? container->convertRectTo(container->bounds(), root) : container->frame())
                          .translated(-layerFrame.topLeft());
        // In the vertical layout the clip runs to the layer's right edge: with a layer 800 wide
        // and x at 100, the width becomes 700.
        if (m_reader->isVertical())
            clip.setWidth(layerFrame.width() - clip.x());
        object.pageClipRect = clip;

        if (note) {
            const QVariantMap pic = note->highlight_pic();
            // The pieces saved with the note's picture come first; the note's own selection is
            // used when the picture has none.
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
                    // The first drawing is taken as it is, and each later one is combined with the
                    // result so far, so the editor gets a single image per page.
                    combined = combined.isEmpty() ? paint : PagePaints::combineImage(combined, paint, frame);
                    // The untouched stored value is kept, not the map with the loaded image,
                    // because storePagePaint() looks for it by equality in the note's highlights.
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

void DrawingEditor::closeHighlightEdit()
{
    if (!m_reader->pdfHandle())
        return;
    ReaderAudio *audio = m_hosts.audio;
    // While recorded actions are replayed, closes in quick succession refresh the replay list once,
    // yet never more than 0.5 s after the first of them asked.
    if (audio && audio->hasActionsPlayController()) {
        fnd::DelayedCalls::cancel(m_readerTag, kRefreshActionList, {});
        const QDateTime now = fnd::Clock::now();
        // With closes every 60 ms, the one at 0 sets the date and those up to 480 each restart the
        // 100 ms wait; the one at 540 is past the limit and refreshes at once, which clears the
        // date.
        if (m_lastRequestActionRefreshDate.isValid()
            && m_lastRequestActionRefreshDate.msecsTo(now) > kActionRefreshMaxWaitMs) {
            refreshActionList();
        } else {
            if (!m_lastRequestActionRefreshDate.isValid())
                m_lastRequestActionRefreshDate = now;
            fnd::DelayedCalls::perform(
                m_readerTag, kRefreshActionList, {}, kActionRefreshMs, [this] { refreshActionList(); });
        }
    }

    // This copy keeps the controller alive to the end of the method, past the reset of m_editor.
    // m_editor itself stays set during storing because storePagePaint() hands it a newly made
    // note.
    const std::shared_ptr<HighlightViewController> editor = m_editor;
    std::shared_ptr<CvBookNote> note = editor ? editor->note() : nullptr;
    // Read before the range update rewrites startpos, which carries the postfix.
    const QString postfix = note ? note->startposPostFix() : QString();
    bool changed = false;
    const QList<HighlightObject> objects
        = editor ? editor->fetchPaintNotes(&changed) : QList<HighlightObject>();
    if (editor && audio && audio->recordingSketch()) {
        audio->appendDrawActionList(editor->drawActionList());
        // The recorder has the strokes now, so the loop below only shows the hidden drawings again
        // and stores nothing. A reopen is scheduled only if an editor was open, so closing with
        // none does not start another round.
        changed = false;
        fnd::DelayedCalls::cancel(m_readerTag, kReopenHighlightView, {});
        fnd::DelayedCalls::perform(
            m_readerTag, kReopenHighlightView, {}, kReopenMs, [this] { reopenHighlightView(); });
    }

    SelectionPieces pieces
        = note ? SelectionPiece::fromList(note->userData().value(kSelLst).toList()) : SelectionPieces();
    std::optional<EditCommit> edit;
    for (const HighlightObject &object : objects) {
        PDFPageView *page = m_reader->pageView(object.pdfPageNo);
        // Catches a page whose drawings were all erased: its paint is empty, yet the hidden ones
        // must still be taken out of the note.
        const bool hadHidden = page && !page->highlightsHide().isEmpty();
        if (changed && (!object.paintNote.isEmpty() || hadHidden)) {
            if (!storePagePaint(object, page, note, pieces, edit))
                changed = false; // the new drawing's note could not be made: nothing more to store
        }
        // Done after storing, which reads the hide list, and for each visible page even when
        // nothing changed, or its drawings would stay hidden.
        if (page) {
            page->setHighlightsHide({});
            page->refreshPaintViews();
        }
    }

    if (edit) {
        // Before the commit, so that the new range and picture belong to the same undo step as the
        // drawings.
        if (changed && note)
            updateRangeAndPicture(note, pieces, postfix);
        edit->commit();
        if (changed && note) {
            fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, m_readerTag,
                { { QStringLiteral("note"), QVariant::fromValue(note) },
                    { QStringLiteral("command"), QStringLiteral("modify") } });
            fnd::DelayedCalls::perform(m_readerTag, kRefreshHighlights, {}, kRefreshHighlightsMs,
                [this] { m_reader->refreshHighlights(); });
        }
    }

    if (editor) {
        editor->view()->removeFromSuperview();
        m_editor.reset();
    }
    for (const auto &menu : m_reader->noteMenus())
        if (auto *shown = dynamic_cast<CvContextMenu *>(menu.get()))
            shown->closeOption();
}

bool DrawingEditor::storePagePaint(const HighlightObject &object, PDFPageView *page,
    std::shared_ptr<CvBookNote> &note, SelectionPieces &pieces, std::optional<EditCommit> &edit)
{
    const QVariantMap &paint = object.paintNote;
    const bool hasPaint = !paint.isEmpty();
    const QString topicId = m_reader->topicId();
    QRectF rect;
    if (hasPaint) {
        rect = paint.value(kPdfRect).toRectF();
        if (!note && page) {
            // A page 600 units wide gives a margin of 15 on all four sides, top and bottom
            // included. Only the new note's rectangle and its piece grow; the paint keeps its own
            // pdf_rect.
            const double grow = page->mediaRect().width() * kNewDrawingMargin;
            rect.adjust(-grow, -grow, grow, grow);
        }
        pieces.append({ paint.value(kPdfPage).toInt(), rect, {}, {} });
    }
    // Only the first stored page gets in here; later pages add to the same step and, for a new
    // drawing, to the same note.
    if (!edit) {
        if (note) {
            edit.emplace(QStringLiteral("changeHighlightRange"),
                QVariantMap { { QStringLiteral("noteid"), note->noteid() },
                    { QStringLiteral("topicid"), note->topicid() }, { QStringLiteral("oldTexMode"), false },
                    { QStringLiteral("newTexMode"), false } });
        } else {
            // Opened before the note is made, so that creating it is part of the step.
            edit.emplace(
                QStringLiteral("newPencilHighlight"), QVariantMap { { QStringLiteral("topicid"), topicId } });
            note = hasPaint ? m_reader->makeDrawingNote(rect, paint.value(kPdfPage).toInt()) : nullptr;
            if (!note) {
                edit.reset(); // closes the group; nothing was made
                return false;
            }
            if (topicOptionOn(topicId, QStringLiteral("HideScribble")))
                note->setHidden(true);
            note->setHighlight_style(QStringLiteral("tarnel-annotation1c"));
            if (m_editor)
                m_editor->setNote(note);
        }
    }
    CoachingCounters::raise(CoachingTask::HighlightSketch);

    // Keeps the drawings the editor did not take over and adds the page's merged image. With A and
    // B on page 3 and C on page 4, storing page 3 leaves C and the new page 3 image; storing page
    // 4 then replaces C. With an empty paint the hidden ones just disappear.
    QVariantList drawings;
    const QVariantList hidden = page ? page->highlightsHide() : QVariantList();
    for (const QVariant &item : note->highlights())
        if (!hidden.contains(item))
            drawings.append(item);
    if (hasPaint) {
        const QImage image = paint.value(kUiImage).value<QImage>();
        QVariantMap stored = paint;
        stored.remove(kUiImage);
        // The size is in device-independent units: an 800 by 600 image at ratio 2 is stored as 400
        // by 300. It is the size asked for when the drawing is loaded into an editor again.
        stored.insert(kSize, QSizeF(image.size()) / image.devicePixelRatio());
        // The note keeps what storeMediaImage() returns in place of the image, which was removed
        // from the map above.
        stored.insert(kPaint, NoteSelectionList::storeMediaImage(image));
        drawings.append(stored);
    }
    note->setHighlights(drawings);
    note->setNote_date(fnd::Clock::now());
    edit->markTopicDirty(topicId);
    return true;
}

// The old picture's media is not removed here: the store's clean-up (clearUnusedMedias) drops it
// once no note names it, while undoing this step can still show it.
void DrawingEditor::updateRangeAndPicture(
    const std::shared_ptr<CvBookNote> &note, const SelectionPieces &pieces, const QString &postfix)
{
    PdfObjCAPI api(m_reader->pdfHandle());
    // The pieces hold the note's earlier selection plus one piece per stored paint, so the range
    // takes in both.
    const _PDF_Selection range = api.rectFromSelection(pieces);
    bool rangeChanged = false;
    if (moveNoteToRange(*note, range, postfix)) {
        QVariantMap data = note->userData();
        if (!postfix.isEmpty()) {
            // A lasso note keeps its path blocks; its pieces are worked out again when drawn.
            data.remove(kSelLst);
            note->setUserData(data);
            // Must come before selLst is read again below, as that read relies on the pieces the
            // redraw works out.
            m_reader->redrawPages();
            rangeChanged = true;
        } else {
            const SelectionPieces selected = api.selectTextRect(range, false, true);
            // If no text selection comes back, the old pieces stay and rangeChanged remains false,
            // so the picture's own pieces can still be used.
            if (!selected.isEmpty()) {
                data.insert(kSelLst, SelectionPiece::toList(selected));
                note->setUserData(data);
                rangeChanged = true;
            }
        }
    }

    const QVariantMap oldPicture = note->highlight_pic();
    // After a range change the picture's saved pieces are out of date, so the note's selection is
    // used; otherwise the picture's own pieces are preferred.
    SelectionPieces source = SelectionPiece::fromList(rangeChanged || !oldPicture.contains(kSelLst)
            ? note->userData().value(kSelLst).toList()
            : oldPicture.value(kSelLst).toList());
    // Defensive: pieces no page view has worked out yet fall back to what was drawn.
    if (source.isEmpty())
        source = pieces;
    SelectionPieces drawn;
    // Runs after the new drawings were set on the note, so they are passed in for the picture. The
    // pieces returned in drawn are saved with it and are what the next editor looks at first.
    const NoteSelectionList::Picture picture = PDFPageView::copyPDFImage(
        source, api, note->highlights(), drawn, m_reader->pdfHandle(), m_reader->pictureDocument());
    NoteSelectionList::storePicture(*note, picture, drawn);
    refreshGroupLeaderLinks(*note);
}

bool DrawingEditor::moveNoteToRange(CvBookNote &note, const _PDF_Selection &range, const QString &postfix)
{
    const bool same = note.startpage().toInt() == range.startPage && note.endpage().toInt() == range.endPage
        && samePoint(NotePosition::point(note.startpos()), range.startCVTPoint)
        && samePoint(NotePosition::point(note.endpos()), range.endCVTPoint);
    // Page numbers start at 1, so a start page of 0 or less means there is no range and the note
    // stays as it is.
    if (same || range.startPage <= 0)
        return false;
    note.setStartpage(range.startPage);
    note.setEndpage(range.endPage);
    // Only the start position carries the postfix. samePoint() compares just the parsed points, so
    // a different postfix alone does not count as a move.
    note.setStartpos(NotePosition::format(range.startCVTPoint) + postfix);
    note.setEndpos(NotePosition::format(range.endCVTPoint));
    return true;
}

void DrawingEditor::refreshGroupLeaderLinks(const CvBookNote &note)
{
    const QString leaderId = note.groupnoteid();
    // A note that leads its own group, or whose leader is not in the store, needs no refresh.
    if (!leaderId.isEmpty() && leaderId != note.noteid())
        if (const auto leader = CvModelTool::sharedInstance()->getNoteFromId(leaderId))
            leader->refreshNotelinks();
}

void DrawingEditor::reopenHighlightView()
{
    m_reader->reopen();
}

void DrawingEditor::refreshActionList()
{
    if (m_hosts.audio)
        m_hosts.audio->refreshAudioActionList();
    // Cleared even without an audio host, so the next burst of closes starts its own waiting time.
    m_lastRequestActionRefreshDate = QDateTime();
}
