// What a click, a right click, a double click and a rubber band do on the map: a node answers by
// region (expand switch, link mark, page badge, audio mark, body), an empty spot clears the
// selection or offers the links under it, a double click edits the clicked text, opens the note
// elsewhere or makes a new note; and the node menu with the steps that open a note elsewhere.
#include "mindmap/MindMapCanvas.h"

#include "base/AppServices.h"
#include "base/SenderKey.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNotifications.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/NoteTitleBackView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"

#include <algorithm>

namespace {

// The canvas's sender key, one of these names and an optional argument together identify a pending
// call. Scheduling and cancelling must use the same three, or a step that a second click should
// stop will still run.
const QByteArray kToggleBar = QByteArrayLiteral("delayToggleBar");
const QByteArray kCloseLinkFlash = QByteArrayLiteral("delayCloseLinkFlash");
const QByteArray kUnlockDoubleClick = QByteArrayLiteral("unlockDoubleClick");
const QByteArray kShowBookTips = QByteArrayLiteral("delayShowBookTips");
const QByteArray kOpenBookDigest = QByteArrayLiteral("delayOpenBookDigest");
const QByteArray kTitleHighlight = QByteArrayLiteral("titleHighlight:");
const QByteArray kShowNodeMenu = QByteArrayLiteral("showNodeMenu");

const QColor kLinkFlashBlue(0, 0, 255);
constexpr qreal kLinkFlashInset = 30;
constexpr qreal kLinkFlashRadius = 15;
constexpr qreal kLinkFlashBorder = 5;
// A node taller than the visible map less this anchors its menu at the click.
constexpr qreal kTallNodeMargin = 100;
constexpr qreal kMenuMargin = 5;
// The study workspace must be at least this wide for a double click to edit in place.
constexpr qreal kNarrowBoardWidth = 640;

// Restarts the wait rather than queueing a second call, because the pending one with the same
// action and argument is cancelled first. Calls with different arguments stay independent. The
// closures passed in hold a bare canvas pointer, so they must not outlive the canvas.
void reschedule(const MindMapCanvas *canvas, const QByteArray &action, int delayMs, std::function<void()> fn,
    const QVariant &argument = {})
{
    fnd::DelayedCalls::cancel(senderKey(canvas), action, argument);
    fnd::DelayedCalls::perform(senderKey(canvas), action, argument, delayMs, std::move(fn));
}

// Opening a note elsewhere: a request replaces only a pending one for the same note.
void openLater(MindMapCanvas *canvas, const QVariantMap &info)
{
    // The note id serves as the argument: with opens pending for A and B, another request for A
    // restarts A's wait with the new info and leaves B's alone.
    reschedule(
        canvas, kOpenBookDigest, MindMapCanvas::kOpenNoteDelayMs,
        [canvas, info] { canvas->delayOpenBookDigest(info); }, info.value(QStringLiteral("noteid")));
}

} // namespace

// ---- Clicks ------------------------------------------------------------------------------------------

void MindMapCanvas::handleTapGesture(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Ended)
        return;
    MindMapHost *host = m_host;
    const AppServices *services = AppServices::current();
    if (!m_shiftMode && services && services->shiftPressed()) {
        // Shift-click starts the notebook pane's multi-selection, in which the click goes on.
        if (host)
            host->edit();
        // Set before the hit test, so that tapPoint already treats this same click as one that
        // adds or removes a node.
        m_shiftMode = true;
    }
    if (m_editBackView) {
        // The click is used up by closing the title editor: there is no hit test, so selection,
        // focus note and menu stay as they were.
        endEditing();
        return;
    }
    // A click anywhere on the map gives it the keyboard focus, as one on the page gives it the
    // reader: the View menu's zoom then acts here.
    becomeFirstResponder();
    const bool handled = tapPoint(recognizer.locationInView(this), true);
    fnd::NotificationCenter::defaultCenter().post(notif::kResetFirstResponderNS, senderKey(this),
        { { QStringLiteral("window"), QVariant::fromValue(static_cast<void *>(window())) } });
    // The bar waits so that a second click can still cancel it in handleDTapGesture. tapPoint
    // returns false for an empty spot with no links and nothing that was selected, so a first
    // click there clears the selection and the next one toggles the bar.
    if (!handled)
        reschedule(this, kToggleBar, kToggleBarDelayMs, [this] { delayToggleBar(); });
}

bool MindMapCanvas::rightMouseDown(ui::Event &event)
{
    if (m_editBackView) {
        endEditing();
        return true;
    }
    // A right click takes the same path as a left one, but the result is dropped: on an empty spot
    // it does not toggle the bar, and the event counts as consumed either way.
    tapPoint(event.locationInView(this), true);
    return true;
}

bool MindMapCanvas::tapPoint(const QPointF &point, bool menu)
{
    // Cleared first, so that a click on an empty spot or on a switch leaves no focus note and
    // gotoHighlight and noteHighlight then do nothing.
    m_focusNote.reset();
    std::shared_ptr<MindMapNote> hit;
    // Runs from the end of the list, so where nodes overlap the later one wins. The loop stops at
    // the first frame hit, which means a switch belonging to an earlier node under that frame is
    // not reached.
    for (qsizetype i = m_notes.size() - 1; i >= 0 && !hit; --i) {
        const auto &node = m_notes[i];
        if (node->isHidden())
            continue;
        // The switch area is widened on all four sides and tested before the frame, so a click
        // slightly off the switch, even outside the node, still toggles. A node without children
        // skips this and can only be hit by its frame.
        const QRectF area
            = node->switchBound().adjusted(-kSwitchMargin, -kSwitchMargin, kSwitchMargin, kSwitchMargin);
        if (area.contains(point) && !node->childNotes().isEmpty()) {
            toggleNode(node);
            return true;
        }
        if (node->frame().contains(point))
            hit = node;
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    MindMapHost *host = m_host;

    if (!hit) {
        bool result = false;
        if (m_shiftMode) {
            if (!m_selViewLst.isEmpty()) {
                emptySelection();
                return true;
            }
        } else {
            // Read before the selection is cleared: the caller needs to know whether this click
            // had something to deselect.
            result = !m_selViewLst.isEmpty();
            setSelViewLst({});
        }
        if (host)
            host->dismissBookTips();
        ui::PopupMenu::dismissShownMenu(false);
        // A menu still waiting from an earlier click on a node would otherwise open after the user
        // has clicked away from it.
        fnd::DelayedCalls::cancel(senderKey(this), kShowNodeMenu, {});
        m_tappingLinks = tapLinks(point);
        if (m_tappingLinks.isEmpty())
            return result;
        showLinkMenu(point);
        return true;
    }

    // A node: a link mark inside it stands for the linked note.
    m_focusNote = hit;
    becomeFirstResponder();
    const std::shared_ptr<CvBookNote> own = hit->note();
    // From here on, own is the clicked node's note and target the one the click stands for. They
    // differ only if a link mark was hit and its note could be found; a link that can't be
    // resolved still flashes but acts as a click on the node itself.
    std::shared_ptr<CvBookNote> target = own;
    const std::optional<MindMapNote::LinkHit> link = hit->linkNoteFromPos(point);
    if (link) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        if (const auto linked = tool ? tool->getNoteFromId(link->noteid) : nullptr)
            target = linked;
        // The timer of an earlier flash must go before the new view is stored, or it would remove
        // the new flash too early.
        fnd::DelayedCalls::cancel(senderKey(this), kCloseLinkFlash, {});
        if (m_linkFlashView)
            m_linkFlashView->removeFromSuperview();
        // The outline is narrower than the link's band by the inset on both sides: a band 200 wide
        // gives a flash 140 wide.
        m_linkFlashView
            = std::make_shared<ui::View>(link->rect.adjusted(kLinkFlashInset, 0, -kLinkFlashInset, 0));
        // Without this the flash, which lies on top of the node, could take the next click.
        m_linkFlashView->setUserInteractionEnabled(false);
        m_linkFlashView->setBackgroundColor(Qt::transparent);
        m_linkFlashView->layer()->setCornerRadius(kLinkFlashRadius);
        m_linkFlashView->layer()->setBorderWidth(kLinkFlashBorder);
        m_linkFlashView->layer()->setBorderColor(kLinkFlashBlue);
        addSubview(m_linkFlashView);
        fnd::DelayedCalls::perform(
            senderKey(this), kCloseLinkFlash, {}, kLinkFlashMs, [this] { delayCloseLinkFlash(); });
    }
    if (!own || !target)
        return true;
    if (m_parentScrollView && m_parentScrollView->forumAttachMode()) {
        center.post(mindmap::kForumAttachNote, senderKey(this),
            { { QStringLiteral("note"), QVariant::fromValue(target) } });
    } else if (target == own || !target->groupnoteid().isEmpty() || m_shiftMode) {
        // Announces the note without opening it: for a plain click, for a link whose target has a
        // group note id, and for every click in shift mode. The topic is the clicked node's own,
        // even when the note id is that of the link's target.
        center.post(notif::kActiveDigestNote, senderKey(this),
            { { QStringLiteral("noteid"), target->noteid() },
                { QStringLiteral("topicid"), own->topicid() } });
    } else {
        // A link to another note opens that note; the second click of a double click must not
        // start editing meanwhile.
        m_lockDoubleClick = true;
        // A further link click within the wait restarts it, so the lock lasts for the full time
        // after the latest one.
        reschedule(this, kUnlockDoubleClick, kUnlockDoubleClickMs, [this] { unlockDoubleClick(); });
        center.post(notif::kCancelEditNote, senderKey(this));
        CvModelTool *tool = CvModelTool::sharedInstance();
        // The layout changes to side by side only when the target's book is found; otherwise the
        // note is opened in the current layout.
        if (tool && tool->getBookFromMd5(target->bookmd5())) {
            if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
                workspace->setDisplayMode(StudyDisplayMode::SideBySide);
        }
        const QVariantMap info { { QStringLiteral("noteid"), target->noteid() },
            { QStringLiteral("topicid"), target->topicid() }, { QStringLiteral("noselect"), false },
            { QStringLiteral("focus"), true }, { QStringLiteral("delay"), 0.8 },
            { QStringLiteral("checkBook"), true } };
        openLater(this, info);
    }

    // Selection and the node's own regions.
    if (m_shiftMode) {
        // Shift-click flips membership, matching by note id rather than by pointer: with A and B
        // selected, a click on B leaves A, and another click puts B back at the end. It returns
        // before the badge, audio and menu steps.
        QList<MindMapSelEntry> entries = m_selViewLst;
        const auto at = std::find_if(entries.begin(), entries.end(),
            [&](const MindMapSelEntry &e) { return e.note && e.note->noteid() == hit->noteid(); });
        if (at != entries.end())
            entries.erase(at);
        else
            entries.append({ hit, nullptr });
        setSelViewLst(entries);
        m_focusNote = hit;
        return true;
    }
    // Must be taken before the next line replaces the selection; the second-click test further
    // down needs the count as it was before this click.
    const qsizetype before = m_selViewLst.size();
    // Link clicks come through here as well, so the node holding the link becomes the sole
    // selection and its menu may still be scheduled.
    setSelViewLst({ { hit, nullptr } });
    if (hit->badgeFrame().contains(point)) {
        ui::View *pane = m_parentScrollView ? m_parentScrollView->superview() : nullptr;
        // Kept in a member because the post happens later, in delayShowBookTips. The rectangle is
        // converted now and is not updated if the map scrolls during the wait.
        m_delayShowBookTipInfo = { { QStringLiteral("note"), QVariant::fromValue(own) },
            { QStringLiteral("bookmd5"), own->bookmd5() },
            { QStringLiteral("rect"), convertRectTo(hit->badgeFrame(), pane) } };
        reschedule(this, kShowBookTips, kBookTipsDelayMs, [this] { delayShowBookTips(); });
        return true;
    }
    if (hit->audioFrame().contains(point)) {
        const QStringList audio = own->getAudioLst();
        if (!audio.isEmpty())
            CvAudioPlayer::sharedInstance().playStopAudioList(audio, own);
        // The audio mark takes the click even when there is nothing to play, so no menu opens from
        // it.
        return true;
    }
    if (m_parentScrollView && m_parentScrollView->readOnly())
        return true;
    const double now = ui::AnimationClock::shared().now();
    // Recognises a slow second click. The first click opened the menu tagged with this node, and
    // the second one has just dismissed it; if that was recent, the node was the single selection
    // and the click is on editable text, editing starts instead of the menu coming back. The delay
    // gives handleDTapGesture time to cancel it.
    if (ui::PopupMenu::lastDismissedMenuTag() == hit.get()
        && now - ui::PopupMenu::lastDismissalTime() < kSecondClickSeconds && before == 1
        && NoteEditability::isEditable(own.get()) && hit->checkTapCharIndex(point)) {
        reschedule(this, kTitleHighlight, kEditDelayMs, [this] { titleHighlight(); });
        return true;
    }
    // The menu goes beside the node, or at the click when the node is taller than the map shows.
    StudyPaneQuestions *workspaceHost = StudyPaneQuestions::current();
    ui::View *board = workspaceHost ? workspaceHost->workspaceView() : nullptr;
    if (!board)
        board = window();
    const QRectF r = convertRectTo(hit->frame(), board);
    // Without a scroll view the node's own rectangle stands in for the visible map. The height
    // test below then succeeds for any node, and the menu goes to the click.
    const QRectF s
        = m_parentScrollView ? m_parentScrollView->convertRectTo(m_parentScrollView->bounds(), board) : r;
    const QRectF shown = r.intersected(s);
    QRectF anchor;
    // Compares the visible part of the node, not its full height. With 700 of map height the limit
    // is 600: a node showing 650 gets a 10 by 10 anchor centred on the click, while one showing
    // 300 is anchored by that part, grown by 5 above and below.
    if (shown.height() > s.height() - kTallNodeMargin) {
        const QPointF p = convertPointTo(point, board);
        anchor = QRectF(p.x() - 5, p.y() - 5, 10, 10);
    } else {
        anchor = shown.adjusted(0, -kMenuMargin, 0, kMenuMargin);
    }
    if (menu) {
        m_lastContextMenuRect = anchor;
        m_pendingMenuRect = anchor;
        m_pendingMenuNode = hit;
        // The wait lets a double click cancel the menu before it appears. The node is held weakly,
        // so if it is gone by then no menu opens, and the menu is built from the note as it is
        // when the timer fires.
        reschedule(this, kShowNodeMenu, kClickMenuDelayMs, [this] {
            const auto node = m_pendingMenuNode.lock();
            StudyPaneQuestions *h = StudyPaneQuestions::current();
            ui::View *v = h ? h->workspaceView() : nullptr;
            if (!v)
                v = window();
            if (!node || !node->note() || !v)
                return;
            const auto popup = createMenuForNote(node->note());
            // The tag is what a later click compares with its own node to detect the slow second
            // click.
            popup->setMenuTag(node.get());
            popup->setDelayedCallPolicy(ui::ModalOverlay::DelayedCallPolicy::KeepRunning);
            popup->showFromRect(m_pendingMenuRect, v);
        });
    }
    return true;
}

void MindMapCanvas::toggleNode(const std::shared_ptr<MindMapNote> &node)
{
    const auto root = node->rootParent();
    // Toggling can move nodes across the whole tree, so the root's bounds are taken before and
    // after the change and their union is redrawn; one alone could leave old drawing behind or
    // miss newly shown nodes.
    const QRectF b0 = root ? root->allBounds() : node->allBounds();
    const auto note = node->note();
    {
        EditCommit edit(QStringLiteral("mindmapToggle"),
            { { QStringLiteral("noteid"), node->noteid() },
                { QStringLiteral("topicid"), note ? note->topicid() : QString() } });
        node->setExpandSwitch(!node->expandSwitch());
        refreshDBIfNeeded();
        // Collapsing also closes the nodes below and records that in their notes, so opening this
        // node again does not unfold the branches beneath it. Expanding changes this node alone.
        if (!node->expandSwitch()) {
            for (const auto &child : node->allChildren()) {
                child->setExpandSwitch(false);
                if (child->note())
                    child->note()->setMindclose(true);
            }
        }
        // The note stores the inverse of the switch: expanded means mindclose is false. It is
        // written before the commit so that both belong to one edit.
        if (note)
            note->setMindclose(!node->expandSwitch());
        edit.commit();
    }
    const QRectF b1 = root ? root->allBounds() : node->allBounds();
    setNeedsDisplayInRect(b0.united(b1), node);
    // Nodes that the collapse has hidden drop out of the selection. Walking backwards keeps the
    // remaining indexes valid, and since entries are only removed, comparing sizes is enough to
    // tell whether anything changed.
    QList<MindMapSelEntry> kept = m_selViewLst;
    for (qsizetype i = kept.size() - 1; i >= 0; --i)
        if (!kept[i].note || kept[i].note->isHidden())
            kept.removeAt(i);
    if (kept.size() != m_selViewLst.size())
        setSelViewLst(kept);
    refreshSelViews();
    if (MindMapHost *host = m_host)
        host->dismissBookTips();
    ui::PopupMenu::dismissShownMenu(true);
}

void MindMapCanvas::handleDTapGesture(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() != ui::GestureRecognizer::State::Ended)
        return;
    fnd::DelayedCalls::cancel(senderKey(this), kToggleBar, {});
    // In shift mode a double click clears the selection and posts the mode toggle; it neither
    // edits nor opens nor creates a note.
    if (m_shiftMode) {
        emptySelection();
        fnd::NotificationCenter::defaultCenter().post(mindmap::kToggleEditMode, senderKey(this));
        return;
    }
    // Cancels what the first click left waiting, so that tips, menu or a slow edit don't appear on
    // top of this action. The unlock timer is left running, since it is what releases
    // m_lockDoubleClick.
    fnd::DelayedCalls::cancel(senderKey(this), kTitleHighlight, {});
    fnd::DelayedCalls::cancel(senderKey(this), kShowBookTips, {});
    fnd::DelayedCalls::cancel(senderKey(this), kShowNodeMenu, {});
    ui::PopupMenu::dismissShownMenu(true);
    MindMapHost *host = m_host;
    if (host)
        host->dismissBookTips();
    // The double click's first touch: where the first click was.
    const QPointF p = recognizer.locationInView(this);
    for (qsizetype i = m_notes.size() - 1; i >= 0; --i) {
        const auto node = m_notes[i];
        if (node->isHidden() || !node->frame().contains(p))
            continue;
        // Set before any branch, as gotoHighlight below takes its note from here and not from a
        // parameter.
        m_focusNote = node;
        const auto note = node->note();
        if (!note)
            return;
        const StudyPaneQuestions *panes = StudyPaneQuestions::current();
        ui::View *board = panes ? panes->workspaceView() : nullptr;
        if (!board)
            board = window();
        const bool wide = board && board->bounds().width() >= kNarrowBoardWidth;
        // Editing in place needs all of these: off the badge, a wide enough board, no recent link
        // click, an editable note, a writable map and a click on text. If one fails, the double
        // click opens the note elsewhere instead.
        if (!node->badgeFrame().contains(p) && wide && !m_lockDoubleClick
            && NoteEditability::isEditable(note.get())
            && !(m_parentScrollView && m_parentScrollView->readOnly()) && node->checkTapCharIndex(p)) {
            reschedule(this, kTitleHighlight, 0, [this] { titleHighlight(); });
            return;
        }
        const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        if (!note->noteidOnBook().isEmpty() && workspace
            && workspace->displayMode() == StudyDisplayMode::NotebookOnly) {
            gotoHighlight();
            return;
        }
        // The id on the book takes precedence: a note N with book id B opens as B, and B is then
        // also the key under which openLater replaces a pending request.
        const QString id = note->noteidOnBook().isEmpty() ? note->noteid() : note->noteidOnBook();
        const QVariantMap info { { QStringLiteral("topicid"), note->topicid() },
            { QStringLiteral("noselect"), false }, { QStringLiteral("NoteClick"), true },
            { QStringLiteral("noteid"), id } };
        openLater(this, info);
        return;
    }
    // Reached when no visible node contains the point.
    if (!(m_parentScrollView && m_parentScrollView->readOnly()))
        createNewGroup(p);
}

void MindMapCanvas::doubleClickRidovezuze(const QPointF &boardPoint)
{
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    ui::View *board = host ? host->workspaceView() : nullptr;
    if (!board)
        board = window();
    // The point comes in the coordinates of the workspace view, or of the window when there is
    // none, and must be converted to the canvas before the edit looks for a node.
    if (board && window())
        startEditAtPoint(convertPointFrom(boardPoint, board));
}

// ---- Rubber band ---------------------------------------------------------------------------------

void MindMapCanvas::setSelectionRect(const QRectF &rect)
{
    // An empty rectangle ends the band. Zero or negative width or height counts as empty, so
    // callers must pass a normalized rectangle, and an exactly horizontal drag shows no band.
    if (rect.isEmpty()) {
        if (m_selectionView)
            m_selectionView->removeFromSuperview();
        m_selectionView.reset();
        return;
    }
    if (!m_selectionView) {
        m_selectionView = std::make_shared<ui::View>(rect);
        m_selectionView->setUserInteractionEnabled(false);
        m_selectionView->setBackgroundColor(QColor::fromRgbF(0.5f, 0.5f, 1.0f, 0.2f));
        m_selectionView->layer()->setBorderWidth(1);
        m_selectionView->layer()->setBorderColor(QColor::fromRgbF(0.5f, 0.5f, 1.0f, 0.5f));
        addSubview(m_selectionView);
    }
    m_selectionView->setFrame(rect);
}

void MindMapCanvas::selectNotesByRect(const QRectF &rect)
{
    QList<std::shared_ptr<MindMapNote>> nodes;
    // Touching the band is enough; a node need not lie fully inside.
    for (qsizetype i = m_notes.size() - 1; i >= 0; --i)
        if (!m_notes[i]->isHidden() && m_notes[i]->frame().intersects(rect))
            nodes.append(m_notes[i]);
    // Column by column: nodes whose left edges lie close together read top to bottom.
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) {
        const QRectF fa = a->frame(), fb = b->frame();
        // Two nodes with equal left edges at heights 200 and 50 come out as 50, then 200. Once the
        // left edges differ by the column width or more, the left node comes first even if it is
        // lower.
        if (std::abs(fa.x() - fb.x()) < kRubberBandColumn && fa.y() != fb.y())
            return fa.y() < fb.y();
        return fa.x() < fb.x();
    });
    QList<MindMapSelEntry> entries;
    for (const auto &node : std::as_const(nodes))
        entries.append({ node, nullptr });
    setSelViewLst(entries, false);
}

// ---- Timed steps -----------------------------------------------------------------------------------

void MindMapCanvas::delayToggleBar()
{
    if (StudyPaneQuestions *host = StudyPaneQuestions::current())
        host->toggleBar();
}

void MindMapCanvas::delayCloseLinkFlash()
{
    if (m_linkFlashView)
        m_linkFlashView->removeFromSuperview();
    m_linkFlashView.reset();
}

void MindMapCanvas::unlockDoubleClick()
{
    m_lockDoubleClick = false;
}

void MindMapCanvas::delayShowBookTips()
{
    fnd::NotificationCenter::defaultCenter().post(
        mindmap::kShowBookTips, senderKey(this), m_delayShowBookTipInfo);
}

void MindMapCanvas::delayExpandBoard()
{
    // The notification is a toggle, so posting it while shift mode is already on would ask for the
    // opposite.
    if (!m_shiftMode)
        fnd::NotificationCenter::defaultCenter().post(mindmap::kToggleEditMode, senderKey(this));
}

// ---- The node menu and opening notes elsewhere --------------------------------------------------------

void MindMapCanvas::noteHighlight()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    // Uses the note's own id, where gotoHighlight uses the id on the book and leaves out
    // NoteClick.
    const QVariantMap info { { QStringLiteral("noteid"), note->noteid() },
        { QStringLiteral("topicid"), note->topicid() }, { QStringLiteral("noselect"), false },
        { QStringLiteral("NoteClick"), true } };
    openLater(this, info);
}

void MindMapCanvas::gotoHighlight()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note || note->noteidOnBook().isEmpty())
        return;
    const QVariantMap info { { QStringLiteral("noteid"), note->noteidOnBook() },
        { QStringLiteral("topicid"), note->topicid() }, { QStringLiteral("noselect"), false } };
    openLater(this, info);
}

void MindMapCanvas::delayOpenBookDigest(const QVariantMap &info)
{
    QVariantMap copy = info;
    // Marks the request as coming from the map's side; the insert replaces any value the caller
    // had put under this key.
    copy.insert(QStringLiteral("FromNotebook"), true);
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, senderKey(this), copy);
}
