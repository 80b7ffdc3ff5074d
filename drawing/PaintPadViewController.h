#pragma once
// The paint pad: the screen on which a note's drawing is made or continued, freely or over a PDF
// page. A stand-in until the pad is built: it keeps what it is given, takes no strokes and shows
// nothing, so a drawing comes back as it was handed in.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QVariantMap>

#include <memory>

class CvBookNote;

class PaintPadViewController : public ui::ViewController
{
public:
    PaintPadViewController();

    // The drawing is made over a PDF page.
    void setIsPdfPaint(bool pdfPaint);
    // The drawing to continue: {"uiImage", "hand", "pdf_rect", "pdf_page"}; empty for a new one.
    void setPaintNote(const QVariantMap &paintNote);
    // The note the drawing belongs to.
    void setNote(std::shared_ptr<CvBookNote> note);
    // The result when the pad closes. Over a PDF page: its paint (stored first when it changed);
    // otherwise, when changed, {"uiImage": the canvas cut below its lowest drawn row}, or empty for
    // a blank canvas; unchanged: empty. `changed` (when given) tells whether there is anything to
    // store.
    QVariantMap fetchPaintNote(bool *changed);

private:
    bool m_isPdfPaint = false;
    QVariantMap m_paintNote;
    std::shared_ptr<CvBookNote> m_note;
};
