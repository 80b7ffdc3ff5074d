#include "drawing/PaintPadViewController.h"

PaintPadViewController::PaintPadViewController() = default;

void PaintPadViewController::setIsPdfPaint(bool pdfPaint)
{
    m_isPdfPaint = pdfPaint;
}

void PaintPadViewController::setPaintNote(const QVariantMap &paintNote)
{
    m_paintNote = paintNote;
}

void PaintPadViewController::setNote(std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
}

QVariantMap PaintPadViewController::fetchPaintNote(bool *changed)
{
    // No stroke can be drawn yet, so nothing ever changed.
    if (changed)
        *changed = false;
    return m_isPdfPaint ? m_paintNote : QVariantMap();
}
