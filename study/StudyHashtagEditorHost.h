#pragma once
// The study workspace's answer to the hashtag editor (HashtagEditorHost): its view lies inside the
// note line's card editor when a NoteEditView holds it, as the card's hashtag pane does in mark
// mode. The workspace installs it on its reader pane's editor.
// Thread contract: main thread only.
#include "library/HashtagEditorHost.h"

class StudyHashtagEditorHost : public HashtagEditorHost
{
public:
    bool liesInNoteEditor(const ui::View &view) const override;
};
