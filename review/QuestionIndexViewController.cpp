#include "review/QuestionIndexViewController.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"

QuestionIndexViewController::QuestionIndexViewController()
{
    CallTrace::record(QStringLiteral("QuestionIndexViewController::init"));
}

void QuestionIndexViewController::setNote(const std::shared_ptr<CvBookNote> &note)
{
    m_note = note;
    CallTrace::record(QStringLiteral("QuestionIndexViewController::setNote:"),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() } });
}
