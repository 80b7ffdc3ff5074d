#pragma once
// The address of one engine tile of a page: level L (0 is the whole page) cuts the page view's
// bounds into 2^L by 2^L equal tiles; column and row count from the top-left tile.
struct PageTile
{
    int level = 0;
    int column = 0;
    int row = 0;

    bool operator==(const PageTile &other) const = default;
};
