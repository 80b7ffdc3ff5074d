#pragma once
// Recorded sketches in page-relative form, the stored form of strokes drawn while a voice comment
// records: each draw action (DrawAction's stored form, colours as "r g b a" texts, no "bounds",
// never a "backColor") with "pageNo", the page under its start point, and "bookmd5", the book; its
// points are PDF points of that page and its widths PDF units. All points of an action use the
// start point's page and its scale, even where the stroke runs onto another page.
// The conversion to the drawing layer keeps only the actions of the reader's book on pages laid
// out now, and skips any action of the wrong shape (not a map, points without a position, an
// unreadable colour text, a page outside the book) without touching the others.
// Thread contract: main thread only (it asks the reader's views).
#include <QByteArray>
#include <QRectF>
#include <QVariantList>

class DrawingHost;
namespace ui {
class View;
}

class PageSketches
{
public:
    static inline const QString kPageNo = QStringLiteral("pageNo");
    static inline const QString kBookMd5 = QStringLiteral("bookmd5");

    // The layer's in-memory actions in page-relative form; an action over no page view is dropped.
    static QVariantList toPageRelative(
        const QVariantList &actions, const DrawingHost &host, const ui::View &layer);
    // Page-relative actions back in the layer's points, with the layer's bounds in every point.
    static QVariantList toLayer(const QVariantList &sketch, const DrawingHost &host, const ui::View &layer);
    // A stored sketch (JSON text) as a list of page-relative actions; anything but a JSON array
    // gives none, and an element that is no action is left out.
    static QVariantList decode(const QByteArray &json);
    // Whether a page-relative action has the shape the conversion needs.
    static bool isWellFormed(const QVariantMap &action);
    // The timestamp of an action's start point.
    static double startTime(const QVariantMap &action);
};
