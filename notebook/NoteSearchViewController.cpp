#include "notebook/NoteSearchViewController.h"

#include "base/CallTrace.h"
#include "notebook/DigestTableView.h"
#include "notebook/MindMapCanvas.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

NoteSearchViewController::NoteSearchViewController()
    : noteTableView(std::make_shared<DigestTableView>())
    , mindmapView(std::make_shared<MindMapCanvas>())
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::init"));
    // The card editor asks for the search to be cleared when the filter hides the note it opens.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        QStringLiteral("ClearSearch"), nullptr, [](const fnd::Notification &) {
            CallTrace::record(QStringLiteral("NoteSearchViewController::ClearSearch:"));
        });
}

NoteSearchViewController::~NoteSearchViewController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void NoteSearchViewController::dismissBookTips()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::dismissBookTips"));
    if (auto tips = m_bookToolTip.lock())
        tips->removeFromSuperview();
    m_bookToolTip.reset();
}

void NoteSearchViewController::loadScrollPos()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::loadScrollPos"),
        { { QStringLiteral("topicid"), m_currTopic } });
}

void NoteSearchViewController::hideHighlights(bool hide, bool refresh)
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::hideHighlights:refresh:"),
        { { QStringLiteral("hide"), hide }, { QStringLiteral("refresh"), refresh } });
}
