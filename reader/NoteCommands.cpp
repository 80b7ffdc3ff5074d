/*
 * Carries out what the user picks for the focus note, from the note menu or by key. The commands
 * ask the reader for the focus note when they run, then either act through the Reader interface or
 * post a notification carrying the note for another part to handle. Colour and fill choices meet
 * in restyleFocusNote, which changes the note inside one edit, makes the style the new default and
 * then refreshes pages and panes. Key commands are mapped onto the same methods with an empty
 * sender, so both routes behave alike.
 */
#include "reader/NoteCommands.h"

#include "base/views/HighlightSwatchImages.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTagRequest.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderMenus.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"

namespace {

// User defaults key read when the menu's items are chosen and flipped by toggleShortcut.
const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

// Wraps the shared pointer itself, so the note stays alive as long as the notification's info
// does. Receivers must take it out as the same shared pointer type.
QVariant noteValue(const std::shared_ptr<CvBookNote> &note)
{
    return QVariant::fromValue(note);
}

// The commands that open the card editor and hand it the command.
const QStringList kEditorCommands { QStringLiteral("EditAddTitle"), QStringLiteral("EditAddText"),
    QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"), QStringLiteral("EditAddEvernote") };

} // namespace

NoteCommands::NoteCommands(
    std::unique_ptr<Reader> reader, ReaderMenus &menus, const ReaderHosts &hosts, const void *readerTag)
    : m_reader(std::move(reader))
    , m_menus(menus)
    , m_hosts(hosts)
    , m_readerTag(readerTag)
{
}

NoteCommands::~NoteCommands() = default;

void NoteCommands::post(const QString &name, const QVariantMap &info) const
{
    fnd::NotificationCenter::defaultCenter().post(name, m_readerTag, info);
}

// ---- The menu's items ---------------------------------------------------------------------------

QList<NoteMenuItems::Item> NoteCommands::noteMenuItems(const std::shared_ptr<CvBookNote> &note) const
{
    if (!note)
        return {};
    // Without a workspace view both width conditions below stay false, and the menu is chosen as
    // for a narrow window.
    ui::View *workspace = m_hosts.workspace ? m_hosts.workspace->workspaceView() : nullptr;
    NoteMenuItems::Conditions c;
    c.hasPicture = !note->highlight_pic().isEmpty();
    c.hasText = !note->highlight_text().isEmpty();
    c.hidden = note->hidden();
    c.editable = m_reader->isNoteEditable(note.get());
    c.forumMode = m_reader->forumMode();
    c.displayMode = m_reader->displayMode();
    // The two limits differ at the edge: a width of exactly kWideWidth counts as wide, one of
    // exactly kRoomyWidth does not count as roomy.
    c.wide = workspace && workspace->frame().width() >= NoteMenuItems::kWideWidth;
    c.roomy = workspace && workspace->bounds().width() > NoteMenuItems::kRoomyWidth;
    c.quickStyles = fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles);
    return NoteMenuItems::items(c);
}

std::shared_ptr<CvBookNote> NoteCommands::visibleFocusNote() const
{
    // An EPUB page view answers for its own focus note; EPUB books are not shown yet.
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    ui::View *own = m_reader->view();
    if (!focus || !own || m_reader->showsEpub())
        return nullptr;
    // The note's selection pieces are kept in its user data under "selLst". When no visible page
    // holds them the reader answers (-1, -1), which lies outside bounds that start at the origin,
    // so the note counts as not visible.
    const QPointF point = m_reader->menuPoint(
        SelectionPiece::fromList(focus->userData().value(QStringLiteral("selLst")).toList()));
    return own->bounds().contains(point) ? focus : nullptr;
}

// ---- Key commands -------------------------------------------------------------------------------

void NoteCommands::doCommand(const QString &command)
{
    // An EPUB page view runs its own commands; EPUB books are not shown yet.
    if (m_reader->showsEpub() || !m_reader->showsPdf())
        return;
    // A command from a key or the menu bar stands for a choice from the note menu, which closes
    // as a choice does: left open, it would sit over the card editor and hold the keys meant for it.
    m_menus.dismissShownMenu();
    if (command == QLatin1String("EditDeleteNote")) {
        m_reader->deleteFocusNote();
    } else if (command == QLatin1String("EditCloneNote")) {
        copyNoteTo({});
    } else if (command == QLatin1String("EditTagNote")) {
        editHashtags({});
    } else if (command == QLatin1String("EditColorNote")) {
        // The focus note is checked here as well as in noteHighlight, because the second post
        // would otherwise go out with no card editor opened for it. The order matters too: the
        // editor is asked for first, then handed the command.
        goPalette({});
    } else if (kEditorCommands.contains(command) && m_reader->focusNote()) {
        noteHighlight({});
        post(notif::kNoteEditCommand, { { QStringLiteral("command"), command } });
    }
}

// ---- The menu's commands ------------------------------------------------------------------------

void NoteCommands::highStyleColor0(const QVariant &)
{
    setColorType(0);
}

void NoteCommands::highStyleColor1(const QVariant &)
{
    setColorType(1);
}

void NoteCommands::highStyleColor2(const QVariant &)
{
    setColorType(2);
}

void NoteCommands::highStyleColor3(const QVariant &)
{
    setColorType(3);
}

void NoteCommands::setFillType0(const QVariant &)
{
    setFillType(0);
}

void NoteCommands::setFillType1(const QVariant &)
{
    setFillType(1);
}

void NoteCommands::setFillType2(const QVariant &)
{
    setFillType(2);
}

void NoteCommands::noteHighlight(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!note)
        return;
    // Closing the drawing editor stores what was drawn, so it comes before the card editor is
    // asked to open on the note.
    m_reader->closeDrawingEditor();
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    post(notif::kPopupEditNote,
        { { QStringLiteral("note"), noteValue(note) },
            { QStringLiteral("hasNoteLine"), pane && pane->notemode() != 0 },
            { QStringLiteral("autoAddText"), m_reader->isDoubleClick(sender) } });
}

void NoteCommands::appendHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote())
        m_reader->appendComment(note);
}

// The drawing editor is opened before the pen is turned on. Passing no point skips the search
// under a point and leaves the editor's untouched mark alone, so a later penHighlight can still
// move it to another note.
void NoteCommands::editPenHighlight(const QVariant &)
{
    if (!m_reader->focusNote())
        return;
    if (const std::shared_ptr<ReaderPane> pane = m_reader->pane())
        pane->showBar(true);
    penHighlight(std::nullopt);
    m_reader->turnDrawingPenOn();
}

void NoteCommands::penHighlight(const std::optional<QPointF> &point)
{
    // An editor the user has already touched stays as it is, so a drawing in progress is not
    // replaced.
    if (const HighlightViewController *editor = m_reader->drawingEditor(); editor && !editor->nonTouched())
        return;
    std::shared_ptr<CvBookNote> note = visibleFocusNote();
    if (!note && point) {
        PDFPageView *page = m_reader->pageViewAt(*point);
        ui::View *own = m_reader->view();
        if (page && own) {
            // The point is in the reader's view while hitNote expects page coordinates, so it goes
            // first into the page view and from there into the page.
            const QPointF onPage = page->viewToCvt(own->convertPointTo(*point, page));
            std::shared_ptr<CvBookNote> hit = page->hitNote(onPage, true);
            // Only a note that has a picture and may be edited is taken; with any other hit the
            // editor opens for a new drawing or stays as it is.
            if (hit && !hit->highlight_pic().isEmpty() && m_reader->isNoteEditable(hit.get()))
                note = std::move(hit);
        }
    }
    // With no note found, an untouched editor that is already open is kept instead of being opened
    // again. A note found does reopen it, on that note.
    if (note || !m_reader->drawingEditor())
        m_reader->editDrawing(note);
    // The editor is asked for again because editDrawing may just have created it. Clearing the
    // mark makes later calls return at the check at the top.
    if (HighlightViewController *editor = m_reader->drawingEditor(); point && editor)
        editor->setNonTouched(false);
}

void NoteCommands::editHashtags(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!note)
        return;
    post(notif::kEditTagOfNote,
        NoteTagRequest { .note = note, .sender = sender, .rect = m_menus.lastContextMenuRectInRoot() }
            .toMap());
}

void NoteCommands::goMindMap(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote())
        post(notif::kGoMindMap, { { QStringLiteral("notes"), QVariantList { noteValue(note) } } });
}

void NoteCommands::goPalette(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!note)
        return;
    // The view may be null when there is no workspace; the request is posted all the same.
    ui::View *root = m_hosts.workspace ? m_hosts.workspace->rootView() : nullptr;
    post(notif::kChangeNoteColor,
        NoteColorRequest { .notes = { note }, .rect = m_menus.lastContextMenuRectInRoot(), .view = root }
            .toMap());
}

void NoteCommands::forumHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote())
        post(notif::kAddForumComment, { { QStringLiteral("note"), noteValue(note) } });
}

void NoteCommands::dragHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!note)
        return;
    const QVariantMap item = note->pasteboardItemForCut();
    // The pasteboard is filled before the drag is announced, so whoever starts the drag can find
    // the item there. An empty item clears the pasteboard rather than leaving earlier content to
    // be dragged.
    ui::Pasteboard::generalPasteboard()->setItems(item.isEmpty() ? QList<QVariantMap>() : QList { item });
    ui::View *anchor = m_menus.menuAnchorView();
    const QPointF centre = m_menus.lastContextMenuRect().center();
    // Without an anchor view the centre of the menu's rect is passed on unconverted.
    post(notif::kCreateDraggingAtPoint,
        { { QStringLiteral("point"), anchor ? anchor->convertPointTo(centre, nullptr) : centre },
            { QStringLiteral("cut"), true } });
}

void NoteCommands::toggleShortcut(const QVariant &)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The setting is flipped before the menu is reopened, since noteMenuItems reads it when it
    // chooses the items.
    defaults.setBool(!defaults.boolForKey(kQuickStyles), kQuickStyles);
    defaults.synchronize();
    m_menus.openNoteEditContextMenu(m_reader->focusNote());
}

void NoteCommands::copyNoteTo(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    if (note && pane)
        pane->selectTopicOnRect(QRectF(), m_reader->topicId(), { noteValue(note) });
}

// ---- Colours from the colour queue --------------------------------------------------------------

QString NoteCommands::getHighlightStyleFromColorType(int colorType, int fillType)
{
    return HighlightStyle::styleName(colorType, fillType);
}

void NoteCommands::setColorType(int slot, bool refreshNote)
{
    // A slot is a place in the queue, not a colour: the queue translates it into the colour index
    // that style names are built from.
    const int color = HighlightColorQueue::colorOfSlot(slot);
    if (!refreshNote) {
        // Only the colour part of the default style is replaced; its fill is read out of the old
        // name and built into the new one.
        const int fill = HighlightStyle::fillTypeOfStyle(HighlightColorQueue::defaultStyle());
        HighlightColorQueue::setDefaultStyle(getHighlightStyleFromColorType(color, fill));
        return;
    }
    // The colour came from the queue, so the queue keeps its order.
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote())
        restyleFocusNote(getHighlightStyleFromColorType(color, note->highStyleFillType()));
}

void NoteCommands::setFillType(int fill)
{
    // The counterpart of setColorType: the note keeps its colour index and only the fill changes.
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote())
        restyleFocusNote(getHighlightStyleFromColorType(note->highStyleColorType(), fill));
}

// Needs a focus note and does not check for one; setColorType and setFillType call it only after
// finding one.
void NoteCommands::restyleFocusNote(const QString &style)
{
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    const QString topicid = note->topicid();
    // The edit is opened before the note is touched, so that the new style and date belong to the
    // same undo step. Changes made ahead of it would fall outside that step.
    EditCommit edit(QStringLiteral("changeNoteStyle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
    note->setHighlight_style(style);
    note->setNote_date(fnd::Clock::now());
    // Later highlights start from this style, and setColorType reads its fill when it changes the
    // default alone.
    HighlightColorQueue::setDefaultStyle(style);
    edit.commit();

    // The redraw waits for the commit, so pages and panes are refreshed from the finished change.
    // This reader's own page views are redrawn directly; the panes are told which notebook
    // changed, with the reader's tag as the sender.
    for (PDFPageView *page : m_reader->pageViews())
        page->refreshUserLayer();
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, m_readerTag);
}

void NoteCommands::updateColorQueueMenu()
{
    // The menu controller is shared between readers, so only the active one fills it in.
    if (!m_reader->isActiveReader())
        return;
    // Seeding comes before the loop, which reads a colour for every slot.
    HighlightColorQueue::seedIfMissing();
    ui::MenuController &menu = ui::MenuController::shared();
    for (int slot = 0; slot < HighlightColorQueue::kSlots; ++slot) {
        // Each slot goes from colour index to RGBA value to swatch picture. The picture is
        // attached by title, so the menu's items must carry exactly the titles menuItemTitle
        // returns.
        const RgbaColor color = CvBookNote::colorFromIndex(HighlightColorQueue::colorOfSlot(slot));
        menu.setImageForTitle(HighlightColorQueue::menuItemTitle(slot),
            HighlightSwatchImages::getColorImage(color, false).qimage());
    }
}
