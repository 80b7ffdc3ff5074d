#include "epub/EPubWebView.h"

#include "epub/EUIWebView.h"
#include "model/CvBookNote.h"

#include <QJsonObject>

// The page's focus and the places around it: the current note, where menus and comment editors
// open, audio progress, the picture tap, clearing the selection.

std::shared_ptr<CvBookNote> EPubWebView::findNote(const QString &noteId) const
{
    for (const auto &note : m_bookNotes) {
        if (note && note->noteid() == noteId)
            return note;
    }
    return nullptr;
}

std::shared_ptr<CvBookNote> EPubWebView::currNote()
{
    const QString id = m_web
        ? m_web->mirrorValue(QStringLiteral("focusItem")).toObject().value(QStringLiteral("_id")).toString()
        : QString();
    m_currNoteCache = id.isEmpty() ? nullptr : findNote(id);
    return m_currNoteCache;
}
