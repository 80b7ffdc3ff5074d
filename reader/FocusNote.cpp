#include "reader/FocusNote.h"

#include "model/CvBookNote.h"

namespace {

const QString kIsFocus = QStringLiteral("isFocus");

void setMark(CvBookNote &note, bool focused)
{
    QVariantMap data = note.userData();
    if (focused)
        data.insert(kIsFocus, true);
    else
        data.remove(kIsFocus);
    note.setUserData(data);
}

} // namespace

FocusNote::FocusNote(RedrawPages redrawPages)
    : m_redrawPages(std::move(redrawPages))
{
}

void FocusNote::setNote(std::shared_ptr<CvBookNote> note)
{
    if (m_note)
        setMark(*m_note, false);
    m_note = std::move(note);
    if (m_note)
        setMark(*m_note, true);
    if ((!m_note || !m_redrawHeld) && m_redrawPages)
        m_redrawPages();
}
