#pragma once
// The drawing editor over the pages of a book. A stand-in until handwriting is built: it shows an
// empty layer view, records the touches and calls the reader makes (CallTrace and logs tests
// read), keeps the note and the page paint objects the reader hands it, and answers for its
// strokes the paint objects and changed flag a test set.
// Thread contract: main thread only.
#include "drawing/HighlightObject.h"
#include "platform/uikit/Responder.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class CvBookNote;

namespace ui {
class View;
}

class HighlightViewController
{
public:
    HighlightViewController();
    ~HighlightViewController();

    // The layer laid over the pages (never null).
    const std::shared_ptr<ui::View> &view() const { return m_view; }

    // Pen strokes over a page: touches of one stroke in order.
    void ccTouchesBegan(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesMoved(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesEnded(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &event);

    // The note whose drawings the editor shows (null: a new drawing).
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    void setNote(std::shared_ptr<CvBookNote> note) { m_note = std::move(note); }

    // One paint object per visible page, as the reader opened the editor with them.
    const QList<HighlightObject> &highlightObjectList() const { return m_objects; }
    void setHighlightObjectList(const QList<HighlightObject> &objects) { m_objects = objects; }
    // The paint objects with the strokes saved into their paints; sets *changed when anything was
    // drawn since opening and never clears it (the caller starts with false).
    QList<HighlightObject> fetchPaintNotes(bool *changed);
    // Stand-in state: what the strokes drew (the objects' paints) and whether anything was drawn.
    void setDrawn(const QList<HighlightObject> &objects, bool changed)
    {
        m_objects = objects;
        m_changed = changed;
    }

    // One page paint from an earlier one (empty: none) and a new one: both drawn over the union of
    // their rectangles at the new paint's resolution, the new one replacing the earlier inside its
    // own rectangle. Paints without a picture or rectangle give the other one.
    static QVariantMap combineImage(const QVariantMap &earlier, const QVariantMap &current);

    // Loading: touches are held back while the note's paints load (recorded).
    void beginDelayLoading();
    void endDelayLoading();
    bool loading() const { return m_loading; }
    void delayLoadImageFromNote();
    // Replays recorded drawing actions up to `timestamp` seconds, and stops (recorded).
    void playDrawActionList(const QVariantList &actions, double timestamp);
    void stopPlayDrawActionList();
    // The pen: "eraser", "straight", "pen" or "brush" (empty before one is chosen).
    void eraserMode();
    void straightMode();
    void penMode();
    void brushMode();
    const QString &pen() const { return m_pen; }
    // The drawing actions recorded since opening (stand-in state).
    const QVariantList &drawActionList() const { return m_drawActionList; }
    void setDrawActionList(const QVariantList &actions)
    {
        m_drawActionList = actions;
        m_undoneActions.clear();
    }

    // Keeps the strokes drawn so far before the page under them moves (recorded).
    void cacheDrawActionList();

    // The editor's own stroke history: the recorded actions, newest last. Undo takes the newest
    // action off the drawing and keeps it for redo; a new action (setDrawActionList) forgets
    // what could be redone.
    bool canUndo() const { return !m_drawActionList.isEmpty(); }
    bool canRedo() const { return !m_undoneActions.isEmpty(); }
    void undo();
    void redo();

    // Set while an editor opened before any touch waits for its first one (the reader's pen tool
    // opens it so); the reader clears it once a touch re-opened the editor on the note under it.
    bool nonTouched() const { return m_nonTouched; }
    void setNonTouched(bool nonTouched) { m_nonTouched = nonTouched; }

    // Stand-in record: one entry per call, "began", "moved", "ended" or "cancelled".
    const QList<QString> &touchLog() const { return m_touchLog; }
    void clearTouchLog() { m_touchLog.clear(); }

private:
    void record(const QString &phase, const ui::TouchSet &touches);
    void choosePen(const QString &pen);

    std::shared_ptr<ui::View> m_view;
    std::shared_ptr<CvBookNote> m_note;
    QList<HighlightObject> m_objects;
    bool m_changed = false;
    bool m_loading = false;
    QString m_pen;
    QVariantList m_drawActionList;
    QVariantList m_undoneActions;
    QList<QString> m_touchLog;
    bool m_nonTouched = false;
};
