#pragma once
// The points of a stroke's path as the lasso and the scratch read them, element by element: a move
// or a line gives its point, a curve its control points and its end point (Qt keeps every curve as
// a cubic one: three points). Closing a sub-path gives nothing; Qt writes a close as a line back to
// the sub-path's start, so a last line of a sub-path that ends exactly on its start is left out.
// Thread contract: any thread (values only).
#include <QList>
#include <QPointF>

class QPainterPath;

QList<QPointF> pathPoints(const QPainterPath &path);
