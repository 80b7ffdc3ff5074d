#pragma once
// The history half of the stroke engine: the draw actions of finished strokes, the index of those
// applied, undo and redo by redrawing the applied actions from the base image, and the timed
// replay that feeds a recorded list through the live entry points as the wall clock advances
// (fnd::Clock, so tests drive it).
// States: idle (recording: strokes fed are recorded); redrawing (undo, redo: nothing recorded);
// replaying (isDrawActionPlaying: the list is the replayed one, the index 0, nothing recorded,
// the tools saved until stopPlayDrawActionList restores them).
// Thread contract: main thread only.
#include "drawing/StrokeTools.h"

#include <QDateTime>
#include <QImage>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class DrawActionHistory
{
public:
    // What the history drives on its engine: the tools, the live entry points (a recorded point
    // with its width as penSize), settling what a stroke left pending, and the layers.
    class Performer
    {
    public:
        virtual ~Performer() = default;
        virtual StrokeTools currentTools() const = 0;
        virtual void applyTools(const StrokeTools &tools) = 0;
        virtual void performBegan(const QVariantMap &point) = 0;
        virtual void performMoved(const QVariantMap &point) = 0;
        virtual void performEnded(const QVariantMap &point) = 0;
        virtual void settle() = 0;
        virtual void showBaseImage(const QImage &image) = 0;
        virtual void clearTranslucentLayer() = 0;
    };

    explicit DrawActionHistory(Performer &performer);

    // Recording, skipped by the caller while isInUndoRedo().
    bool isInUndoRedo() const { return m_inUndoRedo; }
    void beginAction(const QVariantMap &startPoint, const StrokeTools &tools);
    void addMovedPoint(const QVariantMap &point);
    // Sets "endPoint", drops the redo tail and appends the action.
    void endAction(const QVariantMap &endPoint);
    // The stroke in progress is not recorded (cancelled).
    void dropAction() { m_current.reset(); }

    const QVariantList &drawActionList() const { return m_list; }
    qint64 drawActionIndex() const { return m_index; }
    QImage baseImage() const { return m_baseImage; }
    bool canUndo() const { return m_index > 0 && m_index <= m_list.size(); }
    bool canRedo() const { return m_index >= 0 && m_index < m_list.size(); }
    void undo();
    void redo();
    // The list becomes these actions, all applied; nothing is redrawn.
    void setUndoList(const QVariantList &actions);
    // A new base image: the history starts again (outside undo, redo and replay).
    void restartWithBaseImage(const QImage &image);

    void perfDrawAction(const QVariantMap &action);
    void playDrawActionList(const QVariantList &actions, double timestamp);
    // One step: feeds what was recorded between the last step and now. Answers true when over.
    bool runDrawActionList();
    bool runDrawActionListFromTime(double from, double end);
    void stopPlayDrawActionList();
    bool isDrawActionPlaying() const { return m_lastDate.isValid(); }

    static StrokeTools toolsOf(const QVariantMap &action, const StrokeTools &base);

private:
    void redrawTo(qint64 index);

    Performer &m_performer;
    QVariantList m_list;
    qint64 m_index = 0;
    std::optional<QVariantMap> m_current;
    QImage m_baseImage;
    bool m_inUndoRedo = false;
    std::optional<StrokeTools> m_backupInfo;
    QDateTime m_lastDate;
    double m_lastTimeStamp = 0;
};
