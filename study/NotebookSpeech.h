#pragma once
// The notebook pane's speech action, the one its flashcard panel and the card editor's speech
// button reach: reads the note line's cards aloud, or stops reading while the speech manager reads.
// It lives with the workspace, because the pane's folder cannot reach the speech manager and the
// note line. With no card listed an alert tells how a note becomes a card.
// Thread contract: main thread only.

class CvUIRidovezuzeController;

class NotebookSpeech
{
public:
    // Stops reading while the manager reads. Otherwise reads the note line's list (its current
    // cards during a review, else the list made now for the pane's filter text), shows the document beside
    // the notebook on a workspace at least 640 points wide, locks the manager's note switching for 0.2 s and
    // starts at the note the open card editor shows (else at the first card).
    static void speech(CvUIRidovezuzeController &workspace);
};
