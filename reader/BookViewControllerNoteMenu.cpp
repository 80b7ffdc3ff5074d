// The reader's note menu commands: what the items of the note menu and the pen strips of picture
// notes do (see the note menu block of BookViewController.h), and the items a note's menu offers.
// The menus themselves are the reader's ReaderMenus part. Every notification here is posted with
// the reader as object.
#include "reader/BookViewController.h"

#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderMenus.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"
#include "reader/SelectionCommands.h"

namespace {

const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

void post(const BookViewController *reader, const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(reader), info);
}

QVariant noteValue(const std::shared_ptr<CvBookNote> &note)
{
    return QVariant::fromValue(note);
}

QVariant viewValue(ui::View *view)
{
    return QVariant::fromValue(static_cast<void *>(view));
}

// The commands that open the card editor and hand it the command.
const QStringList kEditorCommands { QStringLiteral("EditAddTitle"), QStringLiteral("EditAddText"),
    QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"), QStringLiteral("EditAddEvernote") };

} // namespace

// ---- Opening the menu -------------------------------------------------------------------------

void BookViewController::openNoteEditContextMenu(std::shared_ptr<CvBookNote> note)
{
    m_menus->openNoteEditContextMenu(std::move(note));
}

QList<NoteMenuItems::Item> BookViewController::noteMenuItems(const std::shared_ptr<CvBookNote> &note) const
{
    if (!note)
        return {};
    ui::View *workspace = m_hosts.workspace ? m_hosts.workspace->workspaceView() : nullptr;
    NoteMenuItems::Conditions c;
    c.hasPicture = !note->highlight_pic().isEmpty();
    c.hasText = !note->highlight_text().isEmpty();
    c.hidden = note->hidden();
    c.editable = isNoteEditable(note.get());
    c.forumMode = m_forumMode;
    c.displayMode = studyDisplayMode();
    c.wide = workspace && workspace->frame().width() >= NoteMenuItems::kWideWidth;
    c.roomy = workspace && workspace->bounds().width() > NoteMenuItems::kRoomyWidth;
    c.quickStyles = fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles);
    return NoteMenuItems::items(c);
}

std::shared_ptr<ui::PopupMenu> BookViewController::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    return m_menus->createMenuForNote(note);
}

void BookViewController::closeNoteEditContextMenu()
{
    m_menus->closeNoteEditContextMenu();
}

void BookViewController::showContextMenu(bool show)
{
    m_menus->showContextMenu(show);
}

const QList<std::shared_ptr<ui::View>> &BookViewController::contextMenuLst() const
{
    return m_menus->contextMenuLst();
}

std::shared_ptr<CvBookNote> BookViewController::visibleFocusNote() const
{
    // An EPUB page view answers for its own focus note; EPUB books are not shown yet.
    ui::View *own = readerView();
    if (!focusNote() || !own || m_epub)
        return nullptr;
    const QPointF point = getContextPoint(
        SelectionPiece::fromList(focusNote()->userData().value(QStringLiteral("selLst")).toList()), nullptr);
    return own->bounds().contains(point) ? focusNote() : nullptr;
}

// ---- Commands ---------------------------------------------------------------------------------

void BookViewController::doCommand(const QString &command)
{
    // An EPUB page view runs its own commands; EPUB books are not shown yet.
    if (m_epub || !pdfHandle())
        return;
    // A command from a key or the menu bar stands for a choice from the note menu, which closes
    // as a choice does: left open, it would sit over the card editor and hold the keys meant for it.
    m_menus->dismissShownMenu();
    if (command == QLatin1String("EditDeleteNote")) {
        m_commands->delHighlight({});
    } else if (command == QLatin1String("EditCloneNote")) {
        copyNoteTo({});
    } else if (command == QLatin1String("EditTagNote")) {
        editHashtags({});
    } else if (command == QLatin1String("EditColorNote")) {
        goPalette({});
    } else if (kEditorCommands.contains(command) && focusNote()) {
        noteHighlight({});
        post(this, notif::kNoteEditCommand, { { QStringLiteral("command"), command } });
    }
}

void BookViewController::highStyleColor0(const QVariant &)
{
    setColorType(0);
}

void BookViewController::highStyleColor1(const QVariant &)
{
    setColorType(1);
}

void BookViewController::highStyleColor2(const QVariant &)
{
    setColorType(2);
}

void BookViewController::highStyleColor3(const QVariant &)
{
    setColorType(3);
}

void BookViewController::setFillType0(const QVariant &)
{
    setFillType(0);
}

void BookViewController::setFillType1(const QVariant &)
{
    setFillType(1);
}

void BookViewController::setFillType2(const QVariant &)
{
    setFillType(2);
}

void BookViewController::noteHighlight(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    closeHighlightEdit();
    const std::shared_ptr<ReaderPane> pane = readerPane();
    const ui::GestureRecognizer *doubleClickRecognizer = m_gestures->oneFingerDoubleClick();
    const bool doubleClick
        = doubleClickRecognizer && sender.value<void *>() == static_cast<const void *>(doubleClickRecognizer);
    post(this, notif::kPopupEditNote,
        { { QStringLiteral("note"), noteValue(note) },
            { QStringLiteral("hasNoteLine"), pane && pane->notemode() != 0 },
            { QStringLiteral("autoAddText"), doubleClick } });
}

void BookViewController::appendHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        appendSubnoteToNote(note);
}

void BookViewController::editPenHighlight(const QVariant &)
{
    if (!focusNote())
        return;
    if (const std::shared_ptr<ReaderPane> pane = readerPane())
        pane->showBar(true);
    penHighlight(std::nullopt);
    setHighlightMode(m_highlightMode | 4);
}

void BookViewController::penHighlight(const QPointF &point)
{
    penHighlight(std::optional<QPointF>(point));
}

void BookViewController::penHighlight(const std::optional<QPointF> &point)
{
    if (m_highlightViewController && !m_highlightViewController->nonTouched())
        return;
    std::shared_ptr<CvBookNote> note = visibleFocusNote();
    if (!note && point) {
        const std::shared_ptr<PDFPageScrollView> container = currPageViewOfPoint(*point);
        PDFPageView *page = container ? container->imageView() : nullptr;
        ui::View *own = readerView();
        if (page && own) {
            const QPointF onPage = page->viewToCvt(own->convertPointTo(*point, page));
            std::shared_ptr<CvBookNote> hit = page->hitNote(onPage, true);
            if (hit && !hit->highlight_pic().isEmpty() && isNoteEditable(hit.get()))
                note = std::move(hit);
        }
    }
    if (note || !m_highlightViewController)
        editHighlight(note);
    if (point && m_highlightViewController)
        m_highlightViewController->setNonTouched(false);
}

void BookViewController::editHashtags(const QVariant &sender)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    post(this, notif::kEditTagOfNote,
        { { QStringLiteral("note"), noteValue(note) }, { QStringLiteral("sender"), sender },
            { QStringLiteral("rect"), m_menus->lastContextMenuRectInRoot() } });
}

void BookViewController::goMindMap(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        post(this, notif::kGoMindMap, { { QStringLiteral("notes"), QVariantList { noteValue(note) } } });
}

void BookViewController::goPalette(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    ui::View *root = m_hosts.workspace ? m_hosts.workspace->rootView() : nullptr;
    post(this, notif::kChangeNoteColor,
        { { QStringLiteral("rect"), m_menus->lastContextMenuRectInRoot() },
            { QStringLiteral("notes"), QVariantList { noteValue(note) } },
            { QStringLiteral("view"), viewValue(root) } });
}

void BookViewController::forumHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = focusNote())
        post(this, notif::kAddForumComment, { { QStringLiteral("note"), noteValue(note) } });
}

void BookViewController::dragHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return;
    const QVariantMap item = note->pasteboardItemForCut();
    ui::Pasteboard::generalPasteboard()->setItems(item.isEmpty() ? QList<QVariantMap>() : QList { item });
    ui::View *anchor = m_menus->menuAnchorView();
    const QPointF centre = m_menus->lastContextMenuRect().center();
    post(this, notif::kCreateDraggingAtPoint,
        { { QStringLiteral("point"), anchor ? anchor->convertPointTo(centre, nullptr) : centre },
            { QStringLiteral("cut"), true } });
}

void BookViewController::toggleShortcut(const QVariant &)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(!defaults.boolForKey(kQuickStyles), kQuickStyles);
    defaults.synchronize();
    openNoteEditContextMenu(focusNote());
}

void BookViewController::copyNoteTo(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (note && pane)
        pane->selectTopicOnRect(QRectF(), m_currTopicId, { noteValue(note) });
}

// ---- Pen strips and popovers ------------------------------------------------------------------

std::shared_ptr<CvContextMenu> BookViewController::getContextMenuOfNote(
    const std::shared_ptr<CvBookNote> &note, int pageNo)
{
    return m_menus->getContextMenuOfNote(note, pageNo);
}

void BookViewController::popoverControllerDidDismissPopover()
{
    m_popover.reset();
}
