// The tool bars' own commands: the new-card menu, opening a note's card, going to a note's book
// page, the hidden notes, undo and redo.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "model/NoteInfo.h"
#include "notebook/NotebookPaneHost.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopoverPlacement.h"
#include "review/HiddenNotesController.h"

namespace {

// Gives the note of the first selected entry that has a note view, in the order of the canvas's
// selection list. Entries without a view are skipped, but the search stops at the first view even
// if its note() is null. A null canvas or an empty selection gives null, so callers can pass
// mindmapView() unchecked.
std::shared_ptr<CvBookNote> firstSelectedMapNote(const MindMapCanvas *canvas)
{
    if (!canvas)
        return nullptr;
    for (const MindMapSelEntry &entry : canvas->selViewLst())
        if (entry.note)
            return entry.note->note();
    return nullptr;
}

// Sets the side-by-side layout whatever the present one is, while comment() leaves only the
// notebook-only layout. Without a current workspace it does nothing.
void showDocumentBeside()
{
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
}

} // namespace

// ---- The new-card menu -------------------------------------------------------------------------

void NoteSearchViewController::newGroup(ui::View *sender)
{
    // Whatever popover is up goes first, because the menu is itself shown through presentPopover()
    // at the end.
    dismissPopover(true);
    if (!isViewLoaded())
        return;
    // The rows' handlers capture the raw pane pointer and may still be held when the pane is gone,
    // so each tests this weak pointer before touching it. A shared pointer in its place would let
    // the menu keep the pane alive.
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    struct Item
    {
        const char *title;
        void (NoteSearchViewController::*run)(ui::View *);
        const char *command; // the key command the item needs; null: always enabled
    };
    // The free card has no member pointer because newGroupFree() takes no sender and so doesn't
    // fit the run field. Its handler calls that method directly when run is null.
    const Item items[] = {
        { "New free card", nullptr, nullptr },
        { "New child card", &NoteSearchViewController::newGroupChild, "NewChildNote" },
        { "New sibling card", &NoteSearchViewController::newGroupSibling, "NewSiblingNote" },
        { "New parent card", &NoteSearchViewController::newGroupParent, "EditGroupNotes" },
    };
    QVariantList table;
    for (const Item &item : items) {
        QVariantMap command;
        command.insert(QStringLiteral("title"), localized(item.title));
        // Worked out once, while the menu is built. For the child card it is true when
        // canProcessKeyDown("NewChildNote") is false; the free card's null command ends the test
        // early and leaves the row enabled.
        command.insert(QStringLiteral("disabled"),
            item.command && !canProcessKeyDown(QString::fromLatin1(item.command), 0, nullptr));
        const auto run = item.run;
        command.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([this, weakSelf, run](const QVariant &, const QVariant &) {
                    if (!weakSelf.lock())
                        return;
                    if (run)
                        (this->*run)(nullptr);
                    else
                        newGroupFree();
                })));
        table.append(command);
    }
    auto menu = std::make_shared<CvUIMenuController>();
    menu->commandTable = table;
    menu->rowHeight = qint32(m_style.newCardMenuRowHeight);
    // The height follows the number of rows, so the four items give four times
    // newCardMenuRowHeight. The menu and its popover get the same size.
    const QSizeF size(m_style.newCardMenuWidth, m_style.newCardMenuRowHeight * table.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    auto popover = std::make_shared<CvUIPopoverController>(menu);
    popover->setPopoverPreferContentSize(size);
    // The sender's bounds in the pane's coordinates; without a sender the popover gets an empty
    // anchor.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    presentPopover(std::move(popover), PopoverKind::NewCardMenu, anchor);
}

void NoteSearchViewController::newGroupChild(ui::View *)
{
    // The card is made by the same named command the keyboard uses. It is tested again here
    // because the menu's disabled flag dates from when the menu was built, and the method can also
    // be called without the menu. The sender isn't used, so the menu may pass null.
    dismissPopover(true);
    const QString command = QStringLiteral("NewChildNote");
    if (canProcessKeyDown(command, 0, nullptr))
        keyDown(command, 0);
}

void NoteSearchViewController::newGroupSibling(ui::View *)
{
    dismissPopover(true);
    const QString command = QStringLiteral("NewSiblingNote");
    if (canProcessKeyDown(command, 0, nullptr))
        keyDown(command, 0);
}

void NoteSearchViewController::newGroupParent(ui::View *)
{
    // The parent card goes by the command name EditGroupNotes, which must match the name in
    // newGroup()'s table, or the row's enabled state and its action would follow different
    // commands.
    dismissPopover(true);
    const QString command = QStringLiteral("EditGroupNotes");
    if (canProcessKeyDown(command, 0, nullptr))
        keyDown(command, 0);
}

// ---- A note's card and its book ----------------------------------------------------------------

void NoteSearchViewController::comment(ui::View *)
{
    // Only the notebook-only layout is changed here; a document-only or side-by-side layout stays
    // as it is. This happens before it is known whether a card will be opened or cancelled.
    StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (workspace && workspace->displayMode() == StudyDisplayMode::NotebookOnly)
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    // The map's note is only the first choice: when an outline exists too and its current row has
    // a note, that note replaces it below.
    std::shared_ptr<CvBookNote> note = m_noteMindMap ? firstSelectedMapNote(mindmapView()) : nullptr;
    if (DigestTableView *outline = m_noteTableView.get()) {
        if (const auto row = outline->selIndexPath()) {
            const NoteInfoList &infos = outline->infoLst();
            // The row index comes from the outline's selection and is checked against the list
            // before use. With five infos, row 5 fails 5 < 5 and the map's note, if there is one,
            // stands. Null infos and infos without a note are passed over in the same way.
            if (row->row >= 0 && row->row < infos.size() && infos.at(row->row) && infos.at(row->row)->note)
                note = infos.at(row->row)->note;
        }
    }
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    const StudyPaneQuestions *panes = StudyPaneQuestions::current();
    // With a card editor already open the command posts the cancel notice and stops, so the same
    // button serves to open and to cancel. The note found above isn't used then.
    if (panes && panes->cardEditorOpen()) {
        center.post(notif::kCancelEditNote, self);
        return;
    }
    // Without a selected note the notice still goes out, with no "note" key, so an observer has to
    // cope with its absence.
    QVariantMap info;
    if (note)
        info.insert(QStringLiteral("note"), QVariant::fromValue(note));
    center.post(notif::kPopupEditNote, self, info);
}

void NoteSearchViewController::goBook(ui::View *)
{
    if (isEditing())
        edit();
    // The layout changes before the note is looked up, so the document comes up beside the
    // notebook even when no note is in focus and nothing is posted.
    showDocumentBeside();
    std::shared_ptr<CvBookNote> note;
    // The outline decides alone when it exists: if it has no focus note, the map's selection isn't
    // tried and the method ends.
    if (m_noteTableView)
        note = m_noteTableView->getFocusNote();
    else
        note = firstSelectedMapNote(mindmapView());
    if (!note)
        return;
    // The id sent is noteidOnBook(), not the plain noteid(), and the topic id is the note's own
    // rather than the pane's m_currTopic.
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, static_cast<const void *>(this),
        { { QStringLiteral("noteid"), note->noteidOnBook() }, { QStringLiteral("topicid"), note->topicid() },
            { QStringLiteral("noselect"), false } });
}

// ---- Hidden notes, undo and redo ---------------------------------------------------------------

void NoteSearchViewController::viewHidden(ui::View *sender)
{
    if (!isViewLoaded())
        return;
    // The list unhides notes of this pane's notebook and closes the popover after an unhide.
    const std::weak_ptr<ui::ViewController> self = weak_from_this();
    // The callback holds the pane weakly because the pane presents the popover that contains this
    // list. The locked pointer keeps the pane alive while the popover is dismissed, and the static
    // cast holds because the weak pointer was taken from this object.
    auto list = std::make_shared<HiddenNotesController>(m_currTopic, [self] {
        if (const auto pane = std::static_pointer_cast<NoteSearchViewController>(self.lock()))
            pane->dismissPopover(true);
    });
    list->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    auto navigation = std::make_shared<ui::NavigationController>(list);
    // The style is a copy, so the new colours take effect only through setStyle() below. The title
    // colour is used for the bar's tint as well.
    ui::NavigationBarStyle bar = navigation->navigationBar()->style();
    bar.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar.title = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    navigation->navigationBar()->setStyle(bar);
    navigation->navigationBar()->setTintColor(bar.title);
    // The list starts under the bar, not behind it.
    navigation->navigationBar()->setTranslucent(false);
    auto popover = std::make_shared<CvUIPopoverController>(navigation);
    popover->setPopoverPreferContentSize(m_style.hiddenNotesSize);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    // Only vertical arrows are allowed, which keeps the list above or below the button rather than
    // at its side.
    presentPopover(std::move(popover), PopoverKind::HiddenNotes, anchor, nullptr,
        ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown);
}

void NoteSearchViewController::undo(ui::View *)
{
    // The pane keeps no edit history of its own: undo and redo are passed to the host, and without
    // a host they do nothing.
    if (NotebookPaneHost *host = m_host)
        host->undoLastEdit();
}

void NoteSearchViewController::redo(ui::View *)
{
    if (NotebookPaneHost *host = m_host)
        host->redoLastEdit();
}

// ---- The reader pane's switcher and settings ---------------------------------------------------

void NoteSearchViewController::listNotebooks(ui::View *sender)
{
    // The switcher, the board panel and the cloud settings belong to the host too. Where a sender
    // is passed on, it goes unchanged and may be null.
    if (NotebookPaneHost *host = m_host)
        host->showNotebookSwitcher(sender);
}

void NoteSearchViewController::goBack(ui::View *)
{
    if (NotebookPaneHost *host = m_host)
        host->showBoardPanel();
}

void NoteSearchViewController::evernoteSetting(ui::View *sender)
{
    if (NotebookPaneHost *host = m_host)
        host->showCloudSettings(sender);
}

void NoteSearchViewController::cloneNotes(ui::View *)
{
    dismissPopover(true);
}
