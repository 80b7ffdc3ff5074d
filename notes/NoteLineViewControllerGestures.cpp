// The note line's column beyond its cards: its three gestures (a click closes what is open or
// toggles the reader's bars; a double click or a long press makes a page note at that height and
// opens its card for typing 0.5 s later), the colour picker that recolours notes for every pane
// that posts ChangeNoteColor, and the column as a drop target for content dragged from outside or
// from the page.
#include "notes/NoteLineViewController.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NEOColorPickerBaseViewController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "notes/FootNoteView.h"
#include "notes/LinkPopupView.h"
#include "notes/NoteLineHost.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Popover.h"

#include <QCoreApplication>
#include <QImage>

namespace {

// A page note made by a gesture opens for typing once the reader has listed its card.
constexpr int kNewNoteEditingMs = 500;

void post(const NoteLineViewController *line, const QString &name, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(line), info);
}

// The notes the open picker colours: it keeps the request it opened for.
QList<std::shared_ptr<CvBookNote>> notesOf(const QVariant &userData)
{
    return NoteColorRequest::fromMap(userData.toMap()).notes;
}

QVariantMap styleChangeInfo(
    const QList<std::shared_ptr<CvBookNote>> &notes, const std::shared_ptr<CvBookNote> &single)
{
    QVariantMap info { { QStringLiteral("topicid"), notes.first()->topicid() } };
    if (single)
        info.insert(QStringLiteral("noteid"), single->noteid());
    return info;
}

// The drop's text: the first of its items' strings when it brings items, else the pasteboard's.
QString droppedText(const QVariantMap &info)
{
    const QVariant items = info.value(QStringLiteral("draggingItems"));
    if (items.isValid())
        return items.toMap().value(QStringLiteral("strings")).toList().value(0).toString();
    ui::Pasteboard *pasteboard = ui::DragInfo::pasteboard(info);
    return pasteboard ? pasteboard->string() : QString();
}

} // namespace

// ---- Gestures -------------------------------------------------------------------------------------

void NoteLineViewController::handleTapGesture(ui::GestureRecognizer &)
{
    // During a review the editor stays: the click only shows or hides the bars.
    if (m_noteEditView && m_reviewMode == 0) {
        post(this, notif::kCancelEditNote);
        return;
    }
    if (m_linkPopupView && m_reviewMode == 0) {
        post(this, notif::kCancelPopupLink);
        return;
    }
    if (const std::shared_ptr<NoteLineHost> host = m_host.lock())
        host->noteLineToggleBar();
}

void NoteLineViewController::handleDTapGesture(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() == ui::GestureRecognizer::State::Ended)
        makePageNoteAt(recognizer.locationInView(m_notelineView.get()));
}

void NoteLineViewController::handleLongPressGesture(ui::GestureRecognizer &recognizer)
{
    if (recognizer.state() == ui::GestureRecognizer::State::Began)
        makePageNoteAt(recognizer.locationInView(m_notelineView.get()));
}

void NoteLineViewController::makePageNoteAt(const QPointF &pointInColumn)
{
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (!host)
        return;
    const std::shared_ptr<CvBookNote> note
        = host->noteLineAddPageNote(m_notelineView->convertPointTo(pointInColumn, nullptr));
    if (!note)
        return; // no page under that height
    // The destructor cancels this controller's delayed calls.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "checkNewNoteEditing:", note->noteid(),
        kNewNoteEditingMs, [this, note] { checkNewNoteEditing(note); });
}

// ---- Colours --------------------------------------------------------------------------------------

QString NoteLineViewController::getHighlightStyleFromColorType(int colorType, int fillType)
{
    return HighlightStyle::styleName(colorType, fillType);
}

void NoteLineViewController::registerColourObservers()
{
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kChangeNoteColor, nullptr, [this](const fnd::Notification &n) { ChangeNoteColor(n); });
}

void NoteLineViewController::ChangeNoteColor(const fnd::Notification &notification)
{
    const NoteColorRequest request = NoteColorRequest::fromMap(notification.userInfo());
    const QList<std::shared_ptr<CvBookNote>> &notes = request.notes;
    if (notes.isEmpty())
        return;
    closeColourPopover(false);
    const std::shared_ptr<NEOColorPickerBaseViewController> picker = m_colorPickerController;
    if (!picker)
        return; // defensive: the pane made the column without a picker
    picker->setDelegate(this);
    picker->setSelectedColor(toQColor(notes.first()->highlightColor(RgbaColor::clear())));
    picker->setSelectedStyle(notes.first()->highStyleFillType() + 1);
    picker->setSelectedColorText(QCoreApplication::translate("Localizable", "SelectedColor"));
    picker->setUserData(request.toMap());

    // System mode: the picker always points at the rectangle it was asked from.
    auto popover = std::make_shared<CvUIPopoverController>(
        std::static_pointer_cast<ui::ViewController>(picker), CvUIPopoverController::Mode::System);
    popover->setPopoverContentSize(m_style.pickerSize);
    popover->setDelegate(this);
    ui::View *anchorView = request.view ? request.view : view();
    popover->presentPopoverFromRect(request.rect, anchorView, ui::PopoverArrowDirectionAny, true);
    if (popover->isPopoverVisible())
        m_popover = std::move(popover);
    else
        popover->setDelegate(nullptr);
}

void NoteLineViewController::closeColourPopover(bool animated)
{
    const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, nullptr);
    if (!popover)
        return;
    popover->setDelegate(nullptr);
    if (popover->isPopoverVisible())
        popover->dismissPopoverAnimated(animated);
}

void NoteLineViewController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (m_popover.get() == &popover) {
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
        return;
    }
    if (m_popoverSuggestion.get() == &popover)
        forgetDismissedSuggestions();
}

void NoteLineViewController::colorPickerViewControllerDidChangeColor(
    NEOColorPickerBaseViewController *picker, const QColor &color)
{
    for (int i = 0; i < kColourCount; ++i) {
        if (pickerColour(i) == color) {
            setColorType(i, notesOf(picker->userData()));
            return;
        }
    }
}

void NoteLineViewController::colorPickerViewControllerDidChangeStyle(
    NEOColorPickerBaseViewController *picker, int style)
{
    setFillType(style - 1, notesOf(picker->userData()));
}

void NoteLineViewController::colorPickerViewControllerDidSelectColor(
    NEOColorPickerBaseViewController *, const QColor &)
{
    closeColourPopover(true); // the colour was applied as it was tapped
}

void NoteLineViewController::colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *)
{
    closeColourPopover(true);
}

void NoteLineViewController::setColorType(int colorType, const QList<std::shared_ptr<CvBookNote>> &notes)
{
    if (colorType < 0 || colorType >= kColourCount)
        return;
    restyleNotes(
        notes,
        [colorType](const CvBookNote &note) {
            return getHighlightStyleFromColorType(colorType, note.highStyleFillType());
        },
        [this, colorType] {
            if (HighlightColorQueue::push(colorType))
                post(this, notif::kUpdateColorQueueMenu);
        },
        DefaultStyleWrite::InsideUndoGroup, RefreshUpdate::NoUpdate);
}

void NoteLineViewController::setFillType(int fillType, const QList<std::shared_ptr<CvBookNote>> &notes)
{
    restyleNotes(
        notes,
        [fillType](const CvBookNote &note) {
            return getHighlightStyleFromColorType(note.highStyleColorType(), fillType);
        },
        {}, DefaultStyleWrite::AfterUndoGroup, RefreshUpdate::Update);
}

void NoteLineViewController::restyleNotes(const QList<std::shared_ptr<CvBookNote>> &notes,
    const std::function<QString(const CvBookNote &)> &styleOf, const std::function<void()> &inUndoGroup,
    DefaultStyleWrite defaultStyleWrite, RefreshUpdate refreshUpdate)
{
    if (notes.isEmpty())
        return;
    const std::shared_ptr<CvBookNote> single = notes.size() == 1 ? notes.first() : nullptr;
    EditCommit edit(QStringLiteral("changeNoteStyle"), styleChangeInfo(notes, single));
    const QDateTime now = fnd::Clock::now();
    for (const std::shared_ptr<CvBookNote> &note : notes) {
        note->setHighlight_style(styleOf(*note));
        note->setNote_date(now);
    }
    if (inUndoGroup)
        inUndoGroup();
    // Ending the outermost group turns the run loop, so which side of it the default is written
    // on is kept as each command had it.
    if (single && defaultStyleWrite == DefaultStyleWrite::InsideUndoGroup)
        HighlightColorQueue::setDefaultStyle(single->highlight_style());
    const QString topicid = notes.first()->topicid();
    edit.commit();
    if (single && defaultStyleWrite == DefaultStyleWrite::AfterUndoGroup)
        HighlightColorQueue::setDefaultStyle(single->highlight_style());
    EditCommit::tellPanes(
        StoreChange { StoreChange::Note, topicid, single, refreshUpdate == RefreshUpdate::NoUpdate },
        static_cast<const void *>(this));
}

// ---- Drops ----------------------------------------------------------------------------------------

void NoteLineViewController::setColumnBorder(bool shown)
{
    ui::Layer *layer = m_notelineView ? m_notelineView->layer() : nullptr;
    if (!layer)
        return;
    layer->setBorderColor(shown ? m_style.dropBorder : QColor(Qt::transparent));
    layer->setBorderWidth(shown ? m_style.dropBorderWidth : 0);
}

CvUIDragProcess *NoteLineViewController::checkDragging(const QVariantMap &info)
{
    ui::Pasteboard *pasteboard = ui::DragInfo::pasteboard(info);
    const bool linkDrag
        = pasteboard && pasteboard->containsPasteboardTypes({ ui::PasteboardType::kNoteLink });
    ui::View *column = notelineView();
    const QPointF at = column->convertPointFrom(info.value(ui::DragInfo::kLocation).toPointF(), nullptr);
    if (column->bounds().contains(at)) {
        // Cards that take drops answer for themselves.
        for (const std::shared_ptr<ui::View> &subview : column->subviews()) {
            auto card = std::dynamic_pointer_cast<FootNoteView>(subview);
            auto *target = dynamic_cast<CvUIDragProcess *>(subview.get());
            if (!card || !target || card->isHidden() || !target->checkDragging(info))
                continue;
            const std::shared_ptr<FootNoteView> last = m_lastDropFootNote.lock();
            if (last && last != card)
                exitCardDragging(*last, info);
            m_lastDropFootNote = card;
            return this;
        }
        // A note link belongs on a card; the column itself takes everything else.
        if (!linkDrag) {
            if (const std::shared_ptr<FootNoteView> last = m_lastDropFootNote.lock())
                exitCardDragging(*last, info);
            setColumnBorder(true);
            m_lastDropFootNote.reset();
            return this;
        }
    }
    return m_noteEditView ? m_noteEditView->checkDragging(info) : nullptr;
}

void NoteLineViewController::exitCardDragging(FootNoteView &card, const QVariantMap &info)
{
    if (auto *target = dynamic_cast<CvUIDragProcess *>(static_cast<ui::View *>(&card)))
        target->exitDragging(info);
}

void NoteLineViewController::exitDragging(const QVariantMap &info)
{
    if (const std::shared_ptr<FootNoteView> last = m_lastDropFootNote.lock())
        exitCardDragging(*last, info);
    m_lastDropFootNote.reset();
    setColumnBorder(false);
}

bool NoteLineViewController::performDragOperation(const QVariantMap &info)
{
    if (const std::shared_ptr<FootNoteView> card = std::exchange(m_lastDropFootNote, {}).lock()) {
        auto *target = dynamic_cast<CvUIDragProcess *>(static_cast<ui::View *>(card.get()));
        return target && target->performDragOperation(info);
    }
    setColumnBorder(false);

    QImage image;
    const QVariant items = info.value(QStringLiteral("draggingItems"));
    if (items.isValid())
        image = items.toMap().value(QStringLiteral("images")).toList().value(0).value<QImage>();
    else if (ui::Pasteboard *pasteboard = ui::DragInfo::pasteboard(info))
        image = pasteboard->image();

    // A picture dropped while a card is edited inline goes to that card's note; a text replaces
    // what was typed.
    std::shared_ptr<CvBookNote> target;
    FootNoteView *editing = editingFootNoteView();
    if (editing && !image.isNull())
        target = editing->bookNote();
    else if (editing && replaceTypedText(droppedText(info)))
        return true;
    if (!target) {
        const std::shared_ptr<NoteLineHost> host = m_host.lock();
        target = host ? host->noteLineAddPageNote(info.value(ui::DragInfo::kLocation).toPointF()) : nullptr;
    }
    if (!target)
        return false; // no page there: nothing to put the content into
    QVariantMap drop = info;
    drop.insert(QStringLiteral("note"), QVariant::fromValue(target));
    drop.remove(QStringLiteral("draggingFromSelection"));
    post(this, notif::kDragToNote, drop);
    return true;
}
