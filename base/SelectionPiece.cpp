// SelectionPiece: the value form of a selection piece, written and read here only.
#include "base/SelectionPiece.h"

namespace {

// These keys are part of the stored form; with a changed key, values already stored would read as
// empty.
const QString kPageNo = QStringLiteral("pageNo");
const QString kRect = QStringLiteral("rect");
const QString kPath = QStringLiteral("path");
const QString kImgRect = QStringLiteral("imgRect");

// Only rectangle values count: any other type (text, a number) reads as the null rectangle.
QRectF rectOf(const QVariant &value)
{
    // An integer rectangle is accepted too and widened to QRectF.
    if (value.typeId() == QMetaType::QRectF || value.typeId() == QMetaType::QRect)
        return value.toRectF();
    return QRectF();
}

} // namespace

QVariantMap SelectionPiece::toMap() const
{
    QVariantMap map { { kPageNo, pageNo }, { kRect, rect } };
    if (!path.isEmpty()) {
        QVariantList points;
        points.reserve(path.size());
        for (const QPointF &p : path)
            points.append(p);
        map.insert(kPath, points);
    }
    if (imgRect)
        map.insert(kImgRect, *imgRect);
    return map;
}

SelectionPiece SelectionPiece::fromMap(const QVariantMap &map)
{
    SelectionPiece piece;
    // toInt() answers 0 for a missing key and for a value it can't convert.
    piece.pageNo = map.value(kPageNo).toInt();
    piece.rect = rectOf(map.value(kRect));
    const QVariantList points = map.value(kPath).toList();
    piece.path.reserve(points.size());
    for (const QVariant &p : points)
        piece.path.append(p.toPointF());
    const auto img = map.constFind(kImgRect);
    // The key's presence decides, not its content: a mistyped "imgRect" gives a set but null
    // rectangle, which toMap() writes out again, while a missing key leaves the optional unset.
    if (img != map.cend())
        piece.imgRect = rectOf(*img);
    return piece;
}

QVariantList SelectionPiece::toList(const QList<SelectionPiece> &pieces)
{
    QVariantList list;
    list.reserve(pieces.size());
    for (const SelectionPiece &p : pieces)
        list.append(p.toMap());
    return list;
}

QList<SelectionPiece> SelectionPiece::fromList(const QVariantList &list)
{
    QList<SelectionPiece> pieces;
    pieces.reserve(list.size());
    // A value that is not a map reads as an empty map and yields a default piece, so the result
    // keeps the list's length and order.
    for (const QVariant &value : list)
        pieces.append(fromMap(value.toMap()));
    return pieces;
}
