// Files, pictures, text and notes dragged onto the map from other panes and applications: the node
// under the pointer receives them, or a new note made where they are dropped.
#include "mindmap/MindMapScrollView.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Label.h"

#include <QCoreApplication>

namespace {

constexpr qreal kLabelWidth = 100;
constexpr qreal kLabelHeight = 30;
// The label's lower edge lies this far above the pointer.
constexpr qreal kLabelLift = 25;

// The slash after "note" keeps this prefix from matching the copy and cut URLs, so the order in
// which the prefixes are tested does not matter.
const QString kNoteUrl = QStringLiteral("revuvivudivud://note/");
const QString kCopiedNoteUrl = QStringLiteral("revuvivudivud://notecopy/");
const QString kCutNoteUrl = QStringLiteral("revuvivudivud://notecut/");

struct DraggedNotes
{
    bool link = false; // a link to a note
    bool moved = false; // a copied or cut note
};

// Looks at every item on the drag's pasteboard, so a drag of several items can set both flags.
// Without a pasteboard neither is set and the drag counts as ordinary content.
DraggedNotes draggedNotes(const QVariantMap &info)
{
    DraggedNotes kinds;
    const ui::Pasteboard *board = ui::DragInfo::pasteboard(info);
    if (!board)
        return kinds;
    for (const QVariantMap &item : board->items()) {
        // The link may be held as bytes or as a string. An item without one gives an empty string,
        // which matches no prefix.
        const QVariant value = item.value(ui::PasteboardType::kNoteLink);
        const QString url = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                                    : value.toString();
        if (url.startsWith(kNoteUrl))
            kinds.link = true;
        else if (url.startsWith(kCopiedNoteUrl) || url.startsWith(kCutNoteUrl))
            kinds.moved = true;
    }
    return kinds;
}

QPointF dragLocation(const QVariantMap &info)
{
    return info.value(ui::DragInfo::kLocation).toPointF();
}

} // namespace

CvUIDragProcess *MindMapScrollView::checkDragging(const QVariantMap &info)
{
    const DraggedNotes kinds = draggedNotes(info);
    const QPointF location = dragLocation(info);
    if (!bounds().contains(convertPointFrom(location, nullptr)))
        return nullptr;
    const QPointF point = m_canvas->convertPointFrom(location, nullptr);
    // Overlapping nodes under the pointer are all selected here, while performDragOperation gives
    // the drop to the first of them in the order of notes(). Over the empty map the list is empty,
    // which clears the selection of the previous move.
    QList<MindMapSelEntry> under;
    for (const auto &node : m_canvas->notes())
        if (node->frame().contains(point) && !node->isHidden())
            under.append({ node, nullptr });
    const bool onNode = !under.isEmpty();
    m_canvas->setSelViewLst(under);
    const std::shared_ptr<ui::Label> &label = m_canvas->tooltipView();
    // Tested before the plain link, so a copied or cut note is taken over the empty map too, even
    // when the same drag also carries a link.
    if (kinds.moved || onNode) {
        if (label)
            label->setHidden(true);
        return this;
    }
    if (kinds.link)
        return nullptr;
    if (label) {
        // A frame is in the superview's coordinates, so the location is converted to those and not
        // to the canvas point used for finding nodes.
        const QPointF at
            = label->superview() ? label->superview()->convertPointFrom(location, nullptr) : location;
        // Centred over the pointer: at (200, 300) the frame starts at (150, 245) and its lower
        // edge is at 275.
        label->setFrame(
            QRectF(at.x() - kLabelWidth / 2, at.y() - kLabelLift - kLabelHeight, kLabelWidth, kLabelHeight));
        label->setBackgroundColor(Qt::blue);
        label->setText(QCoreApplication::translate("Localizable", "NewMindNote"));
        label->setHidden(false);
    }
    return this;
}

void MindMapScrollView::exitDragging(const QVariantMap &)
{
    if (const std::shared_ptr<ui::Label> &label = m_canvas->tooltipView())
        label->setHidden(true);
    m_canvas->emptySelection();
}

bool MindMapScrollView::performDragOperation(const QVariantMap &info)
{
    if (const std::shared_ptr<ui::Label> &label = m_canvas->tooltipView())
        label->setHidden(true);
    const QPointF location = dragLocation(info);
    if (!bounds().contains(convertPointFrom(location, nullptr)))
        return false;
    const QPointF point = m_canvas->convertPointFrom(location, nullptr);
    std::shared_ptr<MindMapNote> receiver;
    for (const auto &node : m_canvas->notes()) {
        if (node->frame().contains(point) && !node->isHidden()) {
            receiver = node;
            break;
        }
    }
    // Must be read before createNewGroup fills in the receiver, or a new note could not be told
    // from an existing one.
    const bool copy = !receiver;
    if (!receiver)
        receiver = m_canvas->createNewGroup(point, false);
    const std::shared_ptr<CvBookNote> note = receiver ? receiver->note() : nullptr;
    if (!note)
        return false;
    QVariantMap drop = info;
    drop.insert(QStringLiteral("note"), QVariant::fromValue(note));
    drop.insert(QStringLiteral("copy"), copy);
    // Returning true means the drop was posted, not that an observer used it.
    fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, static_cast<const void *>(this), drop);
    return true;
}
