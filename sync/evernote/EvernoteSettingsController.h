#pragma once
// The Evernote account screen (sign in and out, user name) and the start of its notebook or notes
// chooser. A stand-in until the Evernote screens are built: titled "Evernote", it keeps the modes
// it is given, records its creation and loadChooser (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

class EvernoteSettingsController : public ui::ViewController
{
public:
    EvernoteSettingsController();

    // The chooser lists notes instead of notebooks.
    bool notesMode() const { return m_notesMode; }
    void setNotesMode(bool on) { m_notesMode = on; }
    // The chosen notes import as an EPUB book.
    bool importBookMode() const { return m_importBookMode; }
    void setImportBookMode(bool on) { m_importBookMode = on; }
    // Pushes the chooser, with the modes above, onto this screen's navigation controller.
    void loadChooser();

private:
    bool m_notesMode = false;
    bool m_importBookMode = false;
};
