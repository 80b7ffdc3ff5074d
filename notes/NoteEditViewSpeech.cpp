// The card editor's speech button (NoteEditView.h, block "Text to speech").
#include "notes/NoteEditHost.h"
#include "notes/NoteEditView.h"

void NoteEditView::speech()
{
    if (NoteEditHost *host = NoteEditHost::current())
        host->notebookSpeech();
}
