// The card editor's commands on the shown note N (the card's first note): the more menu, paste,
// copying the link or URL, cutting, removing the excerpt, unmerging, tags, picture and audio
// comments, sharing to the discussion, the question settings and state, the flip, the book switch
// of a review, leaving a review to edit, and the note-service import hooks.
//
// The editor keeps at most one popover (m_popover): every command that opens one first dismisses
// the current one without animation; a popover the user dismisses clears it through its handler.
// Failure modes: without N the commands change nothing (the copy HUDs still show); a note the
// store lost is changed in memory only and saved by nobody; a note-service import that fails is
// reported by an alert only.
#include "notes/NoteEditView.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/ColorWheelImage.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyWorkspaceState.h"
#include "base/views/UIButtonUIEx.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "notebook/NotebookNotifications.h"
#include "notes/HashtagSuggestion.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "outline/DigestView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "review/FlashPageView.h"
#include "review/QuestionIndexViewController.h"
#include "review/ReviewNotifications.h"

namespace {
constexpr int kAddAudioDelayMs = 200;
constexpr int kChooserDelayMs = 200;
constexpr double kHudSeconds = 2.0;
constexpr double kBookSwitchSeconds = 0.5;
// What of the card stays in view while the book shows under it.
constexpr qreal kCardPeek = 40;
const QString kNoteUrl = QStringLiteral("revuvivudivud://note/%1");

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

} // namespace

// moreMenuItems offers the paste row only when this holds. A missing general pasteboard counts as
// holding nothing.
bool NoteEditView::pasteboardHoldsPasteable()
{
    using namespace ui::PasteboardType;
    const ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
    return board && board->containsPasteboardTypes({ kImage, kText, kUTF8PlainText, kNoteLink, kFileURL });
}

// Wraps the editor's notes one by one as variants, so that share can carry them in a
// notification's user info. Without an editor the result is an empty list.
QVariantList NoteEditView::shownNoteValues() const
{
    QVariantList out;
    if (m_noteEditor) {
        for (const auto &note : m_noteEditor->notes())
            out << QVariant::fromValue(note);
    }
    return out;
}

// ---- The popover --------------------------------------------------------------------------------

void NoteEditView::setPopover(std::shared_ptr<ui::View> popover, PopoverKind kind)
{
    // This only takes ownership and records the kind; it doesn't close the popover held before, so
    // dismissPopover has to run first. It is called before the popover is presented, so the
    // dismiss handler is in place by the time the user can act.
    m_popover = std::move(popover);
    m_popoverKind = kind;
    // A weak pointer, because the handler is stored inside the popover itself: a shared one would
    // make the popover own itself and never be freed.
    const std::weak_ptr<ui::View> shown = m_popover;
    // The user dismissed it (a tap outside, a menu choice): forget it unless it was replaced.
    auto forget = [this, shown] {
        // The expired test matters when both sides are empty: a popover already destroyed locks to
        // null, which would compare equal to an empty m_popover. The comparison keeps a late
        // dismissal of an old popover from clearing its successor.
        if (!shown.expired() && shown.lock() == m_popover) {
            m_popover.reset();
            m_popoverKind = PopoverKind::None;
        }
    };
    // The two popover classes report their closing through different handlers, so the real type is
    // looked up here. The menu passes an int to its handler, which is ignored: any close clears
    // the state.
    if (auto *bubble = dynamic_cast<ui::Popover *>(m_popover.get()))
        bubble->setDidDismissHandler(forget);
    else if (auto *menu = dynamic_cast<ui::PopupMenu *>(m_popover.get()))
        menu->setDidCloseHandler([forget](int) { forget(); });
}

// Closes the current popover from code. With no popover it does nothing but reset the kind, so
// commands can call it without a test.
void NoteEditView::dismissPopover(bool animated)
{
    // The member is emptied before the popover is told to go, so anything that runs during the
    // dismissal already finds the editor without one. The local pointer keeps the object alive
    // until this method returns.
    const std::shared_ptr<ui::View> shown = std::exchange(m_popover, nullptr);
    m_popoverKind = PopoverKind::None;
    if (auto *bubble = dynamic_cast<ui::Popover *>(shown.get())) {
        // The handler is removed first, so that a dismissal from code doesn't come back through
        // the closure setPopover installed, which is meant for the user's own dismissals.
        bubble->setDidDismissHandler({});
        bubble->dismissPopoverAnimated(animated);
    } else if (auto *menu = dynamic_cast<ui::PopupMenu *>(shown.get())) {
        menu->setDidCloseHandler({});
        menu->dismissAnimated(animated);
    }
}

void NoteEditView::showHud(const char *messageKey)
{
    // The frame is this view's bounds converted with a null target, which means window
    // coordinates, so the receiver can place the message over the editor without knowing its view
    // tree.
    notifications().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), localized(messageKey) }, { QStringLiteral("duration"), kHudSeconds },
            { QStringLiteral("frame"), convertRectTo(bounds(), nullptr) } });
}

// Any review mode other than 0 counts as a review; without a line controller the answer is no.
// titleClick, bookSwitch and editModeAction branch on this, and editModeAction ends the review by
// setting the mode back to 0.
bool NoteEditView::inReview() const
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    return line && line->reviewMode() != 0;
}

// ---- Wiring -------------------------------------------------------------------------------------

void NoteEditView::connectCommands()
{
    // A button that wasn't created is skipped. The actions read the button members when the touch
    // arrives, not when they are connected here.
    auto on = [](const ButtonPtr &button, std::function<void()> action) {
        if (button)
            button->addTarget(
                [action](ui::Control &, ui::Event *) { action(); }, ui::ControlEventTouchUpInside);
    };
    on(m_moreButton, [this] { moreMenu(m_moreButton.get()); });
    on(m_tagButton, [this] { changeTag(m_tagButton.get()); });
    on(m_imageButton, [this] { addImage(); });
    on(m_audioButton, [this] { addAudio(); });
    on(m_paintButton, [this] { addPaint(); });
    on(m_deleteButton, [this] { deleteNote(); });
    on(m_shareButton, [this] { share(); });
    on(m_titleButton, [this] { titleClick(); });
    on(m_questionButton, [this] { questionSetting(); });
    on(m_questionMark, [this] { questionSide(); });
    on(m_flipButton, [this] { flip(); });
    on(m_bookButton, [this] { bookSwitch(); });
    on(m_editButton, [this] { editModeAction(); });
    on(m_listButton, [this] { popupContents(); });
    on(m_markButton, [this] { mark(m_markButton.get()); });
    // Unlike the buttons above, this control is used without a null test, so it must exist before
    // connectCommands runs. It reports a changed value, not a touch, and passes itself on to
    // testResult.
    m_testResult->addTarget(
        [this](ui::Control &control, ui::Event *) { testResult(&control); }, ui::ControlEventValueChanged);
}

void NoteEditView::registerCommandObservers()
{
    // The view's address is the observer key for these registrations, so removing them needs the
    // same pointer. The handlers capture this and must not outlive the view.
    const void *self = this;
    auto observe = [&](const QString &name, std::function<void(const fnd::Notification &)> handler) {
        notifications().addObserver(self, name, nullptr, std::move(handler));
    };
    observe(notif::kQuestionSaved, [this](const fnd::Notification &) { questionSaved(); });
    observe(notif::kFlipFlashcard, [this](const fnd::Notification &) { flipFlashcard(); });
    // The notification runs the same method as the book button, so outside a review it closes the
    // note editor instead of moving the card.
    observe(outline::kToggleBookView, [this](const fnd::Notification &) { bookSwitch(); });
    observe(notif::kEscapeCommand, [this](const fnd::Notification &) { EscapeCommand(); });
    observe(notif::kImportNotesFromEvernote,
        [this](const fnd::Notification &n) { ImportNotesFromEvernote(n.userInfo()); });
    observe(notif::kEvernoteImportFinished,
        [this](const fnd::Notification &n) { EvernoteImportFinished(n.userInfo()); });
}

// ---- The more menu ------------------------------------------------------------------------------

QList<NoteEditView::MoreMenuItem> NoteEditView::moreMenuItems() const
{
    // Builds the rows from the state of the moment, so it is asked again each time the menu opens.
    // For a note that isn't editable and a pasteboard with nothing to paste, two rows remain:
    // CopyLink and CopyUrl. An editable note with an excerpt, merged notes and a filled pasteboard
    // gets seven.
    const std::shared_ptr<CvBookNote> note = shownNote();
    const bool E = NoteEditability::isEditable(note.get());
    // The query is const, but the commands it hands out change the view when they are chosen
    // later, hence the cast. They hold a bare pointer, so the rows must not be used after the view
    // is gone.
    auto *self = const_cast<NoteEditView *>(this);
    QList<MoreMenuItem> items;
    // The note-service comment needs a signed-in note service; it never is here, so the item
    // that would open its chooser is left out.
    if (E)
        items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "ChangeCommentStyle")), QString(),
            [self] { self->changeColor(); } });
    if (pasteboardHoldsPasteable())
        items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "PasteHighlight")),
            QStringLiteral("paste50"), [self] { self->paste(); } });
    items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "CopyLink")), QStringLiteral("copylink50"),
        [self] { self->copyLink(); } });
    items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "CopyUrl")), QStringLiteral("url50"),
        [self] { self->copyUrl(); } });
    // A picture or a text alone is enough to count as an excerpt. removeHighlight clears both, so
    // this row is gone the next time the menu opens.
    const bool hasExcerpt = note && (!note->highlight_pic().isEmpty() || !note->highlight_text().isEmpty());
    if (E && hasExcerpt)
        items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Remove highlight")),
            QStringLiteral("eraser50"), [self] { self->removeHighlight(); } });
    if (E && note && note->hasMerged())
        items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Unmerge highlights")),
            QStringLiteral("unmerge50"), [self] { self->unmerge(); } });
    if (E)
        items.append({ QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "DeleteHighlight")),
            QStringLiteral("trash50"), [self] { self->deleteNote(); } });
    return items;
}

void NoteEditView::moreMenu(ui::View *sender)
{
    // Editing ends before the rows are built and the anchor is measured, so both reflect the state
    // after the text editing has closed.
    endNoteEditMode(true);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), this) : QRectF();
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    QList<ui::PopupMenu::Item> rows;
    for (const MoreMenuItem &item : moreMenuItems()) {
        // The item carries a key, not a text; it is localized here, at opening time. An empty
        // image name in the item marks the row that gets the palette picture.
        ui::PopupMenu::Item row(localized(item.titleKey.toUtf8().constData()), item.command);
        // The comment style shows the palette, drawn here; the others are tinted bundle images.
        row.image = item.image.isEmpty() ? ColorWheelImage::image({})
                                         : ui::Image::imageNamed(item.image).imageWithTintColor(tint);
        rows.append(row);
    }
    dismissPopover(false);
    auto menu = std::make_shared<ui::PopupMenu>(rows);
    menu->setMenuTag(static_cast<const void *>(this));
    // Stored before it is shown: m_popover keeps the menu alive after this method's local pointer
    // is gone.
    setPopover(menu, PopoverKind::MoreMenu);
    menu->showFromRect(anchor, this, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown);
}

void NoteEditView::changeColor()
{
    dismissPopover(false);
    // The palette is anchored to the more button, because the menu row that led here has just been
    // dismissed. The request carries the editor's whole note list, not only the first note, and an
    // empty list when there is no editor.
    const QRectF rect = m_moreButton->convertRectTo(m_moreButton->bounds(), this);
    notifications().post(notif::kChangeNoteColor, static_cast<const void *>(this),
        NoteColorRequest {
            .notes = m_noteEditor ? m_noteEditor->notes() : QList<std::shared_ptr<CvBookNote>> {},
            .rect = rect,
            .view = this }
            .toMap());
}

// ---- The clipboard ------------------------------------------------------------------------------

void NoteEditView::paste()
{
    // The paste is handed on as a drag to the note, with the general pasteboard as the drag's
    // board. Nothing is changed in this method; the work is left to whoever observes the
    // notification.
    dismissPopover(false);
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note)
        return;
    // The general pasteboard lives as long as the program: the pointer owns nothing.
    const std::shared_ptr<ui::Pasteboard> board(ui::Pasteboard::generalPasteboard(), [](ui::Pasteboard *) {});
    notifications().post(notif::kDragToNote, static_cast<const void *>(this),
        { { ui::DragInfo::kPasteboard, QVariant::fromValue(board) },
            { QStringLiteral("note"), QVariant::fromValue(note) } });
}

// Shared by copyLink, copyUrl and cutNote, which differ only in what they put on the board and in
// the message. The note is passed as const, so none of them can edit it through this path.
void NoteEditView::putShownNoteOnPasteboard(
    const std::function<void(ui::Pasteboard &, const CvBookNote &)> &put, const char *messageKey)
{
    dismissPopover(false);
    const std::shared_ptr<CvBookNote> note = shownNote();
    // A note without an id can't be named by a link, so the pasteboard keeps its former content in
    // that case.
    if (note && !note->noteid().isEmpty())
        put(*ui::Pasteboard::generalPasteboard(), *note);
    showHud(messageKey);
}

void NoteEditView::copyLink()
{
    putShownNoteOnPasteboard(
        [](ui::Pasteboard &board, const CvBookNote &note) {
            board.setItems({ note.pasteboardItemForCopy() });
        },
        QT_TRANSLATE_NOOP("Localizable", "LinkCopyied"));
}

void NoteEditView::copyUrl()
{
    putShownNoteOnPasteboard(
        [](ui::Pasteboard &board, const CvBookNote &note) { board.setString(kNoteUrl.arg(note.noteid())); },
        QT_TRANSLATE_NOOP("Localizable", "LinkCopyied"));
}

// Only the pasteboard item differs from copyLink: it is the one made for a cut. The note itself
// isn't deleted here.
void NoteEditView::cutNote()
{
    putShownNoteOnPasteboard([](ui::Pasteboard &board,
                                 const CvBookNote &note) { board.setItems({ note.pasteboardItemForCut() }); },
        QT_TRANSLATE_NOOP("Localizable", "NoteCut"));
}

// ---- Store edits --------------------------------------------------------------------------------

void NoteEditView::editShownNoteAsOneStep(const char *undoName, const std::function<void(CvBookNote &)> &edit)
{
    // Runs one edit of the shown note inside an EditCommit, in a fixed order: open the commit,
    // edit, announce, commit. The commit is opened before the first setter runs so that the whole
    // edit falls inside it; removeHighlight's eight setters thus form one step.
    dismissPopover(false);
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note)
        return;
    // Copied before the edit, so the commit and the announcement name the same topic whatever the
    // edit does to the note.
    const QString topicid = note->topicid();
    // The name is passed on as an identifier and isn't localized here. fromLatin1 means it has to
    // stay within Latin-1 characters.
    EditCommit commit(QString::fromLatin1(undoName),
        { { QStringLiteral("topicid"), topicid }, { QStringLiteral("noteid"), note->noteid() } });
    edit(*note);
    commit.announce({ StoreChange::Note, topicid }, static_cast<const void *>(this));
    commit.commit();
}

void NoteEditView::removeHighlight()
{
    // The note keeps its title and comments and no longer marks a place in the book.
    editShownNoteAsOneStep("changeHighlightRange", [](CvBookNote &note) {
        note.setHighlight_pic({});
        note.setHighlight_text(QString());
        note.setHighlights({});
        note.setStartpos(QString());
        note.setEndpos(QString());
        // Pages are reset to an invalid QVariant, not to 0, so "no page" stays distinct from a
        // page number.
        note.setStartpage(QVariant());
        note.setEndpage(QVariant());
        note.setUserData({});
    });
}

void NoteEditView::unmerge()
{
    // The menu offers this only when the note has merged notes. They are released together, inside
    // a single commit, not one by one.
    editShownNoteAsOneStep("unmergeNote", [](CvBookNote &note) { note.unmergeAllNoteLinks(); });
}

// ---- Tags, pictures, audio, sharing -------------------------------------------------------------

QStringList NoteEditView::knownHashtags()
{
    return HashtagSuggestion::storedHashtags();
}

void NoteEditView::changeTag(ui::View *sender)
{
    endNoteEditMode(true);
    dismissPopover(false);
    NoteEditHost *h = host();
    if (!h || !m_noteEditor)
        return;
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), this) : QRectF();
    // The host builds the tag editor and gets a callback with which the editor can close its own
    // popover. If the host returns none, nothing opens, though text editing has ended and the
    // former popover is gone by then.
    const std::shared_ptr<ui::ViewController> editor
        = h->prepareHashtagEditor(knownHashtags(), m_noteEditor->notes(), [this] { dismissPopover(false); });
    if (!editor)
        return;
    auto bubble = std::make_shared<ui::Popover>(editor);
    setPopover(bubble, PopoverKind::Hashtags);
    bubble->presentFromRect(anchor, this, ui::PopoverArrowDirectionAny, true);
}

void NoteEditView::addImage()
{
    endNoteEditMode(true);
    // On the next turn, so the button's own touch handling ends first.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayAddImage", {}, 0, [this] {
        // The editor is tested when the call runs, not when it is scheduled, since it may have
        // gone in between. The same holds for addPaint and addAudio.
        if (m_noteEditor)
            m_noteEditor->addImage(m_imageButton.get());
    });
}

void NoteEditView::addPaint()
{
    endNoteEditMode(true);
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayAddPaint", {}, 0, [this] {
        if (m_noteEditor)
            m_noteEditor->addPaint(m_paintButton.get());
    });
}

void NoteEditView::addAudio()
{
    // The comment editor stays open: a spoken comment goes beside the text being written.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayAddAudio", {}, kAddAudioDelayMs, [this] {
            if (m_noteEditor)
                m_noteEditor->addAudio(m_audioButton.get());
        });
}

// Opens the host's chooser at the more button; without a host or a chooser nothing opens.
void NoteEditView::addEvernote()
{
    dismissPopover(false);
    NoteEditHost *h = host();
    const std::shared_ptr<ui::ViewController> chooser = h ? h->noteServiceChooser() : nullptr;
    if (!chooser)
        return;
    auto bubble = std::make_shared<ui::Popover>(chooser);
    bubble->setPopoverContentSize(QSizeF(400, 400));
    // The kind NoteService is what ImportNotesFromEvernote checks to recognize an import begun
    // from this editor. With another kind the import would be ignored.
    setPopover(bubble, PopoverKind::NoteService);
    bubble->presentFromRect(
        m_moreButton->convertRectTo(m_moreButton->bounds(), this), this, ui::PopoverArrowDirectionAny, true);
}

void NoteEditView::share()
{
    // Sends the editor's whole note list, not just the first note. Without an editor the
    // notification still goes out, with an empty list.
    notifications().post(notif::kNewForumCommentFromStream, static_cast<const void *>(this),
        { { QStringLiteral("notes"), shownNoteValues() } });
}

void NoteEditView::titleClick()
{
    // During a review a click on the title does nothing. Otherwise the two steps below are
    // independent: in the document-only layout the editor zooms, and in note-line mode editing is
    // cancelled as well.
    if (inReview())
        return;
    if (const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly)
        zoomNoteEdit();
    if (m_noteLineMode)
        notifications().post(notif::kCancelEditNote, static_cast<const void *>(this));
}

// ---- Questions and the flip ---------------------------------------------------------------------

void NoteEditView::questionSetting()
{
    // The settings are a sheet of their own, not the editor's popover, which only goes away.
    dismissPopover(false);
    // The sheet is presented from the window's root controller, so a view that isn't in a window
    // shows no settings. The shown note is passed on untested and may be null.
    ui::Window *w = window();
    ui::ViewController *root = w ? w->rootViewController() : nullptr;
    if (!root)
        return;
    auto settings = std::make_shared<QuestionIndexViewController>();
    settings->setNote(shownNote());
    auto navigation = std::make_shared<ui::NavigationController>(settings);
    navigation->setPreferredContentSize(QSizeF(768, 550));
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(navigation, true);
}

void NoteEditView::questionSide()
{
    // A card whose flip is already visible is turned; otherwise the question side is built first,
    // by the same path that follows a saved question.
    if (shownFlipVisible())
        flip();
    else
        questionSaved();
}

void NoteEditView::questionSaved()
{
    // The question side is built anew from the note as it is now, so a question just chosen shows
    // on the card's face at once, in or outside a review; turning the card shows the answer.
    if (FlashPageView *page = shownPage()) {
        // The old flip is closed before a new one is created, so the page doesn't keep a side
        // built from the earlier question. Without a page only the editable state is refreshed.
        closeFlip(*page);
        createFlip(*page);
    }
    refreshEditable();
}

// Turns the page without asking whether a flip is visible; questionSide and flipFlashcard make
// that test before calling, the flip button doesn't.
void NoteEditView::flip()
{
    FlashPageView *page = shownPage();
    if (!page)
        return;
    page->startFlipAnimation();
    page->startAnimation(0, 1);
}

void NoteEditView::flipFlashcard()
{
    // The command is ignored while no flip is visible, where questionSide would build one.
    if (shownFlipVisible())
        flip();
}

// ---- The book switch and leaving a review -------------------------------------------------------

void NoteEditView::bookSwitch()
{
    // Outside a review the same button closes the editor. In a review it moves the card between
    // two places: fully down over the book, or pushed up so that the book shows.
    if (!inReview()) {
        closeNoteEdit();
        return;
    }
    const qreal B = host() ? host()->studyNavigationBarHeight() : 0;
    const QRectF f = frame();
    // No flag records the place; it is read from the frame. The exact comparison works because the
    // way back sets y to B itself, and any other y counts as moved away.
    const bool covering = f.y() == B;
    // With B = 64 and a card 700 high, y becomes 64 + 40 - 700 = -596, so the card's bottom edge
    // lies at 104, 40 below the bar. The next switch finds -596, not 64, and brings the card back
    // to 64.
    const qreal y = covering ? B + kCardPeek - f.height() : B;
    ui::View::animate(
        kBookSwitchSeconds, [this, f, y] { setFrame(QRectF(f.x(), y, f.width(), f.height())); });
    // From here on covering still describes the place before the move. When it is true the card is
    // going away, so flip and edit are disabled, the card turns slightly transparent and the bar
    // is hidden; the way back reverses each of these.
    setSimpleImage(*m_bookButton, covering ? QStringLiteral("bookdown50") : QStringLiteral("bookup50"));
    for (const auto &b : { m_flipButton, m_editButton }) {
        if (b)
            b->setEnabled(!covering);
    }
    m_editFrameView->setAlpha(covering ? 0.8 : 1.0);
    const void *self = this;
    // The book is opened at the note only when the card moves away. Without a note both ids are
    // sent as empty strings.
    if (covering) {
        const std::shared_ptr<CvBookNote> note = shownNote();
        notifications().post(notif::kOpenBookDigestView, self,
            { { QStringLiteral("noteid"), note ? note->noteid() : QString() },
                { QStringLiteral("topicid"), note ? note->topicid() : QString() },
                { QStringLiteral("noselect"), false }, { QStringLiteral("nomenu"), true },
                { QStringLiteral("NoteClick"), false } });
    }
    notifications().post(notif::kShowBar, self, { { QStringLiteral("show"), !covering } });
}

void NoteEditView::editModeAction()
{
    // Outside a review this button opens the question settings. Since the steps below set the
    // review mode to 0, the next press after leaving a review takes this branch.
    if (!inReview()) {
        questionSetting();
        return;
    }
    // The progress is saved first, while the review mode is still set and the card's flip still
    // exists. An empty note id means there is no progress to save.
    if (const QString noteid = editingNoteId(); !noteid.isEmpty())
        saveFlashcardsProgress(noteid);
    if (NoteEditHost *h = host())
        h->resetNotebookPane(0);
    if (const std::shared_ptr<NoteLineViewController> line = noteLine()) {
        // From this point inReview answers no, so the refreshes below and later clicks on the
        // title or the book button see ordinary editing.
        line->setReviewMode(0);
        line->setReviewFromHome(false);
    }
    saveStudy();
    m_isQAMode = false;
    if (FlashPageView *page = shownPage())
        closeFlip(*page);
    refreshEditable();
    if (m_noteEditor)
        m_noteEditor->refresh();
    m_testResult->setHidden(true);
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    // The note is asked for after the refresh, so the book opens at the note the editor shows now,
    // not at one remembered from the review.
    const std::shared_ptr<CvBookNote> note = shownNote();
    notifications().post(notif::kOpenBookDigestView, static_cast<const void *>(this),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() },
            { QStringLiteral("topicid"), note ? note->topicid() : QString() },
            { QStringLiteral("noselect"), true }, { QStringLiteral("NoteClick"), true } });
}

// ---- Note-service import ------------------------------------------------------------------------

void NoteEditView::ImportNotesFromEvernote(const QVariantMap &info)
{
    // Another pane started this import unless our popover is the chooser.
    if (!m_popover || m_popoverKind != PopoverKind::NoteService)
        return;
    dismissPopover(true);
    const std::shared_ptr<CvBookNote> note = shownNote();
    AppStoreServices *services = AppStoreServices::current();
    EverNoteSyncManager *engine = services ? services->evernoteSyncManager() : nullptr;
    // The shown note's topic and id tell the engine where the chosen notes belong. Without a note
    // or an engine no import is started.
    if (note && engine)
        engine->importNoteList(
            info.value(QStringLiteral("notelist")).toList(), note->topicid(), note->noteid());
    // The wait display's view goes as a view pointer: the root reads no other form.
    notifications().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(this) } });
}

void NoteEditView::EvernoteImportFinished(const QVariantMap &info)
{
    // The wait display is stopped first, whatever the result, so it isn't left behind on the early
    // returns below.
    notifications().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    // A missing importOK entry reads as false and so counts as a failure. The alert needs a
    // window; without one the failure isn't shown.
    if (info.value(QStringLiteral("importOK")).toBool())
        return;
    ui::Window *w = window();
    if (!w)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("ImportFailedTitle"), localized("ImportFailed"), ui::AlertController::Style::Alert);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->showInWindow(w);
}
