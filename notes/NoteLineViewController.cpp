#include "notes/NoteLineViewController.h"

NoteLineViewController::NoteLineViewController()
    : m_noteEditView(std::make_unique<NoteEditView>())
{
}
