#include "library/CvUIBookShelfViewController.h"

#include "base/CallTrace.h"
#include "library/CvUITopicSelectController.h"
#include "platform/uikit/View.h"

namespace {

// The shelf's view spans the whole root, over the library page and its bar, and draws nothing of
// its own: a touch that meets none of its lists belongs to what is drawn beneath it.
class ShelfView : public ui::View
{
public:
    using View::View;
    View *hitTest(const QPointF &point, const ui::Event *event) override
    {
        View *hit = View::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
};

} // namespace

CvUIBookShelfViewController::CvUIBookShelfViewController()
    : m_keyAnswers(QStringLiteral("CvUIBookShelfViewController"))
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
}

void CvUIBookShelfViewController::loadView()
{
    setView(std::make_shared<ShelfView>());
}

CvUIDragProcess *CvUIBookShelfViewController::checkDragging(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::checkDragging"));
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIBookShelfViewController::exitDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::exitDragging"));
}

bool CvUIBookShelfViewController::performDragOperation(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::performDragOperation"));
    return false;
}

void CvUIBookShelfViewController::refreshHome()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::refreshHome"));
}

void CvUIBookShelfViewController::clearTopics()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::clearTopics"));
    if (fTopicsController && fTopicsController->isViewLoaded())
        fTopicsController->view()->removeFromSuperview();
}

bool CvUIBookShelfViewController::canProcessKeyDown(
    const QString &command, unsigned flags, bool *checked) const
{
    return m_keyAnswers.canProcess(command, flags, checked);
}

void CvUIBookShelfViewController::keyDown(const QString &command, unsigned flags)
{
    m_keyAnswers.keyDown(command, flags);
}
