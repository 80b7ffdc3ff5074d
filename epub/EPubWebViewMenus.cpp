/*
 * Maps menu command names to methods of the web view, builds and places the menu of the focused
 * note, and passes its commands on to the delegate, the notification centre or the pasteboard.
 * Items hold a selector string; choosing one runs through menuAction and performMenuAction to the
 * matching row of a single table. Showing a menu converts the point into an anchor view and stores
 * a small rectangle there. The palette, tag and drag commands read that rectangle back later, so
 * they count on a menu having been shown first. Note commands look up currNote when they run, some
 * of them after a short delay.
 */
#include "epub/EPubWebView.h"

#include "base/Localized.h"
#include "base/views/HighlightSwatchImages.h"
#include "base/views/NoteEditability.h"
#include "base/views/NoteMenuItems.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "epub/EUIWebView.h"
#include "model/CvBookNote.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTagRequest.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

// The page's menus: the selection menu's commands by name, the note menu of the focused note with
// its commands, the editor commands, and the selected text copied, shared and read aloud.

namespace {

// User default behind the quick style mode: noteMenuItems and createMenuForNote read it,
// toggleShortcut flips it.
const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

// The view's address is the identity under which delayed calls are queued and cancelled and
// notifications are posted. A cancel matches its call by this pointer and the call's name, so both
// must get the pointer from here.
const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

QVariant noteValue(const std::shared_ptr<CvBookNote> &note)
{
    return QVariant::fromValue(note);
}

// The pictures take the menu's text colour, as the PDF reader's note menu does.
QColor menuTint()
{
    return ui::PopupMenuStyle::fromPalette(ui::Palette::current()).text;
}

using Action = EPubWebView::SelectionAction;

// A menu command: its selector, the selection rule that offers it in the selection menu (none:
// the selection menu never offers it), and what it does.
struct MenuCommand
{
    // Compared character for character with the action strings of the menu items, so the trailing
    // colon is part of the name.
    const char *action;
    std::optional<Action> rule;
    // A plain function pointer, so the lambdas in the table must capture nothing; the view comes
    // in as the argument.
    void (*run)(EPubWebView &view);
};

// The numbering differs by group: highlightType1 to highlightType4 pass 0 to 3, while
// highStyleColor0 to 3 and setFillType0 to 2 pass their own digit. A new command needs a row here,
// or choosing it does nothing.
const MenuCommand kMenuCommands[] = {
    { "copy:", Action::Copy, [](EPubWebView &v) { v.copy(); } },
    { "highlight:", Action::Highlight, [](EPubWebView &v) { v.highlight(); } },
    { "highlightType1:", Action::HighlightType1, [](EPubWebView &v) { v.highlightType(0); } },
    { "highlightType2:", Action::HighlightType2, [](EPubWebView &v) { v.highlightType(1); } },
    { "highlightType3:", Action::HighlightType3, [](EPubWebView &v) { v.highlightType(2); } },
    { "highlightType4:", Action::HighlightType4, [](EPubWebView &v) { v.highlightType(3); } },
    { "audioHighlight:", Action::AudioHighlight, [](EPubWebView &v) { v.audioHighlight(); } },
    { "textHighlight:", Action::TextHighlight, [](EPubWebView &v) { v.textHighlight(); } },
    { "speechText:", Action::SpeechText, [](EPubWebView &v) { v.speechText(); } },
    { "goWiki:", Action::GoWiki, [](EPubWebView &v) { v.goWiki(); } },
    { "goDictionary:", Action::GoDictionary, [](EPubWebView &v) { v.goDictionary(); } },
    { "setEmphasisHighlight:", Action::SetEmphasisHighlight,
        [](EPubWebView &v) { v.setEmphasisHighlight(); } },
    { "setTitleHighlight:", Action::SetTitleHighlight, [](EPubWebView &v) { v.setTitleHighlight(); } },
    { "setCommentHighlight:", std::nullopt, [](EPubWebView &v) { v.setCommentHighlight(); } },
    { "dragDrop:", std::nullopt, [](EPubWebView &v) { v.dragDrop(); } },
    { "shareSelection:", std::nullopt, [](EPubWebView &v) { v.shareSelection({}); } },
    { "copyHighlight:", std::nullopt, [](EPubWebView &v) { v.copyHighlight(); } },
    { "pasteHighlight:", std::nullopt, [](EPubWebView &v) { v.pasteHighlight(); } },
    // The note menu's.
    { "appendHighlight:", std::nullopt, [](EPubWebView &v) { v.appendHighlight(); } },
    { "noteHighlight:", std::nullopt, [](EPubWebView &v) { v.noteHighlight(); } },
    { "forumHighlight:", std::nullopt, [](EPubWebView &v) { v.forumHighlight(); } },
    { "goPalette:", std::nullopt, [](EPubWebView &v) { v.goPalette(); } },
    { "editHashtags:", std::nullopt, [](EPubWebView &v) { v.editHashtags({}); } },
    { "goMindMap:", std::nullopt, [](EPubWebView &v) { v.goMindMap(); } },
    { "goWikiNote:", std::nullopt, [](EPubWebView &v) { v.goWikiNote(); } },
    { "delHighlight:", std::nullopt, [](EPubWebView &v) { v.delHighlight(); } },
    { "dragHighlight:", std::nullopt, [](EPubWebView &v) { v.dragHighlight(); } },
    { "showHighlight:", std::nullopt, [](EPubWebView &v) { v.showHighlight(); } },
    { "highStyleColor0:", std::nullopt, [](EPubWebView &v) { v.highStyleColor(0); } },
    { "highStyleColor1:", std::nullopt, [](EPubWebView &v) { v.highStyleColor(1); } },
    { "highStyleColor2:", std::nullopt, [](EPubWebView &v) { v.highStyleColor(2); } },
    { "highStyleColor3:", std::nullopt, [](EPubWebView &v) { v.highStyleColor(3); } },
    { "setFillType0:", std::nullopt, [](EPubWebView &v) { v.setFillType(0); } },
    { "setFillType1:", std::nullopt, [](EPubWebView &v) { v.setFillType(1); } },
    { "setFillType2:", std::nullopt, [](EPubWebView &v) { v.setFillType(2); } },
    { "toggleShortcut:", std::nullopt, [](EPubWebView &v) { v.toggleShortcut(); } },
};

// Linear search in table order; the first row with the name wins and an unknown name gives
// nullptr.
const MenuCommand *commandNamed(const QString &action)
{
    for (const MenuCommand &command : kMenuCommands)
        if (action == QLatin1String(command.action))
            return &command;
    return nullptr;
}

} // namespace

// ---- Commands by name -------------------------------------------------------------------------------

bool EPubWebView::canPerformMenuAction(const QString &action)
{
    const MenuCommand *command = commandNamed(action);
    // A row without a rule answers false here although performMenuAction would still run it. That
    // keeps the note menu's commands out of the selection menu while they share one table.
    return command && command->rule && canPerformAction(*command->rule);
}

// Runs the command without asking canPerformMenuAction; whoever offers the item makes that check
// beforehand. Unknown names are ignored.
void EPubWebView::performMenuAction(const QString &action)
{
    if (const MenuCommand *command = commandNamed(action))
        command->run(*this);
}

std::function<void()> EPubWebView::menuAction(const QString &action)
{
    // A menu item can outlive the view, and the captured this does not keep it alive. The weak
    // pointer to m_alive expires with the view, and the call is then dropped. The action string is
    // captured by value because the caller's may be gone by then.
    return [this, alive = std::weak_ptr<bool>(m_alive), action] {
        if (!alive.expired())
            performMenuAction(action);
    };
}

// ---- Showing menus -----------------------------------------------------------------------------------

std::optional<std::pair<QPointF, QPointF>> EPubWebView::extentOfCorners(const QString &corners) const
{
    // The corners arrive in the page's content coordinates and leave as points of the visible
    // area. With a content offset of (0, 200), "10,300,50,320" becomes (10, 100) and (50, 120).
    // Without a scroll view nothing is subtracted.
    const std::optional<std::pair<QPointF, QPointF>> points = pointsOf(corners);
    if (!points)
        return std::nullopt;
    const QPointF offset = innerScrollView() ? innerScrollView()->contentOffset() : QPointF();
    return std::make_pair(points->first - offset, points->second - offset);
}

// Picks the first candidate that sits in a window: the delegate's menu view, then the study
// workspace's view, then this view's own window. The result is null when the page is in no window
// either, and showMenuAt then gives up.
ui::View *EPubWebView::menuAnchorView() const
{
    if (ui::View *shown = m_delegate ? m_delegate->menuView() : nullptr; shown && shown->window())
        return shown;
    StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    if (ui::View *board = workspace ? workspace->workspaceView() : nullptr; board && board->window())
        return board;
    return window();
}

ui::View *EPubWebView::rootView() const
{
    ui::Window *shown = window();
    if (!shown)
        return nullptr;
    ui::ViewController *root = shown->rootViewController();
    // A root controller whose view is not loaded yet is passed over in favour of the window, so
    // asking for a place to show something does not load a view as a side effect.
    return root && root->isViewLoaded() ? root->view() : shown;
}

// Takes the point in this view's coordinates. Returns false if there is no anchor to show the menu
// from, otherwise what the menu itself reports.
bool EPubWebView::showMenuAt(const std::shared_ptr<ui::PopupMenu> &menu, const QPointF &point, bool atTop)
{
    ui::View *anchor = menuAnchorView();
    if (!anchor)
        return false;
    const QPointF p = convertPointTo(point, anchor);
    // A 10 by 10 square centred on the point: (100, 200) gives the corners (95, 195) and (105,
    // 205). It is kept in the anchor's coordinates and stored before the menu appears, because
    // commands chosen from the menu use it to place what they open.
    m_lastContextMenuRect = QRectF(p - QPointF(5, 5), QSizeF(10, 10));
    menu->setMenuTag(target(this));
    // Work the page armed before the menu (the new highlight's reconciliation) goes on under it.
    menu->setDelayedCallPolicy(ui::ModalOverlay::DelayedCallPolicy::KeepRunning);
    // Above the point (direction 2) or below it (1); a menu with no room there may take the other
    // side rather than show cut short.
    ui::PopoverArrowDirections directions
        = atTop ? ui::PopoverArrowDirectionDown : ui::PopoverArrowDirectionUp;
    if (ui::Window *shown = anchor->window()) {
        // The room is measured in window coordinates, which the null view argument stands for.
        // From here to the end of the block the name target means this rectangle, not the helper
        // function above.
        const QRectF target = anchor->convertRectTo(m_lastContextMenuRect, nullptr);
        const qreal need
            = menu->menuSize().height() + ui::PopoverPlacement::kArrowLength + ui::PopoverPlacement::kMargin;
        // For a menu below the point, a window 800 high and a rectangle ending at 700 leave 100.
        // If the menu with its arrow and margin needs 150, both directions are allowed; if it
        // needs 90, the requested side stays the sole choice.
        const qreal room = atTop ? target.top() : shown->bounds().height() - target.bottom();
        if (room < need)
            directions = ui::PopoverArrowDirectionDown | ui::PopoverArrowDirectionUp;
    }
    return menu->showFromRect(m_lastContextMenuRect, anchor, directions);
}

// Looks the anchor up again, since the stored rectangle has meaning just in the coordinates of the
// view that anchored the menu. A null view asks for window coordinates. With no anchor the
// rectangle is returned unconverted.
QRectF EPubWebView::lastContextMenuRectIn(ui::View *view) const
{
    ui::View *anchor = menuAnchorView();
    return anchor ? anchor->convertRectTo(m_lastContextMenuRect, view) : m_lastContextMenuRect;
}

// ---- The note menu -----------------------------------------------------------------------------------

void EPubWebView::openContextualMenuAt(const QPointF &point, bool atTop)
{
    // A page inside a hidden superview opens no menu and does not take the first responder role.
    if (superview() && superview()->isHidden())
        return;
    becomeFirstResponder();
    const std::shared_ptr<CvBookNote> note = currNote();
    // For a note that has audio, opening its menu also starts or stops the playback through the
    // delegate.
    if (note && !note->getAudioLst().isEmpty() && m_delegate)
        m_delegate->playStopAudioList(note);
    // The note may be null here; the menu is then built from the conditions that hold without one.
    showMenuAt(createMenuForNote(note), point, atTop);
}

// Gathers the state the choice of items depends on and leaves the choice to NoteMenuItems. A null
// note counts as having no text and not being hidden.
QList<NoteMenuItems::Item> EPubWebView::noteMenuItems(const std::shared_ptr<CvBookNote> &note) const
{
    NoteMenuItems::Conditions c;
    c.document = NoteMenuItems::Document::Epub;
    c.hasText = note && !note->highlight_text().isEmpty();
    c.hidden = note && note->hidden();
    c.editable = NoteEditability::isEditable(note.get());
    c.forumMode = m_delegate && m_delegate->forumMode();
    const StudyWorkspaceState *state = StudyWorkspaceState::current();
    // Without a workspace state the page is treated as shown on its own.
    c.displayMode = state ? state->displayMode() : StudyDisplayMode::DocumentOnly;
    c.quickStyles = fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles);
    const StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    const ui::View *board = workspace ? workspace->workspaceView() : nullptr;
    // The two width tests differ on purpose of the constants they use: wide takes the frame and
    // includes the limit, roomy takes the bounds and excludes it. Both are false when there is no
    // workspace view.
    c.wide = board && board->frame().width() >= NoteMenuItems::kWideWidth;
    c.roomy = board && board->bounds().width() > NoteMenuItems::kRoomyWidth;
    return NoteMenuItems::items(c);
}

// Finds the colour to mark as chosen in the menu. A temporary style not yet applied to a note goes
// first, then the note's own style, then the default for new highlights; -1 is returned when that
// default is empty.
int EPubWebView::menuColorType(const std::shared_ptr<CvBookNote> &note) const
{
    if (!m_tempHighlightStyle.isEmpty())
        return highStyleColorType(m_tempHighlightStyle);
    if (note)
        return note->highStyleColorType();
    const QString style = HighlightColorQueue::defaultStyle();
    return style.isEmpty() ? -1 : highStyleColorType(style);
}

std::shared_ptr<ui::PopupMenu> EPubWebView::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    const QColor tint = menuTint();
    const int current = menuColorType(note);
    const bool quick = fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles);
    QList<ui::PopupMenu::Item> items;
    for (const NoteMenuItems::Item &entry : noteMenuItems(note)) {
        ui::Image image;
        // An item is a colour swatch, the palette or a named picture. A slot of 0 or more means a
        // swatch, and the same test decides below where its title comes from.
        if (entry.colorSlot >= 0) {
            // A slot is a position in the colour queue, not a colour, so it is translated before
            // it is compared with the current colour type.
            const int color = HighlightColorQueue::colorOfSlot(entry.colorSlot);
            image = HighlightSwatchImages::getColorImage(CvBookNote::colorFromIndex(color), color == current);
        } else if (entry.palette) {
            image = HighlightSwatchImages::getSectorPaletteImage(quick);
        } else {
            image = ui::Image::imageNamed(entry.image);
            if (!image.isNull())
                image = image.imageWithTintColor(tint);
        }
        const QString name = entry.colorSlot >= 0
            ? localized(HighlightColorQueue::menuItemTitle(entry.colorSlot).toUtf8().constData())
            : localized(entry.title.toUtf8().constData());
        // An item whose picture cannot be found is added as text, so its command can still be
        // reached.
        if (image.isNull())
            items.append({ name, menuAction(entry.action) });
        else
            items.append(ui::PopupMenu::Item::imageItem(image, menuAction(entry.action), name));
    }
    // Building the menu has a side effect: while the web look-up is open, it is also told to
    // follow the note.
    if (m_delegate && m_delegate->webLookUpOpen())
        goWikiNote(true);
    return std::make_shared<ui::PopupMenu>(items);
}

// ---- The note menu's commands ----------------------------------------------------------------------------

void EPubWebView::withCurrentNote(
    const char *action, const std::function<void(const std::shared_ptr<CvBookNote> &)> &act)
{
    // Runs the action at once if the focused note is known. Otherwise it tries one more time after
    // kFocusedCommandMs, and drops the command if there is still no note.
    if (const std::shared_ptr<CvBookNote> note = currNote()) {
        act(note);
        return;
    }
    // The note of a highlight the page made a moment ago exists once its list is reconciled.
    fnd::DelayedCalls::perform(target(this), action, {}, kFocusedCommandMs, [this, act] {
        if (const std::shared_ptr<CvBookNote> note = currNote())
            act(note);
    });
}

void EPubWebView::goPalette()
{
    // The body may run later than the tap, so the root view and the rectangle are worked out
    // inside it. The same root serves for both, which keeps the rectangle in the coordinates of
    // the view sent with it.
    withCurrentNote("goPalette", [this](const std::shared_ptr<CvBookNote> &note) {
        ui::View *root = rootView();
        notifications().post(notif::kChangeNoteColor, target(this),
            NoteColorRequest { .notes = { note }, .rect = lastContextMenuRectIn(root), .view = root }
                .toMap());
    });
}

// The sender travels along unchanged; the menu and doCommand pass an empty one. The rectangle is
// given in the root view's coordinates.
void EPubWebView::editHashtags(const QVariant &sender)
{
    withCurrentNote("editHashtags", [this, sender](const std::shared_ptr<CvBookNote> &note) {
        notifications().post(notif::kEditTagOfNote, target(this),
            NoteTagRequest { .note = note, .sender = sender, .rect = lastContextMenuRectIn(rootView()) }
                .toMap());
    });
}

void EPubWebView::goMindMap()
{
    withCurrentNote("goMindMap", [this](const std::shared_ptr<CvBookNote> &note) {
        // The receiver expects a list under "notes", so the single note is wrapped in one.
        notifications().post(notif::kGoMindMap, target(this),
            { { QStringLiteral("notes"), QVariantList { noteValue(note) } } });
    });
}

// Acts on the note known at this moment; unlike withCurrentNote it makes no second attempt.
void EPubWebView::forumHighlight()
{
    if (const std::shared_ptr<CvBookNote> note = currNote(); note && m_delegate)
        m_delegate->addForumComment(note);
}

void EPubWebView::appendHighlight()
{
    // Waits the full delay even if a note is already focused, and looks the note up when the delay
    // ends.
    fnd::DelayedCalls::perform(target(this), "appendHighlight", {}, kFocusedCommandMs, [this] {
        if (const std::shared_ptr<CvBookNote> note = currNote(); note && m_delegate)
            m_delegate->appendSubnoteToNote(note);
    });
}

void EPubWebView::dragHighlight()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    // With no note, or a note without an id, the item is empty and the pasteboard is set to an
    // empty list, so content copied earlier does not remain there to be dragged.
    const QVariantMap item = note && !note->noteid().isEmpty() ? note->pasteboardItemForCut() : QVariantMap();
    ui::Pasteboard::generalPasteboard()->setItems(item.isEmpty() ? QList<QVariantMap>() : QList { item });
    // Posted after the pasteboard is filled, so an observer finds the item there. The point is the
    // middle of the last menu rectangle in window coordinates.
    notifications().post(notif::kCreateDraggingAtPoint, target(this),
        { { QStringLiteral("point"), lastContextMenuRectIn(nullptr).center() },
            { QStringLiteral("cut"), true } });
}

void EPubWebView::toggleShortcut()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // Stored before the refresh, because the rebuilt menu reads this setting again to choose its
    // items and the palette picture.
    defaults.setBool(!defaults.boolForKey(kQuickStyles), kQuickStyles);
    defaults.synchronize();
    refreshContextMenu();
}

void EPubWebView::copyNoteTo()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    // The delegate's current topic is used when there is a delegate, otherwise the topic of the
    // note itself. Without a note or a workspace nothing happens.
    if (note && workspace)
        workspace->selectTopicOnRect(
            QRectF(), m_delegate ? m_delegate->currTopicId() : note->topicid(), { noteValue(note) });
}

// Translates the editor's command names into the same methods the note menu uses. Names not listed
// here are ignored.
void EPubWebView::doCommand(const QString &command)
{
    static const QStringList kAddCommands { QStringLiteral("EditAddTitle"), QStringLiteral("EditAddText"),
        QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"), QStringLiteral("EditAddEvernote") };
    if (command == QLatin1String("EditDeleteNote")) {
        delHighlight();
    } else if (command == QLatin1String("EditCloneNote")) {
        copyNoteTo();
    } else if (command == QLatin1String("EditTagNote")) {
        editHashtags({});
    } else if (command == QLatin1String("EditColorNote")) {
        goPalette();
    } else if (kAddCommands.contains(command)) {
        // The five add commands share one path: noteHighlight is called first, then the
        // notification carries the command name so the receiver can tell which kind of content to
        // add.
        noteHighlight();
        notifications().post(
            notif::kNoteEditCommand, target(this), { { QStringLiteral("command"), command } });
    }
}

// ---- The selected text ---------------------------------------------------------------------------------

void EPubWebView::copy()
{
    // An empty selection leaves the pasteboard as it was.
    const QString text = selectionString();
    if (!text.isEmpty())
        ui::Pasteboard::generalPasteboard()->setString(correctSelectionText(text));
}

void EPubWebView::shareSelection(const QVariant &sender)
{
    const QString text = selectionString();
    if (text.isEmpty())
        return;
    // Shares the text in the same corrected form that copy uses.
    notifications().post(notif::kShareNote, target(this),
        { { QStringLiteral("items"), QStringList { correctSelectionText(text) } },
            { QStringLiteral("sender"), sender } });
}

void EPubWebView::speechText()
{
    const QString text = selectionString();
    // Passes the selection on as it is, without the correction applied for copying and sharing.
    if (!text.isEmpty() && m_delegate)
        m_delegate->speakText(text);
}

// In automatic dictionary mode, showing the selection menu also looks the selection up.
void EPubWebView::menuShown()
{
    if (!superview() || !m_delegate || !m_delegate->autoDictionaryMode())
        return;
    if (ui::View *pane = m_delegate->menuView()) {
        // A page lying wholly outside the delegate's menu view starts no look-up. Without such a
        // view this test is skipped.
        if (!convertRectTo(bounds(), pane).intersects(pane->bounds()))
            return;
    }
    // Cancelling the pending call first means that menus shown in quick succession lead to one
    // look-up, timed from the last of them.
    fnd::DelayedCalls::cancel(target(this), "goDictionary", {});
    fnd::DelayedCalls::perform(
        target(this), "goDictionary", {}, kFocusedCommandMs, [this] { goDictionary(); });
}
