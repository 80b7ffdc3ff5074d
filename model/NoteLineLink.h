#pragma once
// A link card's link in the note line: a web link or a link to another page of a PDF page, or a
// foot note reference of an EPUB page. A reader makes one per link of the pages it shows and hands
// it over in a note line entry; the card shows it and follows it when tapped.
// Thread contract: a plain value.
#include <QRectF>
#include <QString>

#include <optional>

struct NoteLineLink
{
    enum class Type {
        LaunchURL, // a web page: `url`, shown by `text` or else the address
        ScrollTo, // page `pageNo` (1-based) of the open PDF, shown by the top of that page
        FootNote, // a foot note: its `contents`, else `text`, else `ref`; tapped, its popup opens
    };

    Type type = Type::LaunchURL;
    // The card's key: "page|x|y|w|h" for a PDF link, the note's reference and its place for a
    // foot note (the foot note's popup is asked for under it).
    QString key;
    // The link's rectangle in PDF page units (a PDF link).
    QRectF rect;
    int pageNo = 0;
    QString url;
    QString text;
    // The foot note's target, shown when there is no other text.
    QString ref;
    // The foot note's target is an anchor inside its file: its `contents` are still to come while
    // they are missing (the card is then made again on the next refresh).
    bool hasFragment = false;
    // The foot note's own text; absent until it has been read.
    std::optional<QString> contents;

    bool operator==(const NoteLineLink &other) const = default;
};
