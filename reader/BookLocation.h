#pragma once
// A reading position of a book: the page (1-based) and, inside an EPUB page, the percent. The
// hand-off fills one from the other device's position and the reader pane keeps it until that
// book opens. An invalid value is a position the sender did not give.
#include <QVariant>

struct BookLocation
{
    QVariant currpage;
    QVariant currpagepercent;

    bool operator==(const BookLocation &other) const = default;
};
