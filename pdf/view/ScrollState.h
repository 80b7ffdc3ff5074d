#pragma once
// A reading position: a page and a point on it in page coordinates (-1 where not set).

struct ScrollState
{
    int page = 0;
    double x = -1;
    double y = -1;

    bool operator==(const ScrollState &o) const { return page == o.page && x == o.x && y == o.y; }
};
