// The note line's card editor and link popups: opening them over the reader pane next to the
// note's card, keeping at most one open, handing the editor the note list, closing them with a
// slide-out, and passing the other panes' edit commands to the open editor.
//
// States: closed -> editor open (PopupEditNote) -> closed (CancelEditNote); closed -> popup open
// (PopupLink) -> closed (CancelPopupLink). Opening either removes the other; an editor request
// while an editor is open replaces it without the slide-in. While one is open, popupKey names its
// card.
#include "notes/NoteLineViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/LinkPopupView.h"
#include "notes/NoteEditView.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteArrow.h"
#include "notes/comments/NoteEditHost.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/MenuController.h"

namespace {
// The first pass of CloseContext comes after 200 ms and the following ones 100 ms apart. Steps 0
// to 14 each schedule a successor, so step 15 is the last: 16 passes, ending about 1700 ms after
// the request.
constexpr int kCloseContextDelayMs = 200;
constexpr int kCloseContextStepMs = 100;
constexpr int kCloseContextLastStep = 14;
constexpr int kCommandDelayMs = 500;
constexpr double kSlideOutSeconds = 0.25;
// The default duration of a view animation.
constexpr double kSlideInSeconds = 0.2;
// Vertical offset handed to a popup when its key has no card in m_footnoteViewLst.
constexpr float kNoCard = -1000;

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

// Places a card frame one frame height lower and moves it back to where it was.
void slideIn(ui::View &cardFrame)
{
    // The target is read before the frame is moved. A frame at y 100 with height 300 starts at y
    // 400 and travels back to 100.
    const QRectF target = cardFrame.frame();
    cardFrame.setFrame(target.translated(0, target.height()));
    ui::View::animate(kSlideInSeconds, [&cardFrame, target] { cardFrame.setFrame(target); });
}
} // namespace

// Requests arrive as notifications whose user info carries the arguments. The handlers capture a
// bare this and their ids are not kept, so the key self is what is left for ending them before the
// controller is destroyed.
void NoteLineViewController::registerEditorObservers()
{
    const void *self = this;
    auto observe = [&](const QString &name, std::function<void(const fnd::Notification &)> handler) {
        center().addObserver(self, name, nullptr, std::move(handler));
    };
    observe(notif::kPopupEditNote, [this](const fnd::Notification &n) { PopupEditNote(n.userInfo()); });
    observe(notif::kCancelEditNote, [this](const fnd::Notification &) { CancelEditNote(); });
    observe(notif::kPopupLink, [this](const fnd::Notification &n) { PopupLink(n.userInfo()); });
    observe(notif::kCancelPopupLink, [this](const fnd::Notification &) { CancelPopupLink(); });
    observe(notif::kNoteEditCommand, [this](const fnd::Notification &n) { NoteEditCommand(n.userInfo()); });
}

// The reader pane is found by position, two levels above m_notelinePane. Putting another view
// between them changes the result, and a pane that is not yet in the hierarchy gives null.
ui::View *NoteLineViewController::readerPaneView() const
{
    const ui::View *root = m_notelinePane ? m_notelinePane->superview() : nullptr;
    return root ? root->superview() : nullptr;
}

// Common start of both popups. The key is stored before the pane is looked up, and callers must
// test place.pane before using the rest. place.card is a bare pointer into the card list, so it is
// good only until the cards are rebuilt.
NoteLineViewController::PopupPlace NoteLineViewController::beginPopup(const QString &key)
{
    center().post(notif::kStopWebDownload, static_cast<const void *>(this));
    m_popupKey = key;
    PopupPlace place;
    place.pane = readerPaneView();
    if (!place.pane)
        return place; // defensive: the column is always inside the reader pane once loaded
    const auto cardEntry = m_footnoteViewLst.find(key);
    place.card = cardEntry == m_footnoteViewLst.end() ? nullptr : cardEntry->footView.get();
    // The offset is that of the card's inner note frame: a card at y 120 whose note frame sits at
    // y 8 gives 128.
    place.cardYOff
        = place.card ? float(place.card->frame().y() + place.card->noteFrameView()->frame().y()) : kNoCard;
    return place;
}

void NoteLineViewController::CloseContext(int n)
{
    // Hiding is repeated over a stretch of time, so a context menu that appears shortly after the
    // popup was requested is hidden by a later pass.
    ui::MenuController::shared().setMenuVisible(false, false);
    if (n <= kCloseContextLastStep) {
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "CloseContext:", n + 1,
            kCloseContextStepMs, [this, n] { CloseContext(n + 1); });
    }
}

// ---- The card editor ----------------------------------------------------------------------------

void NoteLineViewController::PopupEditNote(const QVariantMap &info)
{
    // The host is optional and each use is guarded. Without one the root width counts as 0, which
    // rules out the place beside the note line.
    NoteEditHost *host = m_noteEditHost;
    if (host)
        host->showReaderBars();
    setEditingFootNoteView(nullptr);
    if (host)
        host->closeReaderEditors();
    // Scheduled before the early returns below, so the menu is hidden even if no editor opens in
    // the end.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "CloseContext:", 0, kCloseContextDelayMs,
        [this] { CloseContext(0); });

    // Beside the note line only on a root wide enough for it.
    bool hasNoteLine = info.value(QStringLiteral("hasNoteLine")).toBool();
    if (hasNoteLine) {
        const qreal rootWidth = host ? host->rootViewWidth() : 0;
        hasNoteLine = rootWidth >= NoteEditView::kNarrowWidth;
        if (hasNoteLine) {
            center().post(notif::kSwitchNoteLine, static_cast<const void *>(this),
                { { QStringLiteral("notemode"), 1 } });
        }
    }

    // listNotes leaves the list unset when there is no topic, so it is tested again. Without at
    // least one listed note the request ends here and an editor that is already open stays.
    if (!m_noteInfoLst)
        listNotes();
    if (!m_noteInfoLst || m_noteInfoLst->isEmpty())
        return;

    const auto note = info.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
    QString key;
    if (note) {
        // A note with a groupnoteid is opened under that id: noteid B with groupnoteid A gives key
        // A. The search check below and the card lookup both work with this key.
        key = note->groupnoteid().isEmpty() ? note->noteid() : note->groupnoteid();
    }
    if (!key.isEmpty()) {
        // Outside review, a filter that leaves the requested note out of the list is given up by
        // posting the clear-search request. A note that is listed keeps the search as it is. The
        // editor is opened either way.
        if (!m_searchFilter.isEmpty() && reviewMode() == 0) {
            const bool listed = std::any_of(
                m_noteInfoLst->begin(), m_noteInfoLst->end(), [&key](const std::shared_ptr<NoteInfo> &entry) {
                    return entry && entry->note && entry->note->noteid() == key;
                });
            if (!listed)
                center().post(notif::kClearSearch, static_cast<const void *>(this));
        }
    } else if (!note) {
        // A request without a note opens the first listed one and tells the digest view to focus
        // it. A note that was passed in but has two empty ids does not come here; it goes on with
        // an empty key.
        const std::shared_ptr<CvBookNote> first
            = m_noteInfoLst->first() ? m_noteInfoLst->first()->note : nullptr;
        if (!first)
            return; // defensive: listed entries carry their note
        key = first->noteid();
        center().post(notif::kFocusNoteInDigestView, static_cast<const void *>(this),
            { { QStringLiteral("note"), QVariant::fromValue(first) } });
    }

    // The flag is raised just for the call below and everything it triggers directly. It is
    // lowered only if this request raised it, so a request without the lock leaves the flag alone.
    const bool lock = info.value(QStringLiteral("lockDigestPos")).toBool();
    if (lock)
        m_lockDigestPos = true;
    EditorRequest request;
    request.hasNoteLine = hasNoteLine;
    request.fromNotebook = info.value(QStringLiteral("FromNotebook")).toBool();
    request.needsFlip = info.value(QStringLiteral("needsFlip")).toBool();
    request.autoAddText = info.value(QStringLiteral("autoAddText")).toBool();
    // Despite its name this runs at once. Deferring it would let m_lockDigestPos drop before the
    // editor is set up.
    delayPopupEditNote(key, request);
    if (lock)
        m_lockDigestPos = false;
}

void NoteLineViewController::delayPopupEditNote(const QString &key, const EditorRequest &request)
{
    const PopupPlace place = beginPopup(key);
    if (!place.pane)
        return;
    const QRectF P = place.pane->frame();
    // The card's own note is preferred, and the model is asked by key when no card is laid out or
    // the card has no note. If neither yields a note, the method returns before it has closed
    // anything.
    std::shared_ptr<CvBookNote> note = place.card ? place.card->bookNote() : nullptr;
    if (!note) {
        if (CvModelTool *tool = CvModelTool::sharedInstance())
            note = tool->getNoteFromId(key);
    }
    if (!note)
        return;

    // Read before the old editor is released, since it decides about the slide-in further down. A
    // link popup does not count, so an editor that takes the place of one still slides in.
    const bool wasOpen = m_noteEditView != nullptr;
    if (m_noteEditView) {
        // Editing is ended while the old editor is still in its superview and still held by the
        // member.
        m_noteEditView->endNoteEditMode(true);
        m_noteEditView->removeFromSuperview();
        m_noteEditView.reset();
    }
    if (m_linkPopupView) {
        m_linkPopupView->removeFromSuperview();
        m_linkPopupView.reset();
    }

    NoteEditHost *host = m_noteEditHost;
    const qreal navH = host ? host->studyNavigationBarHeight() : 0;
    const auto placement
        = request.hasNoteLine ? NoteEditView::Placement::BesideNoteLine : NoteEditView::Placement::Full;
    // The editor fills the pane below the navigation bar: a pane 800 high with a 44 bar gives y 44
    // and height 756. shared_from_this requires that the controller is already owned by a
    // shared_ptr.
    auto editor = std::make_shared<NoteEditView>(QRectF(0, navH, P.width(), P.height() - navH), placement,
        request.needsFlip ? NoteEditView::FlipStart::Flip : NoteEditView::FlipStart::None,
        std::static_pointer_cast<NoteLineViewController>(shared_from_this()));
    // Stored before the setup steps, so code that asks for the open editor while they run gets
    // this one.
    m_noteEditView = editor;
    editor->setYOff(place.cardYOff);
    editor->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    editor->setBackgroundColor(m_style.backdrop);
    editor->noteEditor()->setNotes({ note });
    editor->setFromNotebook(request.fromNotebook);
    editor->editFrameView()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    place.pane->addSubview(editor);
    if (!wasOpen)
        slideIn(*editor->editFrameView());

    // Text is added only to a note with neither comments nor a title, so asking for it on a filled
    // note changes nothing.
    if (request.autoAddText && note->notes().isEmpty() && note->notetitle().isEmpty())
        editor->addText();
    // Checked once more because the calls and notifications since PopupEditNote's own check may
    // have dropped the list. If there is still none, the editor receives an empty one.
    if (!m_noteInfoLst)
        listNotes();
    editor->refreshNoteList(m_noteInfoLst.value_or(NoteInfoList {}));

    // The width buttons stay hidden while the editor is up, and CancelEditNote shows them again.
    m_incWidthBtn->setHidden(true);
    m_decWidthBtn->setHidden(true);
    center().post(notif::kNoteEditPopup, static_cast<const void *>(this));
}

// Undoes what delayPopupLink does to the column when the pane switch is open: it returns to its
// own pane at x 0, with the flexible width mask and without clipping. If it is already there,
// nothing happens, so both cancel methods can call this unconditionally.
void NoteLineViewController::restoreNotelineView()
{
    if (!m_notelineView || m_notelineView->superview() == m_notelinePane.get())
        return;
    const QRectF f = m_notelineView->frame();
    m_notelineView->removeFromSuperview();
    m_notelineView->setFrame(QRectF(0, f.y(), f.width(), f.height()));
    m_notelineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_notelineView->setClipsToBounds(false);
    m_notelinePane->addSubview(m_notelineView);
    m_notelineView->setNeedsDisplay();
}

// cardFrame must belong to view, because only view is held during the animation. The card frame
// alone moves, by its own height; the rest of the popup stays in place until it is removed.
void NoteLineViewController::slideOut(const std::shared_ptr<ui::View> &view, ui::View *cardFrame)
{
    const QRectF f = cardFrame->frame();
    // The animation's completion holds the view until it has moved out.
    ui::View::animate(
        kSlideOutSeconds, [cardFrame, f] { cardFrame->setFrame(f.translated(0, f.height())); },
        [view](bool) { view->removeFromSuperview(); });
}

void NoteLineViewController::CancelEditNote()
{
    restoreNotelineView();
    // The member is emptied before the slide-out, so from here on no editor counts as open. A
    // request that comes during the animation therefore builds a fresh editor, which slides in.
    if (const std::shared_ptr<NoteEditView> editor = std::exchange(m_noteEditView, nullptr)) {
        editor->endNoteEditMode(true);
        if (editor->editFrameArrow())
            editor->editFrameArrow()->setHidden(true);
        slideOut(editor, editor->editFrameView());
    }
    // This and the steps below also run when no editor was open, so the cancelled notification
    // does not prove that one was closed.
    m_popupKey.clear();
    // A cancel request can come before the view is loaded, when the buttons must not be touched.
    if (isViewLoaded()) {
        m_incWidthBtn->setHidden(false);
        m_decWidthBtn->setHidden(false);
    }
    center().post(notif::kNoteEditCancelled, static_cast<const void *>(this));
}

// Keeps the open editor aligned with its card by computing the same offset as beginPopup. A link
// popup is not moved. If the card has left the list the offset becomes 0, unlike kNoCard, which is
// used when opening.
void NoteLineViewController::followPopupCard()
{
    if (m_popupKey.isEmpty() || !m_noteEditView)
        return;
    const auto it = m_footnoteViewLst.find(m_popupKey);
    if (it == m_footnoteViewLst.end()) {
        m_noteEditView->setYOff(0);
        return;
    }
    const FootNoteView *card = it->footView.get();
    m_noteEditView->setYOff(float(card->frame().y() + card->noteFrameView()->frame().y()));
}

void NoteLineViewController::NoteEditCommand(const QVariantMap &info)
{
    const QString command = info.value(QStringLiteral("command")).toString();
    // Commands wait 500 ms unless the sender sets nodelay, and even then they go through
    // DelayedCalls with a delay of 0.
    const int delay = info.value(QStringLiteral("nodelay")).toBool() ? 0 : kCommandDelayMs;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayProcessCommand:", command, delay,
        [this, command] { delayProcessCommand(command); });
}

void NoteLineViewController::delayProcessCommand(const QString &command)
{
    // The editor is looked up when the delay is over, not when the command was sent. A command
    // sent together with an opening request thus reaches the new editor, and one whose editor has
    // closed meanwhile is dropped.
    NoteEditView *editor = m_noteEditView.get();
    if (!editor)
        return;
    // Names must match exactly, including case; an unknown command does nothing.
    if (command == QLatin1String("EditAddTitle"))
        editor->addTitle();
    else if (command == QLatin1String("EditAddText"))
        editor->addText();
    else if (command == QLatin1String("EditAddPicture"))
        editor->addImage();
    else if (command == QLatin1String("EditAddVoice"))
        editor->addAudio();
    else if (command == QLatin1String("EditAddEvernote"))
        editor->addEvernote();
}

// ---- Link popups --------------------------------------------------------------------------------

void NoteLineViewController::PopupLink(const QVariantMap &info)
{
    if (NoteEditHost *host = m_noteEditHost)
        host->closeReaderEditors();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "CloseContext:", 0, kCloseContextDelayMs,
        [this] { CloseContext(0); });
    // Unlike for the editor, the note line is switched on whatever the root width, and no note
    // list is needed.
    center().post(
        notif::kSwitchNoteLine, static_cast<const void *>(this), { { QStringLiteral("notemode"), 1 } });
    delayPopupLink(info.value(QStringLiteral("linkKey")).toString());
}

void NoteLineViewController::delayPopupLink(const QString &key)
{
    const PopupPlace place = beginPopup(key);
    if (!place.pane)
        return;
    const QRectF P = place.pane->frame();

    // Only a link popup counts here, so one that replaces an editor still slides in.
    const bool wasOpen = m_linkPopupView != nullptr;
    if (m_noteEditView) {
        m_noteEditView->removeFromSuperview();
        m_noteEditView.reset();
    }
    if (m_linkPopupView) {
        m_linkPopupView->removeFromSuperview();
        m_linkPopupView.reset();
    }

    // A missing pane switch counts as closed, and the column then is not moved into the popup.
    const bool open = m_paneSwitch && m_paneSwitch->switchOpen();
    auto popup = std::make_shared<LinkPopupView>(QRectF(0, 0, P.width(), P.height()), open);
    m_linkPopupView = popup;
    popup->setYOff(place.cardYOff);
    popup->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    popup->setBackgroundColor(m_style.backdrop);
    if (open) {
        // The column moves into the popup, at its right edge, so its cards show beside the popup.
        const std::shared_ptr<ui::View> column = m_notelineView;
        // Only x changes: with a popup 1000 wide and a column 300 wide the column lands at x 700.
        // The flexible left margin keeps it at the right edge when the popup is resized.
        const QRectF f = column->frame();
        column->removeFromSuperview();
        column->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleHeight);
        column->setFrame(QRectF(popup->bounds().width() - f.width(), f.y(), f.width(), f.height()));
        column->setClipsToBounds(true);
        popup->addSubview(column);
        column->setNeedsDisplay();
    }
    popup->editFrameView()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    if (!wasOpen)
        slideIn(*popup->editFrameView());
    place.pane->addSubview(popup);
    m_incWidthBtn->setHidden(true);
    m_decWidthBtn->setHidden(true);
}

void NoteLineViewController::CancelPopupLink()
{
    // The column has to leave the popup first; otherwise it would slide out of the hierarchy
    // together with it.
    restoreNotelineView();
    if (const std::shared_ptr<LinkPopupView> popup = std::exchange(m_linkPopupView, nullptr))
        slideOut(popup, popup->editFrameView());
    // Cleared even if no popup was open. Unlike CancelEditNote, this method posts no notification.
    m_popupKey.clear();
    if (isViewLoaded()) {
        m_incWidthBtn->setHidden(false);
        m_decWidthBtn->setHidden(false);
    }
}
