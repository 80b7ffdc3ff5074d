// The card editor's speech button (NoteEditView.h, block "Text to speech").
#include "notes/NoteEditView.h"
#include "notes/comments/NoteEditHost.h"

void NoteEditView::speech()
{
    if (NoteEditHost *h = host())
        h->notebookSpeech();
}
