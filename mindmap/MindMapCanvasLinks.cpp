// Links between notes on the map: which link lines a click touches, the menu of those links with
// their direction, deleting a link and giving it a label; and smart zoom, which switches the map
// between 100 % and 20 % around the pointer.
#include "mindmap/MindMapCanvas.h"

#include "base/Localized.h"
#include "base/views/StudyPaneQuestions.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"

#include <cmath>

namespace {

// Half the side of the square around the click that the link menu is anchored to, in canvas
// coordinates.
constexpr qreal kLinkMenuHalf = 50;
constexpr qreal kSmartZoomIn = 1.0;
constexpr qreal kSmartZoomOut = 0.2;

QPointF centreOf(const QRectF &r)
{
    return QPointF(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
}

} // namespace

// ---- Link hits --------------------------------------------------------------------------------------

QList<MindMapLink> MindMapCanvas::tapLinks(const QPointF &q) const
{
    // The test measures the distance from the click to the segment joining the two note centres,
    // not to the endless line through them. Multiplying by the zoom compares it at screen size, so
    // the reach of a click does not shrink when the map is zoomed out.
    QList<MindMapLink> hits;
    const qreal zoom = zoomScale();
    for (const MindMapLink &link : m_links) {
        // A link with a missing or hidden end cannot be hit, so both notes of every returned link
        // are set, as linkDirection needs.
        if (!link.srcNote || !link.dstNote || link.srcNote->isHidden() || link.dstNote->isHidden())
            continue;
        const QPointF a = centreOf(link.srcNote->frame());
        const QPointF b = centreOf(link.dstNote->frame());
        const QPointF ab = b - a;
        const qreal l = QPointF::dotProduct(ab, ab);
        // Centres that coincide give l = 0; c then stays at a, and the division below is skipped.
        QPointF c = a;
        if (l > 0) {
            // t is the click's place along the link, 0 at a and 1 at b, held to the ends. With a =
            // (0, 0), b = (100, 0) and q = (130, 40), t is 1.3, so c is b and the distance is 50,
            // or 10 at zoom 0.2.
            const qreal t = QPointF::dotProduct(q - a, ab) / l;
            c = t < 0 ? a : (t > 1 ? b : a + t * ab);
        }
        const QPointF d = q - c;
        // A click exactly kLinkHitDistance away still touches: rounding in the projection must
        // not move it out.
        if (std::hypot(d.x(), d.y()) * zoom <= kLinkHitDistance + 1e-6)
            hits.append(link);
    }
    return hits;
}

// Both ends must be set, since they are used unchecked. The axis with the larger gap decides, and
// a tie counts as vertical. As y grows downwards, a target 30 to the right and 40 above reads
// "From bottom to top".
QString MindMapCanvas::linkDirection(const MindMapLink &link)
{
    const QPointF s = centreOf(link.srcNote->frame());
    const QPointF d = centreOf(link.dstNote->frame());
    if (std::abs(s.x() - d.x()) > std::abs(s.y() - d.y()))
        return localized(d.x() > s.x() ? "From left to right" : "From right to left");
    return localized(d.y() > s.y() ? "From top to bottom" : "From bottom to top");
}

// Gives two items per link, in the order of the list; the direction in the title tells several
// links under one click apart. Each action holds its own copy of the link.
QList<ui::PopupMenu::Item> MindMapCanvas::linkMenuItems(const QList<MindMapLink> &links)
{
    QList<ui::PopupMenu::Item> items;
    for (const MindMapLink &link : links) {
        const QString direction = linkDirection(link);
        items.append(ui::PopupMenu::Item(QStringLiteral("%1 (%2)").arg(localized("Annotate"), direction),
            [this, link] { annotateLink(link); }));
        items.append(
            ui::PopupMenu::Item(QStringLiteral("%1 (%2)").arg(localized("DeleteHighlight"), direction),
                [this, link] { deleteLink(link); }));
    }
    return items;
}

void MindMapCanvas::showLinkMenu(const QPointF &point)
{
    // The workspace view is preferred as the menu's parent, with the window as fallback; with
    // neither, no menu appears.
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    ui::View *board = host ? host->workspaceView() : nullptr;
    if (!board)
        board = window();
    if (!board)
        return;
    auto menu = std::make_shared<ui::PopupMenu>(linkMenuItems(m_tappingLinks));
    const QRectF around(
        point.x() - kLinkMenuHalf, point.y() - kLinkMenuHalf, 2 * kLinkMenuHalf, 2 * kLinkMenuHalf);
    menu->showFromRect(convertRectTo(around, board), board);
}

// ---- Link commands -----------------------------------------------------------------------------------

void MindMapCanvas::deleteLink(const MindMapLink &link)
{
    const auto source = link.srcNote ? link.srcNote->note() : nullptr;
    if (!source || !link.dstNote)
        return;
    // The topic open in the scroll view takes precedence over the source note's own.
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : source->topicid();
    {
        EditCommit edit(QStringLiteral("removeLink"),
            { { QStringLiteral("noteid"), source->noteid() }, { QStringLiteral("topicid"), topicid } });
        // The link is kept on its source note, under the id of the target.
        source->removeLink(link.dstNote->noteid());
        edit.commit();
    }
    if (m_parentScrollView)
        m_parentScrollView->refreshFromDB();
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, static_cast<const void *>(this));
}

void MindMapCanvas::annotateLink(const MindMapLink &link)
{
    if (!link.srcNote || !link.dstNote || !window())
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("Annotate the link"), localized("Input annotation name"));
    // The handler below tells the buttons apart by index, so Cancel must stay the first action
    // added.
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addTextField(ui::AlertController::TextFieldStyle::Plain, {}, link.linkText);
    // The alert can outlast its notes, so it holds them weakly; if either is gone by the time OK
    // is pressed, nothing is written.
    const std::weak_ptr<MindMapNote> source = link.srcNote, target = link.dstNote;
    alert->setTextHandler([this, source, target](int button, const QStringList &texts) {
        if (button == 0)
            return;
        const auto s = source.lock();
        const auto d = target.lock();
        if (s && d)
            annotateLink(s, d, texts.value(0));
    });
    m_linkAlert = alert;
    alert->showInWindow(window());
}

void MindMapCanvas::annotateLink(const std::shared_ptr<MindMapNote> &source,
    const std::shared_ptr<MindMapNote> &target, const QString &text)
{
    const auto note = source ? source->note() : nullptr;
    if (!note || !target)
        return;
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : note->topicid();
    {
        EditCommit edit(QStringLiteral("annotateLink"),
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
        // An empty text is passed on like any other.
        note->annotateLink(target->noteid(), text);
        edit.commit();
    }
    if (m_parentScrollView)
        m_parentScrollView->refreshFromDB();
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, static_cast<const void *>(this));
}

// ---- Smart zoom -----------------------------------------------------------------------------------------

bool MindMapCanvas::smartMagnify(ui::Event &event)
{
    // A gesture that the zoom does not take, such as one outside the scroll view, goes on to the
    // base class.
    return SmartZoomFromWindow(event.locationInWindow()) || ui::View::smartMagnify(event);
}

bool MindMapCanvas::SmartZoomFromWindow(const QPointF &windowPoint)
{
    MindMapScrollView *scroll = m_parentScrollView;
    if (!scroll || !window())
        return false;
    const QPointF p = convertPointFrom(windowPoint, nullptr);
    if (!scroll->bounds().contains(convertPointTo(p, scroll)))
        return false;
    const qreal z = scroll->zoomScale();
    const QPointF o = scroll->contentOffset();
    // s is where the canvas point p now sits in the viewport. It is worked out before the scale
    // changes, from the old scale and offset.
    const QPointF s(z * p.x() - o.x(), z * p.y() - o.y());
    // Any scale below 1, such as 0.6, goes to 100 %; 1 and above goes to 20 %.
    scroll->setZoomScale(z < 1 ? kSmartZoomIn : kSmartZoomOut, false);
    // The scale is read back, so the offset fits the one the scroll view really took.
    const qreal z2 = scroll->zoomScale();
    // Solves the formula of s for the offset, so that p stays under the pointer. With p = (1000,
    // 800), scale 0.2 and offset (50, 60), s is (150, 100); at scale 1 the new offset is (850,
    // 700).
    scroll->setContentOffset(QPointF(z2 * p.x() - s.x(), z2 * p.y() - s.y()));
    return true;
}
