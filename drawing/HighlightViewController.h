#pragma once
// The page drawing controller: hand drawing over the PDF pages one reader shows, with pen, brush,
// straight line and eraser. Its view is a transparent layer laid over the reader holding one
// PaintGLView (carried by a PaintEditViewController); the layer takes no touches itself, the
// reader's page containers and draw gesture forward them. A facade over its parts: the pen
// settings in the user defaults, the page paints (PagePaints: loading them into one layer image and
// cutting the drawing back into them) and the recorded sketches (PageSketches, SketchReplay).
//
// States: loading (the page paints are being put into the drawing view; touches are buffered and
// replayed in arrival order once loaded) and idle; a replay of a recorded sketch runs beside
// either (SketchReplay).
// The reader it draws over is a DrawingHost, held weakly: a reader that closed is no longer asked.
// A second use has no touches: the reader pane lays one over its area to replay a sketch.
// Thread contract: main thread only.
#include "drawing/HighlightObject.h"
#include "platform/uikit/Responder.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class CvBookNote;
class DrawingHost;
class PaintEditViewController;
class PaintGLView;
class SketchReplay;
struct PaintFrame;

namespace ui {
class View;
}

class HighlightViewController
{
public:
    static inline const QString kPainterColorKey = QStringLiteral("corvane_paintercolor");
    static inline const QString kPainterWidthKey = QStringLiteral("corvane_painterwidth");
    static inline const QString kBrushColorKey = QStringLiteral("corvane_brushcolor");
    static inline const QString kBrushWidthKey = QStringLiteral("corvane_brushwidth");

    HighlightViewController();
    ~HighlightViewController();
    HighlightViewController(const HighlightViewController &) = delete;
    HighlightViewController &operator=(const HighlightViewController &) = delete;

    // The layer laid over the pages (never null), and the drawing view inside it.
    const std::shared_ptr<ui::View> &view() const { return m_view; }
    PaintGLView &paintView() const;

    // The reader drawn over: the reader that opens the controller, or the main reader a replay runs
    // over. Null when none was set or it has gone.
    std::shared_ptr<DrawingHost> currBookViewController() const { return m_host.lock(); }
    void setBookViewController(const std::weak_ptr<DrawingHost> &host) { m_host = host; }

    // Tools. Each but the eraser takes its colour and width from its kind's keys.
    void penMode();
    void brushMode();
    void straightMode();
    void eraserMode();
    // "eraserMode", "brushMode" or "penMode" (the straight line is a pen).
    QString drawMode() const;
    // The current width and colour; setting one stores it under its kind's key and tells the other
    // open drawings (AnnotationLineSettingChanged).
    double lineWidth() const;
    void setLineWidth(double width);
    QColor lineColor() const;
    void setLineColor(const QColor &color);

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    // Touch entry points the reader's views call with the touches of one drawing.
    void ccTouchesBegan(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesMoved(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesEnded(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &event);

    // The note whose drawing is edited (null: a new drawing). Set and read only by the reader.
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    void setNote(std::shared_ptr<CvBookNote> note) { m_note = std::move(note); }
    // One object per visible page with its page paint, as the reader opened the controller.
    const QList<HighlightObject> &highlightObjectList() const { return m_objects; }
    void setHighlightObjectList(const QList<HighlightObject> &objects) { m_objects = objects; }

    // Loading the page paints: the flag buffers touches; ending it replays them.
    void beginDelayLoading() { m_delayLoadImageNote = true; }
    void endDelayLoading();
    bool loading() const { return m_delayLoadImageNote; }
    // Sets the flag now and loads the page paints 0.05 s later (a pending request is replaced).
    void delayLoadImageFromNote();
    void loadImageFromNote();

    // Saves the strokes drawn since opening into the page paints when anything was drawn (setting
    // *changed, never clearing it) and answers the objects.
    QList<HighlightObject> fetchPaintNotes(bool *changed);
    void saveToPaintNote();
    // Anything drawn since opening, saved or not.
    bool isDirty() const;

    // Set while a controller opened before any touch waits for its first one.
    bool nonTouched() const { return m_nonTouched; }
    void setNonTouched(bool nonTouched) { m_nonTouched = nonTouched; }

    // Recorded sketches: the drawing's actions in page-relative form (oldest first), the copy kept
    // before the pages move, and the replay over a reader (the list converted to this view's
    // points is answered).
    QVariantList drawActionList() const;
    void cacheDrawActionList();
    const QVariantList &cachedActionList() const { return m_cachedActionList; }
    QVariantList playDrawActionList(
        const QVariantList &actions, double timestamp, const std::weak_ptr<DrawingHost> &reader);
    QVariantList playDrawActionList(const QVariantList &actions, double timestamp)
    {
        return playDrawActionList(actions, timestamp, m_host);
    }
    void stopPlayDrawActionList();
    SketchReplay &replay() const { return *m_replay; }

    // The frame the page paints of the reader are merged in.
    PaintFrame paintFrame() const;

private:
    struct BufferedTouch
    {
        enum class Phase { Began, Moved, Ended, Cancelled };
        Phase phase;
        QVariantList samples; // {"pos", "force", "timestamp"}, in the drawing view's points
    };

    void applySetting(bool brush);
    void storeAndTell(const QString &key, const QVariant &value);
    void settingChangedElsewhere();
    QVariantMap sampleOf(const ui::Touch &touch) const;
    QVariantList samplesOf(const ui::TouchSet &touches, ui::Event &event) const;
    void alignTimeBase(const ui::TouchSet &touches);
    void startContext();

    std::shared_ptr<ui::View> m_view;
    std::shared_ptr<PaintEditViewController> m_paintController;
    std::weak_ptr<DrawingHost> m_host;
    std::shared_ptr<CvBookNote> m_note;
    QList<HighlightObject> m_objects;
    QList<BufferedTouch> m_tempTouches;
    QVariantList m_cachedActionList;
    std::unique_ptr<SketchReplay> m_replay;
    bool m_dirty = false;
    bool m_delayLoadImageNote = false;
    bool m_nonTouched = false;
};
