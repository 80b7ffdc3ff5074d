#include "notes/comments/RichViewController.h"

#include "base/CallTrace.h"

RichViewController::RichViewController() = default;

RichViewController::~RichViewController()
{
    // A poster must never wait for a controller that is gone.
    answerRender();
}

bool RichViewController::isRender(const QVariantMap &info)
{
    return info.contains(QStringLiteral("lock")) || info.contains(QStringLiteral("outputSize"));
}

void RichViewController::setStartInfo(const QVariantMap &info)
{
    QVariantMap recorded = info;
    recorded.remove(QStringLiteral("lock")); // a pointer says nothing in a trace
    CallTrace::record(QStringLiteral("RichViewController::setStartInfo:"), recorded);
    m_startInfo = info;
    if (!isRender(info))
        return;
    m_lock = info.value(QStringLiteral("lock")).value<std::shared_ptr<fnd::ConditionLock>>();
    // No page is rendered yet: the poster goes on without a picture ("retImageDic" untouched).
    answerRender();
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void RichViewController::answerRender()
{
    if (auto lock = std::exchange(m_lock, nullptr))
        lock->signal();
}
