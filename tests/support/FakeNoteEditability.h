#pragma once
// Whether notes may be edited, as the test sets it: one answer for every note, but for the notes
// named read-only. Installed for the life of the object.
#include "base/views/NoteEditability.h"

#include <QSet>

namespace vltest {

class FakeNoteEditability : public NoteEditability
{
public:
    FakeNoteEditability() { NoteEditability::setCurrent(this); }
    ~FakeNoteEditability() override
    {
        if (NoteEditability::current() == this)
            NoteEditability::setCurrent(nullptr);
    }

    bool isNoteEditable(const CvBookNote *note) const override
    {
        return editable && (!note || !readOnlyNotes.contains(note));
    }

    bool editable = true;
    QSet<const CvBookNote *> readOnlyNotes;
};

} // namespace vltest
