/*
 * Turns an answer delivered by callback into a return value, running a nested event loop until the
 * callback or a deadline quits it. run() and the callback share a reference-counted WaitState,
 * which outlives the call if the callback is kept. One process-wide flag refuses nested waits.
 */
#include "platform/web/GuardedWait.h"

#include "platform/foundation/DelayedCalls.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

Q_LOGGING_CATEGORY(lcGuardedWait, "vellorance.web.wait")

namespace ui {

namespace {

bool g_waiting = false;

struct WaitState
{
    QEventLoop *loop = nullptr; // null once the wait has returned
    QString answer;
    bool answered = false;
};

} // namespace

bool GuardedWait::isWaiting()
{
    return g_waiting;
}

QString GuardedWait::run(const QString &what, int timeoutMs, const std::function<void(Finish)> &start)
{
    if (g_waiting)
        return {};
    g_waiting = true;
    auto state = std::make_shared<WaitState>();
    QEventLoop loop;
    state->loop = &loop;
    fnd::DelayedCalls::Suspension suspension;
    start([state](const QString &answer) {
        // Only the first answer counts; a late call finds a null loop and so never touches the
        // destroyed local one.
        if (state->answered || !state->loop)
            return;
        state->answered = true;
        state->answer = answer;
        state->loop->quit();
    });
    // Skipped when `start` answered synchronously, because a quit() before exec() would not stop
    // the loop.
    if (!state->answered) {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    state->loop = nullptr;
    g_waiting = false;
    if (!state->answered) {
        qCWarning(lcGuardedWait, "no answer from %s within %d ms", qPrintable(what), timeoutMs);
        return {};
    }
    return state->answer;
}

} // namespace ui
