/*
 * Moves recorded draw actions between the drawing layer's points and the PDF coordinates of one
 * page. Both directions run an action through converted(), which walks its points and widths,
 * while a lambda from the caller maps one point by way of window coordinates. The width factor is
 * measured anew for each action by sending a 10 x 10 square the same way. Stored actions are
 * checked with isWellFormed() in decode() and again in toLayer(), so toLayer() also takes a list
 * that never went through decode().
 */
#include "drawing/PageSketches.h"

#include "base/JSONExtended.h"
#include "drawing/DrawAction.h"
#include "drawing/DrawingHost.h"
#include "platform/uikit/View.h"

#include <optional>

namespace {

// The page's PDF units per layer point at a page, from a 10 x 10 square.
constexpr double kProbe = 10;

bool isPoint(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QPointF || value.metaType().id() == QMetaType::QPoint;
}

bool isPointMap(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QVariantMap
        && isPoint(value.toMap().value(DrawAction::kTouchPoint));
}

// Every point of the action through `move`, its widths times `scale`.
QVariantMap converted(QVariantMap action, double scale, const std::function<QVariantMap(QVariantMap)> &move)
{
    // A missing point stays missing; mapping an empty map would invent one.
    for (const QString &key : { DrawAction::kStartPoint, DrawAction::kEndPoint })
        if (action.contains(key))
            action.insert(key, move(action.value(key).toMap()));
    if (action.contains(DrawAction::kMovedPoints)) {
        QVariantList moved;
        for (const QVariant &p : action.value(DrawAction::kMovedPoints).toList())
            moved.append(move(p.toMap()));
        action.insert(DrawAction::kMovedPoints, moved);
    }
    // Widths of the whole action only; the pen size kept in each point is scaled by `move`.
    for (const QString &key : { DrawAction::kLineWidth, DrawAction::kEraserWidth })
        if (action.contains(key))
            action.insert(key, action.value(key).toDouble() * scale);
    return action;
}

} // namespace

QVariantList PageSketches::toPageRelative(
    const QVariantList &actions, const DrawingHost &host, const ui::View &layer)
{
    QVariantList out;
    const QString book = host.md5real();
    for (const QVariant &value : actions) {
        const QVariantMap action = value.toMap();
        const QPointF start
            = action.value(DrawAction::kStartPoint).toMap().value(DrawAction::kTouchPoint).toPointF();
        // A null view stands for the window, whose coordinates the host's page lookups take.
        std::optional<int> page = host.pageAtPoint(layer.convertPointTo(start, nullptr));
        // A stroke begun beside the pages goes to the current page, provided that page is laid
        // out.
        if (!page && host.showsPage(host.currentPage()))
            page = host.currentPage();
        if (!page)
            continue;
        const int pageNo = *page;
        // PDF units per layer point: a square that comes out 5 units wide gives 0.5, so a line
        // width of 4 is stored as 2.
        const double s
            = host.windowRectToPdf(pageNo, layer.convertRectTo(QRectF(0, 0, kProbe, kProbe), nullptr)).width()
            / kProbe;
        QVariantMap stored = converted(action, s, [&](QVariantMap point) {
            // The bounds describe the layer of this moment; toLayer() puts in those of the layer
            // it fills.
            point.remove(DrawAction::kBounds);
            point.insert(DrawAction::kTouchPoint,
                host.windowToPdf(
                    pageNo, layer.convertPointTo(point.value(DrawAction::kTouchPoint).toPointF(), nullptr)));
            point.insert(DrawAction::kPenSize, point.value(DrawAction::kPenSize).toDouble() * s);
            return point;
        });
        stored = DrawAction::storedForm(stored);
        stored.remove(DrawAction::kBackColor); // the page drawing never sets one
        stored.insert(kPageNo, pageNo);
        stored.insert(kBookMd5, book);
        out.append(stored);
    }
    return out;
}

bool PageSketches::isWellFormed(const QVariantMap &action)
{
    if (!isPointMap(action.value(DrawAction::kStartPoint))
        || !isPointMap(action.value(DrawAction::kEndPoint)))
        return false;
    const QVariant moved = action.value(DrawAction::kMovedPoints);
    // An action without moved points is valid, and so is an empty list; a value of another type is
    // not.
    if (moved.isValid()) {
        if (moved.metaType().id() != QMetaType::QVariantList)
            return false;
        for (const QVariant &p : moved.toList())
            if (!isPointMap(p))
                return false;
    }
    bool ok = false;
    // A value that is no number clears `ok`. No upper limit is tested here; toLayer() drops pages
    // the host does not show.
    if (action.value(kPageNo).toInt(&ok) < 1 || !ok)
        return false;
    if (action.contains(DrawAction::kBrushColor)
        && !DrawAction::colorFromString(action.value(DrawAction::kBrushColor).toString()).isValid())
        return false;
    if (action.contains(DrawAction::kBackColor)
        && !DrawAction::colorFromString(action.value(DrawAction::kBackColor).toString()).isValid())
        return false;
    return true;
}

QVariantList PageSketches::toLayer(const QVariantList &sketch, const DrawingHost &host, const ui::View &layer)
{
    QVariantList out;
    const QString book = host.md5real();
    const QRectF bounds = layer.bounds();
    for (const QVariant &value : sketch) {
        if (value.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap stored = value.toMap();
        if (!isWellFormed(stored) || stored.value(kBookMd5).toString() != book)
            continue;
        const int pageNo = stored.value(kPageNo).toInt();
        if (!host.showsPage(pageNo))
            continue;
        // The inverse factor, layer points per PDF unit: 10 units shown 20 points wide give 2, so
        // a stored width of 2 becomes 4.
        const double s
            = layer.convertRectFrom(host.pdfRectToWindow(pageNo, QRectF(0, 0, kProbe, kProbe)), nullptr)
                  .width()
            / kProbe;
        QVariantMap action = converted(DrawAction::fromStoredForm(stored), s, [&](QVariantMap point) {
            point.insert(DrawAction::kTouchPoint,
                layer.convertPointFrom(
                    host.pdfToWindow(pageNo, point.value(DrawAction::kTouchPoint).toPointF()), nullptr));
            point.insert(DrawAction::kBounds, bounds);
            point.insert(DrawAction::kPenSize, point.value(DrawAction::kPenSize).toDouble() * s);
            return point;
        });
        // These two keys belong to the stored form only.
        action.remove(kPageNo);
        action.remove(kBookMd5);
        out.append(action);
    }
    return out;
}

QVariantList PageSketches::decode(const QByteArray &json)
{
    QVariantList out;
    // isPoint() tests the variant's type, so an element passes only if the parser has already
    // turned its positions into points.
    for (const QVariant &value : JSONExtended::arrayFromJSONData(json).value_or(QVariantList()))
        if (value.metaType().id() == QMetaType::QVariantMap && isWellFormed(value.toMap()))
            out.append(value);
    return out;
}

double PageSketches::startTime(const QVariantMap &action)
{
    return action.value(DrawAction::kStartPoint).toMap().value(DrawAction::kTimestamp).toDouble();
}
