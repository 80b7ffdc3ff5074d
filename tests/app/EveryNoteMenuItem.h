#pragma once
// The note menu's items under every condition that changes which items it lists, for the checks
// that every title has an English text and every picture exists.
#include "base/views/NoteMenuItems.h"

#include <QList>

namespace vltest {

inline QList<NoteMenuItems::Item> everyNoteMenuItem()
{
    QList<NoteMenuItems::Item> all;
    NoteMenuItems::Conditions c;
    c.hasPicture = c.hasText = c.wide = c.roomy = c.editable = true;
    for (const int mode : { 1, 2 })
        for (const bool forum : { false, true })
            for (const bool hidden : { false, true })
                for (const bool quick : { false, true }) {
                    c.displayMode = StudyDisplayMode(mode);
                    c.forumMode = forum;
                    c.hidden = hidden;
                    c.quickStyles = quick;
                    for (const auto &item : NoteMenuItems::items(c))
                        all.append(item);
                }
    return all;
}

} // namespace vltest
