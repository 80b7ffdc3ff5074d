#include "library/CvUIHashtagViewController.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"

CvUIHashtagViewController::CvUIHashtagViewController()
{
    CallTrace::record(QStringLiteral("CvUIHashtagViewController::init"));
}

void CvUIHashtagViewController::setHashTagList(
    const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes)
{
    QStringList ids;
    for (const auto &note : notes)
        ids << (note ? note->noteid() : QString());
    CallTrace::record(QStringLiteral("CvUIHashtagViewController::setHashTagList:noteList:"),
        { { QStringLiteral("tags"), tags }, { QStringLiteral("notes"), ids } });
}

void CvUIHashtagViewController::finishTagging()
{
    // The block may drop the last reference to this editor (it dismisses its popover).
    const std::function<void()> done = m_done;
    if (done)
        done();
}
