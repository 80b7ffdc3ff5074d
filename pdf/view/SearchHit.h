#pragma once
// SearchHit: one rectangle of a text search's match on a page (1-based), page coordinates, y
// upwards. A match across lines has one hit a line.
// Thread contract: a plain value.
#include <QRectF>

struct SearchHit
{
    int page = 0;
    QRectF rect;

    bool operator==(const SearchHit &other) const = default;
};
