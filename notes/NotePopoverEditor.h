#pragma once
// The popover comment editor of notes. A stand-in until note editing is built: it shows nothing
// and records the calls the shell makes (CallTrace).
// Thread contract: main thread only.
class NotePopoverEditor
{
public:
    // Closes whatever the popover editor shows.
    static void dismiss();
};
