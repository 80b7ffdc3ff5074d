#pragma once
// What the touches handed to a page drawing controller left in its drawing view, in words a table
// can hold: "" nothing reached it, "cancelled" a stroke was begun and cancelled (nothing kept),
// "stroke N" one finished stroke with N moved samples; several strokes are joined by ", ". And the
// tool it draws with.
#include "drawing/DrawAction.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PaintGLView.h"

#include <QStringList>

namespace vltest {

inline QString strokesOf(const HighlightViewController &editor)
{
    const PaintGLView &paint = editor.paintView();
    QStringList strokes;
    for (const QVariant &action : paint.drawActionList())
        strokes << QStringLiteral("stroke %1")
                       .arg(action.toMap().value(DrawAction::kMovedPoints).toList().size());
    if (strokes.isEmpty() && paint.dirty())
        return QStringLiteral("cancelled");
    return strokes.join(QStringLiteral(", "));
}

// The drawing view forgets its strokes: the next strokesOf() tells only what comes after.
inline void forgetStrokes(HighlightViewController &editor)
{
    editor.paintView().setUndoList({});
    editor.paintView().setDirty(false);
}

// The tool the controller draws with: "eraser", "straight", "brush" or "pen".
inline QString penOf(const HighlightViewController &editor)
{
    const PaintGLView &paint = editor.paintView();
    if (paint.eraserMode())
        return QStringLiteral("eraser");
    if (paint.straightMode())
        return QStringLiteral("straight");
    return paint.invarWidth() ? QStringLiteral("brush") : QStringLiteral("pen");
}

} // namespace vltest
