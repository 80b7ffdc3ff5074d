#include "notes/NotePopoverEditor.h"

#include "base/CallTrace.h"

namespace {
bool s_editing = false; // main thread only
}

void NotePopoverEditor::dismiss()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::dismiss"));
    s_editing = false;
}

void NotePopoverEditor::layout()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::layout"));
}

bool NotePopoverEditor::editing()
{
    return s_editing;
}

void NotePopoverEditor::setEditing(bool editing)
{
    s_editing = editing;
}
