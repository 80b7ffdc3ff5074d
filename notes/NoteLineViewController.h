#pragma once
// The note line beside the page: the cards of the open notebook and their editor. A stand-in
// until note editing is built: it holds its editor and answers the typing and review state the
// shell reads before it runs a key; tests set that state. It shows nothing.
// Thread contract: main thread only.
#include "notes/NoteEditView.h"
#include "platform/uikit/ViewController.h"

#include <memory>

class NoteLineViewController : public ui::ViewController
{
public:
    NoteLineViewController();

    // The card whose inline comment is being typed, or null.
    ui::View *editingFootNoteView() const { return m_editingFootNoteView.lock().get(); }
    // True while the note line reviews flashcards.
    bool reviewMode() const { return m_reviewMode; }
    // The note editor (never null).
    NoteEditView *noteEditView() const { return m_noteEditView.get(); }

    // The note line beside the page (the stand-in's is its view), for the regions of overlays.
    ui::View *notelineView() { return view(); }

    // Stand-in state.
    void setEditingFootNoteView(const std::shared_ptr<ui::View> &card) { m_editingFootNoteView = card; }
    void setReviewMode(bool reviewMode) { m_reviewMode = reviewMode; }

private:
    std::unique_ptr<NoteEditView> m_noteEditView;
    std::weak_ptr<ui::View> m_editingFootNoteView;
    bool m_reviewMode = false;
};
