#pragma once
// Whether notes may be edited, as the test sets it (one answer for every note). Installed for the
// life of the object.
#include "base/views/NoteEditability.h"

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

    bool isNoteEditable(const CvBookNote *) const override { return editable; }

    bool editable = true;
};

} // namespace vltest
