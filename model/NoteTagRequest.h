#pragma once
// NoteTagRequest: what a pane asks when the user picks "hashtags" for a note: the workspace's
// hashtag editor opens for it, pointing at the asking control or at a rectangle of the window.
//
// It travels as the user info of EditTagOfNote, so it has a value form there: {"note", "sender":
// the control that asked (a view, kept as the poster gave it), "rect": QRectF in window
// coordinates}. toMap and fromMap are the one pair that writes and reads it.
// Thread contract: a plain value, main thread only.
#include <QRectF>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class CvBookNote;

struct NoteTagRequest
{
    std::shared_ptr<CvBookNote> note;
    // The control the request came from, as the menu gave it (a view pointer, or nothing).
    QVariant sender;
    // Where the editor points (window coordinates); it wins over the sender when both are given.
    std::optional<QRectF> rect;

    // The value form. A "note" that is no note reads as none; a "rect" that is no rectangle as none.
    QVariantMap toMap() const;
    static NoteTagRequest fromMap(const QVariantMap &map);
};
