#pragma once
// The notebook pane's speech action, the one the card editor's speech button reaches: reads the
// note line's cards aloud, or stops reading while the speech manager reads. It lives with the
// workspace until the notebook pane is built, because the pane's folder cannot reach the speech
// manager and the note line; the stand-in pane has no filter field, so the note line keeps its
// filter. With no card listed an alert tells how a note becomes a card.
// Thread contract: main thread only.

class CvUIRidovezuzeController;

class NotebookSpeech
{
public:
    // Stops reading while the manager reads. Otherwise reads the note line's list (its current
    // cards during a review, else the list made now), shows the document beside the notebook on a
    // workspace at least 640 points wide, locks the manager's note switching for 0.2 s and starts
    // at the note the open card editor shows (else at the first card).
    static void speech(CvUIRidovezuzeController &workspace);
};
