#pragma once
// A page and a position of a book in one string, as bookmarks and page notes are looked up and
// made by it: "PAGE", "PAGE@@POSITION", each optionally followed by "##BOOK" when the book is not
// the main book of the notebook the string was built for. A PDF page note's position is "x,y" in
// page coordinates (integers); a bookmark has none.
//
// Turned into note fields the same way everywhere: the part after "##" names the book (else the
// notebook's main book); the integer at the start of the rest is the start and end page; the part
// after "@@" is the start and end position (else "0,0"). An empty string names nothing.
// Thread contract: any thread (values only).
#include <QString>

#include <optional>

namespace LocationString {

struct Fields
{
    QString bookmd5;
    int page = 0;
    QString pos;

    bool operator==(const Fields &other) const = default;
};

// The string of `page` with `position` (null: none) in `book`, short when `book` is `mainBook`.
QString make(int page, const QString &position, const QString &book, const QString &mainBook);

// The note fields a string names; nullopt for an empty string. `mainBook` is the book of a
// string that names none.
std::optional<Fields> parse(const QString &text, const QString &mainBook);

} // namespace LocationString
