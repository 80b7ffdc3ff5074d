#pragma once
// The paint pad: the screen on which a note's drawing is made or continued. A drawing view
// (PaintGLView, carried by a PaintEditViewController) fills its pane above a tool strip: straight
// line, pen, brush and eraser, undo and redo, and a group of three colours of the pad's table, the
// colour picker and five widths; a stop button ends stylus-only drawing. The brush draws the
// current colour at alpha 0.5 (premultiplied); every tool shares the one width, the eraser keeps
// its own.
// Settings in the user defaults: the current colour and width and the six-colour table, which the
// picker edits in place (a selected colour button's entry is replaced).
// On a free canvas the result is the drawing cut below its lowest stroke (PaintPadCrop).
// Over a PDF page (isPdfPaint) the drawing view covers a band of the page, which a pinch moves
// (PaintPadPdfMode), and the result is the page paint with the strokes merged in.
// Thread contract: main thread only.
#include "drawing/PenChoiceButtons.h"
#include "drawing/PenColorPicker.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QColor>
#include <QList>
#include <QVariantMap>

#include <memory>

class CvBookNote;
class CvUIPopoverController;
class DrawingHost;
class PaintEditViewController;
class PaintGLView;
class PaintPadPdfMode;
namespace ui {
class Button;
class GestureRecognizer;
class PinchGestureRecognizer;
class View;
}

class PaintPadViewController : public ui::ViewController, public ui::GestureRecognizerDelegate
{
public:
    static inline const QString kColorKey = QStringLiteral("corvane_paintercolor_comment");
    static inline const QString kWidthKey = QStringLiteral("corvane_brushwidth_comment");
    static inline const QString kColorTableKey = QStringLiteral("corvane_paintcolortable");
    static constexpr QSizeF kViewSize { 768, 294 };
    static constexpr qreal kStripHeight = 44;
    static constexpr double kEraserWidth = 30;
    static constexpr double kBrushAlpha = 0.5;
    static constexpr int kCheckIntervalMs = 200;
    // The widths of the five width buttons, and how many table colours get a button.
    static constexpr double kWidths[] = { 1, 3, 5, 9, 11 };
    static constexpr int kColorButtons = 3;

    PaintPadViewController();
    ~PaintPadViewController() override;

    // Set by the caller before the pad shows.
    void setIsPdfPaint(bool pdfPaint);
    bool isPdfPaint() const { return m_isPdfPaint; }
    // The drawing to continue: {"uiImage", "hand", "pdf_rect", "pdf_page"}; empty for a new one.
    void setPaintNote(const QVariantMap &paintNote);
    // The note the drawing belongs to.
    void setNote(std::shared_ptr<CvBookNote> note);
    // The active reader, whose book, current page and focus point a drawing over a PDF page uses.
    void setHost(std::weak_ptr<DrawingHost> host);

    // The result when the pad closes. Free canvas: nothing drawn since opening answers empty and
    // leaves `changed` alone; otherwise `changed` becomes true and the answer is {"uiImage": the
    // drawing cut below its lowest stroke, scale 1}, or empty when the canvas became blank.
    // Over a PDF page: the page paint with the strokes merged in (`changed` when any were drawn),
    // empty when it became blank.
    QVariantMap fetchPaintNote(bool *changed);
    bool isDirty() const;

    // Tools; `fromControl` when a button chose it (the pen chosen again then only resets the colour).
    void penMode(bool fromControl = false);
    void brushMode();
    void straightMode();
    void eraserMode();
    // The colour and width buttons (position in their group), and the picker from a view.
    void colorClick(int index);
    void widthClick(int index);
    void colorPick(ui::View *sender);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Enables undo and redo by the history, shows the stop button only in stylus-only mode, and
    // runs again after 0.2 s.
    void checkUndoRedo();
    // Ends stylus-only drawing and hides the stop button.
    void stopPencil();

    // The views, for the screen's owner and tests (each loads the view).
    PaintGLView &paintView();
    ui::Button &penButton();
    ui::Button &brushButton();
    ui::Button &straightButton();
    ui::Button &eraserButton();
    ui::Button &undoButton();
    ui::Button &redoButton();
    ui::Button &pickerButton();
    ui::Button &stopPencilButton();
    ui::View &buttonsView();
    ui::View &colorView();
    const PenChoiceButtons &choiceButtons() const { return m_choices; }
    // The colour table being edited, the current colour and width.
    const QList<QColor> &colorTable() const { return m_colorLst; }
    QColor currentColor() const { return m_currentColor; }
    double currentWidth() const { return m_currentWidth; }
    // The picker's popover while it shows (null otherwise).
    CvUIPopoverController *popover() const { return m_picker.popover(); }
    // The drawing over a PDF page (null on a free canvas, or before the view loads).
    PaintPadPdfMode *pdfMode() const { return m_pdf.get(); }
    // The two-finger pinch on the drawing view (PDF mode only).
    ui::PinchGestureRecognizer &pinchRecognizer();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The picker's calls: a colour changed, the final choice (the picker then closes).
    void colorPickerDidChangeColor(const QColor &color);
    void colorPickerDidFinish(const QColor &color);

    // The pinch begins only over a PDF page and with two touches.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;

private:
    void handleScaleGesture(ui::GestureRecognizer &pinch);
    void makePdfMode();
    void buildToolStrip();
    void buildChoiceButtons();
    std::shared_ptr<ui::Button> toolButton(
        qreal x, const QString &image, const char *tipKey, bool selectable);
    void selectTool(ui::Button *tool);
    void setDrawingColor(const QColor &color);
    void applyPickedColor(const QColor &color);
    void updateTool();
    void closePopover();
    void loadStartImage();

    std::shared_ptr<PaintEditViewController> m_paintController;
    std::shared_ptr<ui::View> m_pane, m_strip, m_buttonsView, m_colorView;
    std::shared_ptr<ui::Button> m_straightBtn, m_penBtn, m_brushBtn, m_eraserBtn, m_undoBtn, m_redoBtn,
        m_pickerBtn, m_stopPencilBtn;
    PenColorPicker m_picker;
    PenChoiceButtons m_choices;
    QList<QColor> m_colorLst;
    QColor m_currentColor;
    double m_currentWidth = 3;
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinchG;
    std::unique_ptr<PaintPadPdfMode> m_pdf;
    QVariantMap m_paintNote;
    std::shared_ptr<CvBookNote> m_note;
    std::weak_ptr<DrawingHost> m_host;
    bool m_isPdfPaint = false;
};
