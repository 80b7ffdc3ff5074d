// Content dragged over the outline from a page, the browser or another application: over the
// middle of a row it goes to that row's note (a blue border shows which), over a row's top or
// bottom edge a blue bar between two rows shows where a new note will be made for it. The outline
// never reads the content itself: it names the note and hands the drop to the reader (DragToNote),
// which fills the note while the drag's pasteboard is still valid.
#include "outline/DigestTableView.h"

#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableViewCell.h"

#include <QDebug>
#include <QStringDecoder>

namespace {

const QString kNoteUrlPrefix = QStringLiteral("revuvivudivud://note/");

// The note link an item carries: empty when it has none; nothing when its value cannot be read
// as text (not text, or bytes that are not UTF-8).
std::optional<QString> noteLinkOf(const QVariantMap &item)
{
    const QVariant value = item.value(ui::PasteboardType::kNoteLink);
    if (!value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(value.toByteArray());
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Whether some item of the drag is a link to a note. An item that cannot be read ends the
// reading: the drag is judged on the items before it.
bool carriesNoteLink(const QVariantMap &info)
{
    const ui::Pasteboard *board = ui::DragInfo::pasteboard(info);
    if (!board)
        return false;
    const QList<QVariantMap> items = board->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::optional<QString> link = noteLinkOf(items.at(i));
        if (!link) {
            qWarning().noquote() << QStringLiteral("exception: drag item %1 has an unreadable %2")
                                        .arg(i)
                                        .arg(ui::PasteboardType::kNoteLink);
            return false;
        }
        if (link->startsWith(kNoteUrlPrefix))
            return true;
    }
    return false;
}

} // namespace

CvUIDragProcess *DigestTableView::checkDragging(const QVariantMap &info)
{
    const bool isNoteLink = carriesNoteLink(info);
    const QPointF point = convertPointFrom(info.value(ui::DragInfo::kLocation).toPointF(), nullptr);
    if (!bounds().contains(point))
        return nullptr;

    if (!m_tooltipView) {
        m_tooltipView = std::make_shared<ui::Label>();
        m_tooltipView->setHidden(true);
        QColor ground(Qt::blue);
        ground.setAlphaF(0.3f);
        m_tooltipView->setBackgroundColor(ground);
        m_tooltipView->setTextColor(Qt::white);
        m_tooltipView->setFont(ui::Font::systemFont(18));
        addSubview(m_tooltipView);
    }
    m_insertIndexPath = ui::IndexPath { 0, int(m_infoLst.size()) };

    std::optional<ui::IndexPath> target;
    bool showBar = false;
    if (const std::optional<ui::IndexPath> row = indexPathForRowAtPoint(point)) {
        const QRectF rect = rectForRowAtIndexPath(*row);
        const QRectF inner = rect.adjusted(0, kDropEdge, 0, -kDropEdge);
        if (isNoteLink || (point.y() >= inner.top() && point.y() <= inner.bottom())) {
            target = row;
        } else if (point.y() < inner.top()) {
            m_insertIndexPath = *row;
            m_tooltipView->setFrame(
                QRectF(0, inner.top() - kInsertBarHeight, bounds().width(), kInsertBarHeight));
            showBar = true;
        } else {
            m_insertIndexPath = ui::IndexPath { row->section, row->row + 1 };
            m_tooltipView->setFrame(QRectF(0, inner.bottom(), bounds().width(), kInsertBarHeight));
            showBar = true;
        }
    }
    m_tooltipView->setHidden(!showBar);
    if (showBar)
        bringSubviewToFront(m_tooltipView.get());

    setDropHighlight(m_draggingIndexPath, false);
    m_draggingIndexPath = target;
    setDropHighlight(m_draggingIndexPath, true);

    if (!target && isNoteLink)
        return nullptr; // a link must land on a note
    return this;
}

bool DigestTableView::performDragOperation(const QVariantMap &info)
{
    removeInsertBar();
    std::shared_ptr<CvBookNote> note;
    bool copy = false;
    if (m_draggingIndexPath) {
        setDropHighlight(m_draggingIndexPath, false);
        if (const auto row = rowAt(*m_draggingIndexPath))
            note = row->note;
    } else {
        // A new note made for the drop, placed at the bar: one undo step.
        EditCommit edit(QStringLiteral("newGroupNote"), { { QStringLiteral("topicid"), m_currTopic } });
        // The bar was on screen where the drop fell: the outline stays there.
        const QPointF offset = contentOffset();
        m_topicLinksDirty = true;
        m_lockSelChange = true;
        m_draggingIndexPath = createGroupFor(int(m_infoLst.size()), false, false);
        m_lockSelChange = false;
        const auto row = m_draggingIndexPath ? rowAt(*m_draggingIndexPath) : nullptr;
        note = row ? row->note : nullptr;
        // A sorted list keeps no tree: the note stays at its end and no list is written.
        if (note && hasTree() && *m_draggingIndexPath != m_insertIndexPath) {
            beginUpdates();
            deleteRowsAtIndexPaths({ *m_draggingIndexPath }, RowAnimation::None);
            insertRowsAtIndexPaths({ m_insertIndexPath }, RowAnimation::None);
            needsMoveRowAtIndexPath(*m_draggingIndexPath, m_insertIndexPath);
            if (!endUpdates())
                reloadData();
            setContentOffset(offset);
            const int shown = shownIndexOf(note->noteid());
            if (shown >= 0) {
                m_selIndexPath = ui::IndexPath { 0, shown };
                selectRowAtIndexPath(m_selIndexPath, false, ScrollPosition::None);
            }
        }
        edit.commit();
        copy = true;
    }
    if (note) {
        QVariantMap drop = info;
        drop.insert(QStringLiteral("note"), QVariant::fromValue(note));
        drop.insert(QStringLiteral("copy"), copy);
        fnd::NotificationCenter::defaultCenter().post(
            notif::kDragToNote, static_cast<const void *>(this), drop);
    }
    m_draggingIndexPath.reset();
    return true;
}

void DigestTableView::exitDragging(const QVariantMap &)
{
    removeInsertBar();
    setDropHighlight(m_draggingIndexPath, false);
    m_draggingIndexPath.reset();
}

void DigestTableView::removeInsertBar()
{
    if (m_tooltipView)
        m_tooltipView->removeFromSuperview();
    m_tooltipView.reset();
}

void DigestTableView::setDropHighlight(const std::optional<ui::IndexPath> &path, bool on)
{
    ui::TableViewCell *cell = path ? cellForRowAtIndexPath(*path) : nullptr;
    if (!cell)
        return;
    cell->layer()->setBorderWidth(on ? kDropBorderWidth : 0);
    cell->layer()->setBorderColor(on ? QColor(Qt::blue) : QColor(Qt::transparent));
}
