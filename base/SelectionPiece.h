#pragma once
// SelectionPiece: one rectangle of a selection on one page of a PDF book, in page coordinates
// (origin at the page's bottom left, y upwards; pages 1-based). A lasso piece also carries the
// lasso's outline on that page; a piece laid into a composed excerpt picture carries where it went.
//
// Selections travel typed everywhere but in two places where they are kept as values: a note's
// transient user data and its stored excerpt picture (both under "selLst"). toMap and fromMap are
// the one pair that writes and reads that value form, {"pageNo": int, "rect": QRectF, "path": list
// of QPointF (lasso pieces only), "imgRect": QRectF (placed pieces only)}; stores and peers read it,
// so what toMap writes must not change.
// Thread contract: a plain value, reentrant.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct SelectionPiece
{
    int pageNo = 0;
    QRectF rect;
    // The lasso's outline on this page (page coordinates); empty for text and area selections.
    QList<QPointF> path;
    // Where the piece's picture sits in a composed excerpt picture (picture points, y downwards).
    std::optional<QRectF> imgRect;

    bool operator==(const SelectionPiece &other) const = default;

    // The value form. A missing or mistyped key reads as its empty value (page 0, a null
    // rectangle), as the value form has always been read.
    QVariantMap toMap() const;
    static SelectionPiece fromMap(const QVariantMap &map);
    static QVariantList toList(const QList<SelectionPiece> &pieces);
    static QList<SelectionPiece> fromList(const QVariantList &list);
};

using SelectionPieces = QList<SelectionPiece>;
