// Background and foreground follow the application's windows, not the focus.
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BackgroundMonitor.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Notes the names of background and foreground posts in order of arrival. The handlers capture
// this object, so the destructor has to remove them; otherwise a later post would write into a
// destroyed list.
struct Posts
{
    Posts()
    {
        for (const QString &name : { ui::BackgroundMonitor::kDidEnterBackgroundName,
                 ui::BackgroundMonitor::kWillEnterForegroundName })
            ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) { names << n.name(); });
    }
    ~Posts()
    {
        for (auto id : ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QList<fnd::NotificationCenter::ObserverId> ids;
    QStringList names;
};

// Handling one batch of window events can queue more, so several passes are made.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(BackgroundMonitor, EveryWindowMinimisedOrHiddenIsBackgroundAndOneShownIsForeground)
{
    ui::BackgroundMonitor &monitor = ui::BackgroundMonitor::shared();
    monitor.start();
    QWidget a, b;
    a.resize(100, 100);
    b.resize(100, 100);
    a.show();
    b.show();
    settle();
    // Brings the monitor up to date before the recorder exists, so the starting state leaves no
    // post in its list and the steps begin in the foreground.
    monitor.update();
    ASSERT_FALSE(monitor.isInBackground());

    Posts posts;
    const QString bg = ui::BackgroundMonitor::kDidEnterBackgroundName;
    const QString fg = ui::BackgroundMonitor::kWillEnterForegroundName;
    struct Step
    {
        std::function<void()> act;
        QStringList expected; // posts of this step
        const char *why;
    };
    QWidget tip(nullptr, Qt::ToolTip);
    // The steps build on the window state left by the ones before: after the third both windows
    // are out of sight, so the tool tip is then the sole one of these widgets showing.
    const Step steps[] = {
        { [&] { a.hide(); }, {}, "one window still shows" },
        { [&] {
             b.activateWindow();
             a.activateWindow();
         },
            {}, "focus moving is not backgrounding" },
        { [&] { b.showMinimized(); }, { bg }, "the last shown window minimised" },
        { [&] { tip.show(); }, {}, "a tool tip is no window" },
        { [&] { a.hide(); }, {}, "no change, no second post" },
        { [&] { b.showNormal(); }, { fg }, "a window shows again" },
        { [&] { a.show(); }, {}, "already in the foreground" },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        // Cleared before acting, so an empty expected list means the step itself posted nothing.
        posts.names.clear();
        s.act();
        settle();
        EXPECT_EQ(posts.names, s.expected);
    }
}

} // namespace
