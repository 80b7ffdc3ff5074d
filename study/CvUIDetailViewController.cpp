#include "study/CvUIDetailViewController.h"

#include "base/CallTrace.h"
#include "notes/NoteLineViewController.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"

CvUIDetailViewController::CvUIDetailViewController()
    : fNoteLineController(std::make_shared<NoteLineViewController>())
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::init"));
}

void CvUIDetailViewController::setBookViewController(std::shared_ptr<BookViewController> reader)
{
    m_bookViewController = std::move(reader);
}

BookViewController *CvUIDetailViewController::bookViewControllerWithView(ui::View *view) const
{
    if (!m_bookViewController || !view || !m_bookViewController->isViewLoaded())
        return nullptr;
    return view->isDescendantOfView(m_bookViewController->view()) ? m_bookViewController.get() : nullptr;
}

void CvUIDetailViewController::saveBookViewStatus()
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::saveBookViewStatus"));
}

void CvUIDetailViewController::willRotateToInterfaceOrientation(int orientation, double duration)
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::willRotateToInterfaceOrientation"),
        { { QStringLiteral("orientation"), orientation }, { QStringLiteral("duration"), duration } });
}

void CvUIDetailViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration)
{
    CallTrace::record(QStringLiteral("CvUIDetailViewController::willAnimateRotationToInterfaceOrientation"),
        { { QStringLiteral("orientation"), orientation }, { QStringLiteral("duration"), duration } });
}
