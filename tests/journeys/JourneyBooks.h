#pragma once
// The books of the journeys: real PDF (and EPUB) files a person could have downloaded, small enough to make
// in a test. Every page is 600 x 800 points; the cover (page 1) is filled with the book's colour
// with its title on it, so a shot finds the cover and the first page by colour; every other page
// carries its number in large type at the top and lines of plain text below (for selecting
// passages and searching), so a shot tells pages and passages apart.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

namespace vltest {

struct JourneyBookSpec
{
    QString title; // the document's title, also written on the cover
    int pages = 12;
    QColor cover = QColor(200, 40, 40);
    // The text lines of every page after the cover; "%1" becomes the page number.
    QStringList lines = { "Page %1 starts with a quiet sentence about reading.",
        "Vellum quinces judge the foxes under the lamp.", "A student keeps notes of what matters most.",
        "The third line closes this short passage." };
    // When set, line `linkLine` of every page after the cover links to page `linkTo`.
    int linkTo = 0;
    int linkLine = 2;
};

constexpr int kJourneyPageWidth = 600;
constexpr int kJourneyPageHeight = 800;
// Where the text lines of a page sit, in page points from the top: the first line's baseline and
// the distance between lines (28-point Times-Roman).
constexpr int kJourneyFirstLineTop = 160;
constexpr int kJourneyLineGap = 48;

QByteArray journeyBook(const JourneyBookSpec &spec);

// The same book as an EPUB 2 archive by `author`: a cover page filled with the cover colour and
// carrying the title, then one chapter a page after the cover, its heading the page number and its
// text the lines ("mimetype" first and stored; epubcheck passes it).
QByteArray journeyEpub(const JourneyBookSpec &spec, const QString &author);

} // namespace vltest
