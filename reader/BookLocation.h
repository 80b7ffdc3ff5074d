#pragma once
// A reading position of a book, as the reader, the study workspace and the hand-off keep it: the
// page (1-based: the PDF page, or the EPUB page number stored in notes, one spine file a page),
// the column page inside an EPUB page when its pages run sideways, and the position inside an
// EPUB page as a fraction from 0 (start) to 1 (end). An invalid value is one nobody recorded; the
// book configuration record keeps the same three values under the same names.
#include <QVariant>

struct BookLocation
{
    QVariant currpage;
    QVariant currpageoff;
    QVariant currpagepercent;

    bool operator==(const BookLocation &other) const = default;
};
