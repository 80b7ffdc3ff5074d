#pragma once
// A place in an EPUB book as a note's `startpos` stores it: the page script's position string,
// its fields joined by "|", the third the place inside the page as a fraction (0 its top, 1 its
// end). Stores and sync peers keep that text as the script wrote it, so it is only read here,
// never written; the page it lies on is the note's `startpage`.
// Reading fails soft: text from a peer or an old store can be anything. A text of fewer than three
// fields is no EPUB place (a PDF place "x,y", or none); a third field that is not a number reads
// as 0, the top of the page.
// Thread contract: a plain value; reentrant.
#include <QString>

#include <optional>

struct EpubPosition
{
    // The place inside its page.
    double fraction = 0;

    // The place a stored position names; nullopt when it has fewer than three "|" fields.
    static std::optional<EpubPosition> fromText(const QString &text);

    // The fraction in whole per cent, cut toward zero (the "page:percent" of badges and labels).
    int percent() const;
};
