#include "notebook/NoteSearchViewController.h"

#include "base/CallTrace.h"
#include "platform/uikit/View.h"

NoteSearchViewController::NoteSearchViewController()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::init"));
}

void NoteSearchViewController::dismissBookTips()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::dismissBookTips"));
    if (auto tips = m_bookToolTip.lock())
        tips->removeFromSuperview();
    m_bookToolTip.reset();
}
