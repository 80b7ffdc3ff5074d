// The notebook pane's keys and menu commands: the four it takes itself (multi-edit on and off, a
// new note, select all), the eight note-changing commands it refuses while a selected note may not
// be edited, and every other command offered to the outline, then to the map. Also the
// multi-edit switch, select all, Escape and the new-note commands the keys start.
//
// The order canProcessKeyDown answers in:
//   1. a selection holding a note the reader does not let the user edit refuses the merge, group
//      and arrange commands without modifiers and the tag, colour, title and delete commands with any;
//   2. "EditNewText" (no modifiers); 3. "DoneMultiEdit" while in multi-edit mode; 4. "EditMultiSel"
//      (its tick shows the mode); 5. "EditSelAll" with any modifiers unless the note line reviews;
//   6. with the pane's popover open or its filter field edited, nothing else;
//   7. the outline's answer, then the map's.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/JDFTooltipView.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"

#include <QCoreApplication>

namespace {

bool is(const QString &command, const char *name)
{
    return command == QLatin1String(name);
}

// Refused without modifiers while a selected note may not be edited.
bool isPlainSelectionCommand(const QString &command)
{
    return is(command, "EditArrangeNotes") || is(command, "EditMergeChildren")
        || is(command, "EditMergeNotes") || is(command, "EditGroupNotes");
}

// Refused whatever the modifiers while a selected note may not be edited.
bool isNoteChangingCommand(const QString &command)
{
    return is(command, "EditTagNote") || is(command, "EditColorNote") || is(command, "EditAddTitle")
        || is(command, "EditDeleteNote");
}

} // namespace

const QString NoteSearchViewController::kInsertAfterFocusKey = QStringLiteral("corvane_insertafterfocus");

// ---- Which commands the pane takes -------------------------------------------------------------

bool NoteSearchViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    const bool plain = flags == 0;
    if (!isSelectionEditable()
        && ((plain && isPlainSelectionCommand(command)) || isNoteChangingCommand(command)))
        return false;
    if (plain && is(command, "EditNewText"))
        return true;
    if (plain && is(command, "DoneMultiEdit") && isEditing())
        return true;
    if (plain && is(command, "EditMultiSel")) {
        if (checked)
            *checked = isEditing();
        return true;
    }
    if (is(command, "EditSelAll") && !noteLineReviews())
        return true;
    if (m_popover || m_searchBarEditing)
        return false;
    if (m_noteTableView && m_noteTableView->canProcessKeyDown(command, flags, checked))
        return true;
    return m_noteMindMap && m_noteMindMap->canProcessKeyDown(command, flags, checked);
}

void NoteSearchViewController::keyDown(const QString &command, unsigned flags)
{
    const bool plain = flags == 0;
    if (plain && is(command, "DoneMultiEdit"))
        edit();
    if (plain && is(command, "EditNewText"))
        newGroupKey();
    if (plain && is(command, "EditMultiSel"))
        edit();
    if (is(command, "EditSelAll")) {
        if (isEditing()) {
            selall(nullptr, false);
        } else {
            edit();
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "selall", {},
                m_style.selectAllDelayMs, [this] { selall(nullptr, false); });
        }
    }
    if (m_noteTableView && m_noteTableView->canProcessKeyDown(command, flags, nullptr))
        m_noteTableView->keyDown(command, flags);
    else if (m_noteMindMap && m_noteMindMap->canProcessKeyDown(command, flags, nullptr))
        m_noteMindMap->keyDown(command, flags);
}

void NoteSearchViewController::EscapeCommand()
{
    if (isEditing())
        edit();
    dismissPopover(true);
}

// ---- Multi-edit mode ---------------------------------------------------------------------------

bool NoteSearchViewController::isEditing() const
{
    if (const MindMapCanvas *canvas = mindmapView())
        return canvas->shiftMode();
    return m_noteTableView && m_noteTableView->isEditing();
}

void NoteSearchViewController::setEditing(bool editing)
{
    if (isEditing() != editing)
        edit();
}

void NoteSearchViewController::edit()
{
    const bool was = isEditing();
    const bool hybrid = isMixMode();
    const void *self = static_cast<const void *>(this);
    const auto title = [this](const char *key) {
        if (m_views.editBtn)
            m_views.editBtn->setTitle(
                QCoreApplication::translate("Localizable", key), ui::ControlStateNormal);
    };
    if (MindMapCanvas *canvas = mindmapView()) {
        canvas->setShiftMode(!was);
        title(was ? "MultiEdit" : "Done");
        if (!was && !hybrid)
            selectionChanged(SelectionSync::ToolsOnly);
    }
    if (m_noteTableView) {
        m_noteTableView->setEditing(!was, true);
        const std::weak_ptr<DigestTableView> outline = m_noteTableView;
        fnd::DelayedCalls::perform(self, "reloadOutline", {}, m_style.editModeFollowUpMs, [outline] {
            if (const auto table = outline.lock())
                table->reloadData();
        });
        title(was ? "MultiEdit" : "Done");
        if (!was && !hybrid)
            selectionChanged(SelectionSync::ToolsOnly);
    }
    if (hybrid)
        fnd::DelayedCalls::perform(
            self, "delayUpdateSelection", {}, m_style.editModeFollowUpMs, [this] { delayUpdateSelection(); });
    if (!isViewLoaded())
        return;
    viewWillLayoutSubviews();
    refreshButtonForEditMode();
    showEditMenuHint();
}

// The first time the edit-menu button shows in the mode, a hint points at it (once ever).
void NoteSearchViewController::showEditMenuHint()
{
    ui::Button *button = m_views.editmenuBtn.get();
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (!isEditing() || !button || button->isHidden() || defaults.boolForKey(kEditMenuPromptedKey))
        return;
    dismissBookTips();
    constexpr int kArrowDown = 2; // the bubble above the button
    auto tip = std::make_shared<JDFTooltipView>(button, view(),
        QCoreApplication::translate("Localizable", "Choose edit tool here"), kArrowDown, m_style.hintWidth);
    tip->setTooltipBackgroundColour(QColor(0, 122, 255));
    tip->setTextColour(Qt::white);
    tip->setDismissOnTouch(true);
    tip->show();
    m_bookToolTip = tip;
    defaults.setBool(true, kEditMenuPromptedKey);
}

void NoteSearchViewController::delayUpdateSelection()
{
    selectionChanged(SelectionSync::MapToOutline);
}

// ---- Select all --------------------------------------------------------------------------------

void NoteSearchViewController::selall(ui::View *sender)
{
    selall(sender, true);
}

void NoteSearchViewController::selall(ui::View *, bool toggle)
{
    if (DigestTableView *outline = m_noteTableView.get()) {
        const int rows = outline->numberOfRowsInSection(0);
        if (rows <= 0)
            return;
        const int selected = int(outline->indexPathsForSelectedRows().size());
        const bool clear = selected >= rows && toggle;
        for (int row = 0; row < rows; ++row) {
            if (clear)
                outline->deselectRowAtIndexPath(ui::IndexPath::forRow(row, 0), false);
            else
                outline->selectRowAtIndexPath(
                    ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
        }
        selectionChanged(SelectionSync::OutlineToMap);
        return;
    }
    MindMapCanvas *canvas = mindmapView();
    if (!canvas)
        return;
    const QList<std::shared_ptr<MindMapNote>> &nodes = canvas->notes();
    QList<MindMapSelEntry> entries;
    // A second select all over a wholly selected map clears it; hidden nodes keep the count below
    // the nodes', so select all then selects the visible ones again.
    if (canvas->selViewLst().size() < nodes.size()) {
        for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
            if (!(*it)->isHidden())
                entries.append(MindMapSelEntry { *it, nullptr });
        }
    }
    canvas->setSelViewLst(entries);
}

// ---- New notes ---------------------------------------------------------------------------------

void NoteSearchViewController::newGroupKey()
{
    dismissPopover(true);
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(kInsertAfterFocusKey)
        && canProcessKeyDown(QStringLiteral("NewSiblingNote"), 0, nullptr)) {
        keyDown(QStringLiteral("NewSiblingNote"), 0);
        return;
    }
    newGroupFree();
}

void NoteSearchViewController::newGroupFree()
{
    dismissPopover(true);
    if (DigestTableView *outline = m_noteTableView.get()) {
        outline->setContentOffset(QPointF(0, 0));
        outline->createGroupFor(int(outline->infoLst().size()), false);
        return;
    }
    if (MindMapScrollView *map = m_noteMindMap.get()) {
        MindMapCanvas *canvas = mindmapView();
        const QRectF b = map->bounds();
        canvas->createNewGroup(canvas->convertPointFrom(b.center(), map));
    }
}

// ---- The snippet switches and the buttons --------------------------------------------------------

void NoteSearchViewController::snippet(ui::View *)
{
    dismissPopover(true);
    if (!m_noteTableView)
        return;
    m_noteTableView->switchSnippet();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "updateButtonStatus", {},
        m_style.buttonStatusDelayMs, [this] { updateButtonStatus(); });
}

void NoteSearchViewController::snippetMindMap(ui::View *)
{
    dismissPopover(true);
    if (!m_noteMindMap)
        return;
    m_noteMindMap->switchSnippet();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "updateButtonStatus", {},
        m_style.buttonStatusDelayMs, [this] { updateButtonStatus(); });
}

void NoteSearchViewController::updateButtonStatus()
{
    updateUndoButtons();
    if (!isViewLoaded() || !m_noteMindMap)
        return;
    const QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
    const bool question = status.value(QStringLiteral("QuestionModeMap")).toMap().value(m_currTopic).toBool();
    if (question != m_snippetMode) {
        const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
        m_views.snippetBtn->setImage(
            ui::Image::imageNamed(QString::fromLatin1(question ? "pinchvmax50" : "pinchvmin50"))
                .imageWithTintColor(tint),
            ui::ControlStateNormal);
        m_snippetMode = question;
    }
    if (MindMapCanvas *canvas = mindmapView())
        canvas->refreshSelViews();
}

namespace {

// Whether `view` is in a window with nothing above it hidden.
bool onScreen(const ui::View *view)
{
    if (!view || !view->window())
        return false;
    for (const ui::View *v = view; v; v = v->superview())
        if (v->isHidden())
            return false;
    return true;
}

} // namespace

CvUIDragProcess *NoteSearchViewController::checkDragging(const QVariantMap &info)
{
    if (!isViewLoaded())
        return nullptr;
    // The map first, then the outline, when it takes drags.
    if (onScreen(m_noteMindMap.get()))
        if (CvUIDragProcess *target = m_noteMindMap->checkDragging(info))
            return target;
    if (auto *outline = dynamic_cast<CvUIDragProcess *>(m_noteTableView.get());
        outline && onScreen(m_noteTableView.get()))
        return outline->checkDragging(info);
    return nullptr;
}
