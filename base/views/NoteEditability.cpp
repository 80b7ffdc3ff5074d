/*
 * Forwards the question to the installed answer; with none installed it refuses, and the static
 * flag limits the warning to one.
 */
#include "base/views/NoteEditability.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcEditability, "vellorance.editability")
} // namespace

bool NoteEditability::isEditable(const CvBookNote *note)
{
    if (s_current)
        return s_current->isNoteEditable(note);
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCWarning(lcEditability) << "no note editability installed; notes are read-only";
    }
    return false;
}
