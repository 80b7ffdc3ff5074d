#include "notes/NotePopoverEditor.h"

#include "base/CallTrace.h"

void NotePopoverEditor::dismiss()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::dismiss"));
}
