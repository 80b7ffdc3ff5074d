#pragma once
// The drawing editor over the pages of a book. A stand-in until handwriting is built: it shows
// nothing, records the touches the reader hands it (CallTrace and a log tests read) and keeps the
// note whose drawings it would show.
// Thread contract: main thread only.
#include "platform/uikit/Responder.h"

#include <QList>
#include <QString>

#include <memory>

class CvBookNote;

class HighlightViewController
{
public:
    // Pen strokes over a page: touches of one stroke in order.
    void ccTouchesBegan(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesMoved(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesEnded(const ui::TouchSet &touches, ui::Event &event);
    void ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &event);

    // The note whose drawings the editor shows (null: none).
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    void setNote(std::shared_ptr<CvBookNote> note) { m_note = std::move(note); }

    // Keeps the strokes drawn so far before the page under them moves (recorded).
    void cacheDrawActionList();

    // Stand-in record: one entry per call, "began", "moved", "ended" or "cancelled".
    const QList<QString> &touchLog() const { return m_touchLog; }
    void clearTouchLog() { m_touchLog.clear(); }

private:
    void record(const QString &phase, const ui::TouchSet &touches);

    std::shared_ptr<CvBookNote> m_note;
    QList<QString> m_touchLog;
};
