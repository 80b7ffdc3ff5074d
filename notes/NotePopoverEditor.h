#pragma once
// The popover comment editor of notes. A stand-in until note editing is built: it shows nothing
// and records the calls the shell makes (CallTrace); whether it is open is stand-in state that
// tests set.
// Thread contract: main thread only.
class NotePopoverEditor
{
public:
    // Closes whatever the popover editor shows.
    static void dismiss();
    // Lays the open editor out again (the page under it moved; recorded).
    static void layout();
    // True while the popover comment editor is open.
    static bool editing();
    // Stand-in state.
    static void setEditing(bool editing);
};
