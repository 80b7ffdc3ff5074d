// The outline's and the map's selections kept in step, and the selection tools following them.
// The outline tells of its selection through its host (copied to the map, or the tools only), the
// map through its own (copied to the outline), and the pane's own commands tell the tools.
// Selecting here makes those views tell again; what they tell while a copy runs is ignored, so a
// copy never bounces back.
#include "notebook/NoteSearchViewController.h"

#include "base/Localized.h"
#include "base/views/NoteEditability.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/NoteInfo.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Button.h"

#include <QHash>

// Copies a selection from one view to the other, then sets the tools to match it. selectionChanged
// counts what is selected, in the map when there is a canvas and otherwise in the outline, and
// lets the side that told supply the count where a copy runs. The indent buttons follow later,
// through a delayed call that reads the selection afresh. m_inSelectionChange is held through the
// copy and the tool update and let go before that call is set up. Both tool updates ask
// isSelectionEditable, which looks in both views for a note that may not be edited.
void NoteSearchViewController::selectionChanged(SelectionSync sync)
{
    if (m_inSelectionChange)
        return;
    m_inSelectionChange = true;
    DigestTableView *outline = m_noteTableView.get();
    MindMapCanvas *canvas = mindmapView();
    qsizetype n
        = canvas ? canvas->selViewLst().size() : (outline ? outline->indexPathsForSelectedRows().size() : 0);

    if (sync == SelectionSync::OutlineToMap && canvas && outline) {
        n = outline->indexPathsForSelectedRows().size();
        // The records the outline's rows hold, in row order: thousands of selected rows are
        // handed over without a reference taken to each.
        QList<const CvBookNote *> notes;
        // Declared outside the branch because notes holds bare pointers: this reference keeps the
        // focus note alive until the map has taken the list.
        std::shared_ptr<CvBookNote> focus;
        if (outline->isEditing()) {
            notes = outline->selectedRecords();
        } else if ((focus = outline->getFocusNote())) {
            notes.append(focus.get());
        }
        // An empty list is handed over too, when no row is selected or no note has the focus.
        m_noteMindMap->zoomSelectionSetOfRecords(notes);
    } else if (sync == SelectionSync::MapToOutline && outline && canvas) {
        n = canvas->selViewLst().size();
        copyMapSelectionToOutline(*outline, *canvas);
    }
    updateSelectionTools(int(n));
    m_inSelectionChange = false;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayUpdateIndentStatus", {},
        m_style.editModeFollowUpMs, [this] { delayUpdateIndentStatus(); });
}

// Finds the outline row of each note selected in the map and makes those rows the outline's
// selection. Map selection on rows 4, 1, 7 gives taken { 4, 1, 7 }: rows 4 and 1 are selected in
// the loop, and 7, the last, also becomes selIndexPath.
void NoteSearchViewController::copyMapSelectionToOutline(
    DigestTableView &outline, const MindMapCanvas &canvas)
{
    // Built once so that each map entry is a single lookup instead of a walk over the rows. If a
    // note id occurs in two rows, the later row replaces the earlier.
    QHash<QString, int> rowOfNote;
    const NoteInfoList &rows = outline.infoLst();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row) && rows.at(row)->note)
            rowOfNote.insert(rows.at(row)->note->noteid(), row);
    }
    QList<int> taken;
    for (const MindMapSelEntry &entry : canvas.selViewLst()) {
        const auto note = entry.note ? entry.note->note() : nullptr;
        // A selected map note that has no row in the outline is left out, so taken can be shorter
        // than the map's selection.
        if (note && rowOfNote.contains(note->noteid()))
            taken.append(rowOfNote.value(note->noteid()));
    }
    for (const ui::IndexPath &path : outline.indexPathsForSelectedRows())
        outline.deselectRowAtIndexPath(path, false);
    // Stops one short of the end, as the last row is handled below; with one row or none the loop
    // does not run.
    for (int i = 0; i + 1 < taken.size(); ++i)
        outline.selectRowAtIndexPath(
            ui::IndexPath::forRow(taken.at(i), 0), false, ui::TableView::ScrollPosition::None);
    if (!taken.isEmpty()) {
        const ui::IndexPath last = ui::IndexPath::forRow(taken.last(), 0);
        // Read before setSelIndexPath replaces it, so that the row losing the mark can be redrawn
        // along with the new one.
        const auto before = outline.selIndexPath();
        outline.setSelIndexPath(last);
        if (!outline.isEditing()) {
            QList<ui::IndexPath> redraw { last };
            if (before && *before != last)
                redraw.append(*before);
            outline.reloadRowsAtIndexPaths(redraw, ui::TableView::RowAnimation::None);
        }
        // Comes after the reload, so the selection is set on the row as redrawn.
        outline.selectRowAtIndexPath(last, false, ui::TableView::ScrollPosition::None);
        // A row partly out of view counts as outside, since contains wants the whole rectangle.
        if (!outline.bounds().contains(outline.rectForRowAtIndexPath(last)))
            outline.scrollToRowAtIndexPath(last, ui::TableView::ScrollPosition::Top, true);
    }
    outline.updateMultiSelSet();
    if (taken.isEmpty()) {
        if (const auto current = outline.selIndexPath()) {
            outline.setSelIndexPath(std::nullopt);
            outline.reloadRowsAtIndexPaths({ *current }, ui::TableView::RowAnimation::None);
        }
    }
}

// Sets each tool from the count and from whether the selection may be edited. The one null test
// covers all the buttons, as loadView builds them together.
void NoteSearchViewController::updateSelectionTools(int selected)
{
    NotebookPaneViews &v = m_views;
    if (!v.mergeBtn)
        return;
    const bool editable = isSelectionEditable();
    v.mergeBtn->setEnabled(selected > 1 && editable);
    const int rows = m_noteTableView ? m_noteTableView->numberOfRowsInSection(0) : 0;
    // With 10 rows, 3 selected gives ALL and 10 selected gives NONE. The test for 0 keeps ALL in
    // an empty outline, where 0 < 0 would fail.
    v.selallBtn->setTitle(
        selected == 0 || selected < rows ? localized("ALL") : localized("NONE"), ui::ControlStateNormal);
    // Copying and linking ask for a selection alone, so they stay enabled for notes that may not
    // be edited.
    v.copytoBtn->setEnabled(selected > 0);
    v.linkBtn->setEnabled(selected > 0);
    v.emptyBtn->setHidden(true);
    v.shiftBack->setHidden(true);
    const bool change = selected > 0 && editable;
    for (ui::Button *tool : { v.hideBtn.get(), v.deleteBtn.get(), v.regroupBtn.get(), v.colorBtn.get(),
             v.tagBtn.get(), v.cutBtn.get() })
        tool->setEnabled(change);
    const MindMapCanvas *canvas = mindmapView();
    const bool arrange = change && canvas && canvas->arrangeable();
    v.arrangeBtn->setHidden(!arrange);
    v.arrangeBack->setHidden(!arrange);
}

// When there is a canvas its selection alone decides, even if it is empty while outline rows are
// selected.
void NoteSearchViewController::delayUpdateIndentStatus()
{
    NotebookPaneViews &v = m_views;
    if (!v.indentBtn)
        return;
    bool selection = false;
    if (const MindMapCanvas *canvas = mindmapView())
        selection = !canvas->selViewLst().isEmpty();
    else if (m_noteTableView)
        selection = !m_noteTableView->indexPathsForSelectedRows().isEmpty();
    const bool show = isEditing() && selection && isSelectionEditable();
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (ui::View *view : { static_cast<ui::View *>(v.indentBtn.get()), v.indentBack.get(),
             static_cast<ui::View *>(v.outdentBtn.get()), v.outdentBack.get() })
        view->setHidden(!show);
}

// One uneditable note in either view is enough for false. An empty selection gives true, so
// callers test for a selection themselves.
bool NoteSearchViewController::isSelectionEditable() const
{
    const auto editable = [](const std::shared_ptr<CvBookNote> &note) {
        return !note || NoteEditability::isEditable(note.get());
    };
    if (DigestTableView *outline = m_noteTableView.get()) {
        if (outline->isEditing()) {
            // Every row is asked, in any order: the rows are not sorted as the selected notes are.
            for (const ui::IndexPath &path : outline->indexPathsForSelectedRows()) {
                const NoteInfo *row = outline->rowInfoAt(path);
                if (row && row->note && !editable(row->note))
                    return false;
            }
        } else if (const auto focus = outline->getFocusNote(); focus && !editable(focus)) {
            return false;
        }
    }
    if (const MindMapCanvas *canvas = mindmapView()) {
        for (const MindMapSelEntry &entry : canvas->selViewLst())
            if (entry.note && !editable(entry.note->noteRef()))
                return false;
    }
    return true;
}
