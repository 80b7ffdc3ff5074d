/*
 * Climbs the superviews until it meets a NoteEditView; the walk starts above the given view, which
 * is not tested itself.
 */
#include "study/StudyHashtagEditorHost.h"

#include "notes/NoteEditView.h"
#include "platform/uikit/View.h"

bool StudyHashtagEditorHost::liesInNoteEditor(const ui::View &view) const
{
    for (const ui::View *v = view.superview(); v; v = v->superview())
        if (dynamic_cast<const NoteEditView *>(v))
            return true;
    return false;
}
