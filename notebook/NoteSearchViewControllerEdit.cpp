// The multi-edit mode's buttons and its edit menu, and the commands on the selected notes that the
// pane hands to the view holding the selection: the outline whenever it shows (in the hybrid
// layout too, the two selections follow each other), else the map's canvas.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/NoteInfo.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/Window.h"

const QString NoteSearchViewController::kEditMenuPromptedKey = QStringLiteral("corvane_editmenu_prompted");

// ---- The buttons of the mode -------------------------------------------------------------------

void NoteSearchViewController::refreshButtonForEditMode()
{
    NotebookPaneViews &v = m_views;
    // The select-all button stands for the whole set: while it is null, the other buttons are
    // taken as not made yet and nothing is touched.
    if (!v.selallBtn)
        return;
    const bool editing = isEditing();
    v.selallBtn->setHidden(!editing);
    v.selallBack->setHidden(!editing);
    // The snippet button never shows together with select-all, since editing rules it out. Outside
    // editing it needs segment 1 or the mixed layout: with segment 0 and isMixMode() true it
    // shows, with segment 0 alone it doesn't.
    const bool snippet = !editing && (v.segControl->selectedSegmentIndex() == 1 || isMixMode());
    v.snippetBtn->setHidden(!snippet);
    v.snippetBack->setHidden(!snippet);
    delayUpdateIndentStatus();
}

int NoteSearchViewController::selectionCount() const
{
    // The map is counted first and the outline only when there is no canvas. Most commands below
    // prefer the outline instead, so in the hybrid layout the count fits them only as long as the
    // two selections agree.
    if (const MindMapCanvas *canvas = mindmapView())
        return int(canvas->selViewLst().size());
    return m_noteTableView ? int(m_noteTableView->indexPathsForSelectedRows().size()) : 0;
}

// ---- The edit menu -----------------------------------------------------------------------------

void NoteSearchViewController::editMenu(ui::View *sender)
{
    if (!isViewLoaded())
        return;
    // Count and editability are read once, when the menu opens; a later change of selection
    // doesn't alter the rows already built.
    const int n = selectionCount();
    const bool editable = isSelectionEditable();
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    struct Item
    {
        const char *title;
        const char *image;
        void (NoteSearchViewController::*run)(ui::View *);
        bool disabled;
    };
    // With no note selected all rows are disabled. With one editable note only Merge is, because
    // it needs two (1 < 2). When the selection isn't editable, LinkNote and Copy to stay enabled,
    // as they are the rows that don't ask for it.
    const Item items[] = {
        { "Color", "paint_palette50", &NoteSearchViewController::multicolor, n == 0 || !editable },
        { "Hashtag", "tag50", &NoteSearchViewController::multitag, n == 0 || !editable },
        { "Merge", "merge50", &NoteSearchViewController::multimerge, n < 2 || !editable },
        { "ReGroup", "group64", &NoteSearchViewController::regroup, n == 0 || !editable },
        { "LinkNote", "link50", &NoteSearchViewController::copylink, n == 0 },
        { "CutNote", "cut50", &NoteSearchViewController::cutnote, n == 0 || !editable },
        { "Copy to", "copy50", &NoteSearchViewController::multicopy, n == 0 },
        { "DeleteHighlight", "trash50", &NoteSearchViewController::multidel, n == 0 || !editable },
        { "Hide", "hide50", &NoteSearchViewController::hide, n == 0 || !editable },
    };
    QVariantList table;
    for (const Item &item : items) {
        QVariantMap command;
        command.insert(QStringLiteral("title"), localized(item.title));
        command.insert(QStringLiteral("image"), QString::fromLatin1(item.image));
        command.insert(QStringLiteral("disabled"), item.disabled);
        const auto run = item.run;
        // Each handler runs its command with a null sender, so a command that needs a view to
        // point at must find one itself, as multicolor() and multitag() do. The weak pointer
        // guards the captured pane as in newGroup().
        command.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([this, weakSelf, run](const QVariant &, const QVariant &) {
                    if (weakSelf.lock())
                        (this->*run)(nullptr);
                })));
        table.append(command);
    }
    auto menu = std::make_shared<CvUIMenuController>();
    menu->commandTable = table;
    menu->rowHeight = qint32(m_style.editMenuRowHeight);
    const QSizeF size(m_style.editMenuWidth, m_style.editMenuRowHeight * table.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    auto popover = std::make_shared<CvUIPopoverController>(menu);
    popover->setPopoverPreferContentSize(size);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    // The arrow may only point down, so the menu stands above its button.
    presentPopover(std::move(popover), PopoverKind::EditMenu, anchor, nullptr, ui::PopoverArrowDirectionDown);
}

// ---- Commands on the selection -----------------------------------------------------------------

void NoteSearchViewController::regroup(ui::View *)
{
    // Regroup and merge share multiGroup(); the flag tells them apart, false here and true for
    // merge. The edit menu is dismissed before the command runs, as in the other commands of this
    // group, so that it is out of the way of whatever the command shows.
    dismissPopover(false);
    if (m_noteTableView)
        m_noteTableView->multiGroup(false);
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiGroup(false);
}

void NoteSearchViewController::multimerge(ui::View *)
{
    dismissPopover(false);
    if (m_noteTableView)
        m_noteTableView->multiGroup(true);
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiGroup(true);
}

void NoteSearchViewController::multidel(ui::View *)
{
    dismissPopover(false);
    if (m_noteTableView)
        m_noteTableView->multiDelete();
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiDelete();
}

void NoteSearchViewController::multicopy(ui::View *sender)
{
    // Called from the edit menu the sender is null and is handed on as it is; unlike multicolor(),
    // no button is put in its place.
    dismissPopover(false);
    if (m_noteTableView)
        m_noteTableView->multiCopyTo(sender);
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiCopyTo(sender);
}

void NoteSearchViewController::hide(ui::View *)
{
    dismissPopover(false);
    if (m_noteTableView)
        m_noteTableView->multiHide();
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiHide();
}

void NoteSearchViewController::multicolor(ui::View *sender)
{
    dismissPopover(false);
    // The edit menu passes no sender, and the popover it sat in has just been dismissed, so the
    // pane's own edit button becomes the view to point at.
    if (!sender)
        sender = m_views.editmenuBtn.get();
    if (m_noteTableView)
        m_noteTableView->multiColor(sender);
    else if (MindMapCanvas *canvas = mindmapView())
        canvas->multiColor(sender);
}

void NoteSearchViewController::multitag(ui::View *sender)
{
    dismissPopover(false);
    if (!sender)
        sender = m_views.editmenuBtn.get();
    // The notes are gathered here, not by the outline or canvas, because the host's hashtag editor
    // takes them as a list. The canvas comes first, as in selectionCount(), and entries without a
    // view or a note are left out.
    QList<std::shared_ptr<CvBookNote>> notes;
    if (const MindMapCanvas *canvas = mindmapView()) {
        for (const MindMapSelEntry &entry : canvas->selViewLst())
            if (entry.note && entry.note->note())
                notes.append(entry.note->note());
    } else if (m_noteTableView) {
        notes = m_noteTableView->selectedNotes();
    }
    NotebookPaneHost *host = m_host;
    // The button can be null too if the pane's views aren't made, so the sender is tested again
    // after the fallback.
    if (!host || !sender || !isViewLoaded())
        return;
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // The editor calls back when it wants to be closed. It may outlive the pane, hence the weak
    // test before the captured pointer is used.
    auto editor = host->hashtagEditor(notes, [this, weakSelf] {
        if (weakSelf.lock())
            dismissPopover(false);
    });
    if (!editor)
        return;
    auto popover = std::make_shared<CvUIPopoverController>(editor);
    popover->setPreferDialogPresent(true);
    // The popover is placed in the window's root view when there is one, so it isn't confined to
    // the pane; a pane outside a window falls back to its own view. The anchor below must be
    // converted to this same view, or it would be off by the pane's position.
    ui::View *root = view()->window() && view()->window()->rootViewController()
        ? view()->window()->rootViewController()->view()
        : view();
    presentPopover(std::move(popover), PopoverKind::Hashtags, sender->convertRectTo(sender->bounds(), root),
        root, ui::PopoverArrowDirectionUp);
}

void NoteSearchViewController::multiIndent(ui::View *)
{
    // Indent levels are changed through the outline alone; a pane with just a map ignores both
    // indent commands.
    if (m_noteTableView)
        m_noteTableView->increaseMultiLineLevel();
}

void NoteSearchViewController::multiOutdent(ui::View *)
{
    if (m_noteTableView)
        m_noteTableView->decreaseMultiLineLevel();
}

void NoteSearchViewController::arrage(ui::View *)
{
    // The reverse of the indent commands: arranging and emptying the selection act on the map's
    // canvas alone, and do nothing without one.
    if (MindMapCanvas *canvas = mindmapView())
        canvas->arrangeSelection();
}

void NoteSearchViewController::empty(ui::View *)
{
    if (MindMapCanvas *canvas = mindmapView())
        canvas->emptySelection();
}

// ---- Cut and copy link: the pasteboard and the drag ----------------------------------------------

void NoteSearchViewController::cutnote(ui::View *)
{
    pasteboardAndDrag(true);
}

void NoteSearchViewController::copylink(ui::View *)
{
    pasteboardAndDrag(false);
}

void NoteSearchViewController::pasteboardAndDrag(bool cut)
{
    // Cut and copy link share this path. The selected notes are turned into pasteboard items, the
    // first visible one gives the drag's starting point, and the host is then told to start the
    // drag.
    dismissPopover(false);
    if (!isViewLoaded())
        return;
    ui::View *pane = view();
    const QRectF bounds = pane->bounds();
    QRectF anchor;
    QList<QVariantMap> items;
    // Sets the anchor from the first note with a visible part. In a pane of 300 by 400, a note at
    // y 500 leaves the anchor empty, and the next one at (20, 350), 200 by 100, gives (20, 350),
    // 200 by 50, with its centre at (120, 375). The anchor is taken even from a row without a
    // note, but only notes with an id become items.
    const auto take = [&](const std::shared_ptr<CvBookNote> &note, const QRectF &inPane) {
        if (anchor.isEmpty())
            anchor = inPane.intersected(bounds);
        if (note && !note->noteid().isEmpty())
            items.append(
                cut ? note->pasteboardItemForCut() : note->pasteboardItemRtf(CvBookNote::RichText::Omit));
    };
    ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    if (MindMapCanvas *canvas = mindmapView()) {
        const QList<MindMapSelEntry> selection = canvas->selViewLst();
        for (const MindMapSelEntry &entry : selection) {
            if (entry.note)
                take(entry.note->note(), canvas->convertRectTo(entry.note->frame(), pane));
        }
        // Without a selection the pasteboard keeps what it holds.
        if (!selection.isEmpty() && pasteboard)
            pasteboard->setItems(items);
    } else if (DigestTableView *outline = m_noteTableView.get()) {
        // In editing mode the checked rows count; otherwise the single current row does, and with
        // neither the list stays empty.
        QList<ui::IndexPath> rows;
        if (outline->isEditing())
            rows = outline->indexPathsForSelectedRows();
        else if (const auto current = outline->selIndexPath())
            rows.append(*current);
        const NoteInfoList &infos = outline->infoLst();
        for (const ui::IndexPath &path : rows) {
            // A row past the end of the infos, or one whose info is null, yields a null note.
            // take() then adds no item for it but can still use its rectangle.
            const auto note
                = path.row < infos.size() && infos.at(path.row) ? infos.at(path.row)->note : nullptr;
            take(note, outline->convertRectTo(outline->rectForRowAtIndexPath(path), pane));
        }
        if (pasteboard)
            pasteboard->setItems(items);
    }
    // With nothing selected, or the whole selection scrolled out of sight, the drag starts from
    // the middle of the pane: (150, 200) in a pane of 300 by 400.
    if (anchor.isEmpty())
        anchor = bounds;
    // The host receives a point and the cut flag but no notes, which is why the pasteboard is
    // filled before this call.
    if (NotebookPaneHost *host = m_host)
        host->startDraggingAtPoint(pane->convertPointTo(anchor.center(), nullptr), cut);
}
