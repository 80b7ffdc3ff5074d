#pragma once
// The notebook pane's flashcard review start: turns the user's choice into filter tokens in the
// pane's filter field, has the note line list its cards under them and opens the card editor where
// the last review of the same notebooks and filter stopped. It lives with the workspace, because
// the pane's folder cannot reach the note line: the pane asks for it through its host.
// Thread contract: main thread only.
#include <QString>

class CvUIRidovezuzeController;

class NotebookFlashcards
{
public:
    // Study: only cards with a question ("#QA#", review mode 2), else browsing (review mode 1);
    // onlyDue: only cards due for repetition ("#OnlyDue#"). With no card listed the review does
    // not start: the field is cleared, the pane reloaded and an alert says how a note becomes a
    // card. Otherwise the card editor opens 0.1 s later (at once during a coach-mark tour), over
    // the document alone.
    static void studyFlashCards(CvUIRidovezuzeController &workspace, bool study, bool onlyDue);
    // Puts `text` back into the filter field, shows the document alone and asks the note line to
    // open its card editor on the card of loadFlashcardsProgress (none: the note line's choice);
    // the pane's cache is cleared 2 s later.
    static void delayStartstudy(CvUIRidovezuzeController &workspace, const QString &text);
    // The note id stored for the pane's notebooks under the note line's filter, else under the
    // notebooks alone; empty when there is none.
    static QString loadFlashcardsProgress(const CvUIRidovezuzeController &workspace);
};
