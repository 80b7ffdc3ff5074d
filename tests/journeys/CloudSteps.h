#pragma once
// Steps of the cloud journeys: Preferences > Cloud opened by its key, an account typed in, and the
// comment of a highlighted passage written and looked for on two computers.
#include "journeys/Journey.h"

namespace vltest {

// Opens Preferences > Cloud once the library's page shows; answers whether its server fields show.
bool openCloudPane(Journey &j, Screen *s);
// Clicks the named field, selects what it holds and types `text` over it.
void typeInto(Journey &j, const Screen &s, const QString &control, const QString &text);
// Types the account into the pane and clicks Sign In.
void signIn(
    Journey &j, const Screen &s, const QString &address, const QString &user, const QString &password);

// The query counting the notes whose title or comment is `words`.
QString noteWith(const QString &words);
// Whether a card on the note line (right of the page) shows `words`.
bool noteLineHas(const Screen &s, const QString &words);
// Opens the note menu of the yellow passage among the page's lines and its Comment, which shows the
// note's card on the note line; when `shown` is given, waits for the card to show it and takes the
// shot `shot`. Then writes `text` over the comment. Empty when stored; otherwise what went wrong.
QString writeComment(Journey &j, const QString &text, const QString &shown = {}, const QString &shot = {});
// Starts a computer that was signed in before and opens `book` once its store holds `words`.
QString startWithNote(Journey &j, const QString &words, const QString &book);

} // namespace vltest
