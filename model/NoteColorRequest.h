#pragma once
// NoteColorRequest: what a pane asks when the user picks "colour" for notes: the note line's
// colour picker opens for them, pointing at a rectangle of a view.
//
// It travels as the user info of ChangeNoteColor, so it has a value form there: {"notes": list of
// notes, "rect": QRectF (in the view's coordinates), "view": the view as a plain pointer (none:
// the picker's own column)}. toMap and fromMap are the one pair that writes and reads it.
// Thread contract: a plain value, main thread only (the view is the view tree's).
#include <QList>
#include <QRectF>
#include <QVariantMap>

#include <memory>

class CvBookNote;
namespace ui {
class View;
}

struct NoteColorRequest
{
    QList<std::shared_ptr<CvBookNote>> notes;
    QRectF rect;
    ui::View *view = nullptr;

    // The value form. Items of "notes" that are not notes are left out; a missing rectangle
    // reads as the null one.
    QVariantMap toMap() const;
    static NoteColorRequest fromMap(const QVariantMap &map);
};
