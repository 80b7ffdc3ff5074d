#pragma once
// Steps of a reader's journeys that several journeys share: opening a book from its cover, finding
// the lines of text the reader shows, turning a passage yellow from the selection menu, and
// reading colours off a shot. Everything goes through the Journey's real input and its screen.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <type_traits>

namespace vltest {

// The part of the screen where the reader shows its pages: the interface area below the
// workspace's bar and the reader's header strip, above the browse strip and the tool bar, left of
// the note line's column.
QRect readerArea(const Screen &screen);

// Waits as a person does until the shelf's book grid shows the item titled `title` where it stays
// (the grid may fill in steps), then clicks its cover once.
bool clickCover(Journey &journey, const QString &title);
// The same for a book whose cover cannot be drawn: its item is clicked all the same.
bool clickBookEntry(Journey &journey, const QString &title);
// The cover of the grid item titled `title`: the picture above its title (empty when the grid
// shows no such item).
QRect gridCover(const Screen &screen, const QString &title);
// One click on the cover titled `title` (clickCover) opens the book: its reader shows, at its cover
// page (in `cover`, the colour of JourneyBookSpec) when it was never read, else at the page the
// reader left, which the reader keeps while it reads.
bool openBookFromCover(Journey &journey, const QString &title, const QColor &cover = JourneyBookSpec().cover);
// After a restart: the application shows again the book it showed last, or the library, where the
// cover titled `title` opens the book. Waits for whichever comes and ends with the book open.
bool reopenBook(Journey &journey, const QString &title);
// Pixels of `colour` (within a small distance) in `area` of a shot, counted on every other pixel.
int pixelsOf(const QImage &shot, const QRect &area, const QColor &colour);
// The middle of the pixels of `colour` (the same distance) in `area` of a shot, every other pixel
// looked at; a null point when there are none.
QPoint centreOf(const QImage &shot, const QRect &area, const QColor &colour);
// The shelf's content panel, where the book grid shows: right of the shelf's column, under its
// tab bar.
QRect booksPane(const Screen &screen);
// The label of the books pane showing exactly `text` (empty when none).
QRect booksPaneLabel(const Screen &screen, const QString &text);

// The notes the store holds once it holds `expected` of them (or after the wait).
int storedNotesNow(Journey &journey, int expected);
// Whether the application's active window is one of its dialogs (a file dialog).
bool dialogShows(const Screen &shown);

// The items of the menu the reader shows beside a note (its pictures, top first), waiting for it
// to show; none when it does not. With a book's passage highlighted, the items are Comment, Card,
// the colours, Tags, Mind Map, Look Up, Delete and More.
QVector<Screen::Label> noteMenu(Journey &journey);
enum NoteMenuItem { kNoteMenuComment = 0, kNoteMenuCard = 1, kNoteMenuPalette = 2, kNoteMenuDelete = 6 };
// The items of the menu the reader shows over a selected passage (Copy, speech, the four colours,
// text, voice, dictionary, search), waiting for it to show; none when it does not. The last screen
// looked at goes to `last`.
QVector<Screen::Label> selectionMenu(Journey &journey, Screen *last = nullptr);

// Rests the pointer on the middle of `control` (moving onto it from a few pixels beside it, as a
// hand does) and waits until the tool tip beside the pointer reads `name`; the last screen looked
// at goes to `last`.
bool restShowsName(Journey &journey, const QRect &control, const QString &name, Screen *last = nullptr);

// Waits until a shot shows the tool tip `rested` (a screen on which restShowsName saw it) found
// beside the pointer, its pale ground drawn where that window stands; the shot is saved as
// <name>.png.
bool shotShowsToolTip(Journey &journey, const QString &name, const Screen &rested);

// Rows of dark pixels in `area` of `shot`, grouped into the lines of text they draw (each line's
// left and right ends are its dark pixels' extent), top first.
QVector<QRect> textLines(const QImage &shot, const QRect &area);

// Turns the wheel over the reader until at least `count` text lines show; answers them (screen
// pixels) or none after a while.
QVector<QRect> scrollToText(Journey &journey, int count = 3);

// Pixels of `area` in the highlight yellow (a passage turned yellow, or the yellow swatch).
int yellowPixels(const QImage &shot, const QRect &area);
// The middle of the yellow pixels of `area`; a null point when there are none.
QPoint yellowCentre(const QImage &shot, const QRect &area);
// The bounding box of the yellow pixels of `area` (every other pixel looked at, each standing for
// a 2 x 2 square); empty when there are none.
QRect yellowBox(const QImage &shot, const QRect &area);
// The same for the pure white pixels of `area` outside `outside` (a new note's node on the map).
QRect whiteBox(const QImage &shot, const QRect &area, const QRect &outside = {});

// The note line's column beside the reader: right of the page, from the window's top down to the
// reader's tool bar.
QRect noteLineColumn(const Screen &screen);
// The title bands of the cards on the note line in the highlight yellow (a yellow note's card
// shows its band in the note's colour), top first: rows of `column` mostly yellow, grouped, at
// least 5 pixels high.
QVector<QRect> yellowCards(const QImage &shot, const QRect &column);

// Drags across `line`, waits for the selection menu and picks its yellow swatch; true once the
// store holds `notesAfter` notes.
bool highlightLine(Journey &journey, const QRect &line, int notesAfter);

// The number of notes the store holds.
int storedNotes(const Journey &journey);

// With the reader showing text, highlights `count` passages one after another (each the first line
// after the last yellow one, found on a fresh look at the page) and closes each note's menu with
// clicks on the page's blank margin. Empty when all went so; otherwise what went wrong.
QString highlightNextPassages(Journey &journey, int count);

// Opens the book `title` from its cover, highlights the first line of text the reader shows and
// closes the new note's menu with a click on the page's blank margin: the one note the notebook
// journeys start from. Empty when all went so; otherwise what went wrong, with the screen.
QString openAndHighlightFirstLine(Journey &journey, const QString &title);
// A person's first reading of a new book: `book` alone in the documents folder (named after its
// title), a profile past its first-use prompts, the application started, the book opened from its
// cover and its first line highlighted (openAndHighlightFirstLine). Empty when all went so;
// otherwise what went wrong.
QString startWithOneHighlight(Journey &journey, const JourneyBookSpec &book);

// A question card from the page in view: its second text line highlighted, the note's comment
// opened from the note menu, `title` typed and Done, then waits until the store holds `title` as
// the note's title. The page's text lines go to `lines`. Empty when all went so; otherwise what
// went wrong.
QString highlightSecondLineTitled(Journey &journey, const QString &title, QVector<QRect> *lines);

// In an open card: Edit > Add Text Note (Ctrl+N) opens a new rich comment under the card's page,
// a page of its own; a person clicks into it and waits for the caret, clicking again if the page
// was still loading under the first click. Empty once the caret shows; otherwise what went wrong.
QString newCardComment(Journey &journey);

// Polls shots until what `measure` reads off them stays the same on `times` shots after the first,
// as a person waits for a moving picture to come to rest; a value `counts` refuses starts the count
// again. The last shot is saved as <name>.png and its value goes to `last`; false after `ms`.
template <typename T, typename Measure>
bool waitForSteadyShot(Journey &journey, const QString &name, int times, Measure measure, T *last,
    const std::type_identity_t<std::function<bool(const T &)>> &counts = {}, int ms = Journey::kWaitMs)
{
    std::optional<T> previous;
    int same = 0;
    return journey.waitForShot(
        name,
        [&](const QImage &shot) {
            const T value = measure(shot);
            same = previous && *previous == value && (!counts || counts(value)) ? same + 1 : 0;
            previous = value;
            *last = value;
            return same >= times;
        },
        ms);
}

// The yellow passage where the reader shows it: the last line of text mostly in the highlight
// yellow, waiting as a person does while the reader turns to it and draws it (empty when none
// shows).
QRect shownPassage(Journey &journey);

} // namespace vltest
