// The application delegate in-process: the space-bar monitor and a launch without a window.
#include "app/AppDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

TEST(AppDelegate, SpaceAloneSetsSpacePressedAndAModifierKeepsItOff)
{
    // No window and no host view: the window steps of the launch are no-ops.
    AppDelegate delegate(nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
    QStringList steps;
    delegate.setStepObserver([&steps](const QString &s) { steps << s; });
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.appStarted());
    ASSERT_TRUE(steps.contains("rovudozevApp"));

    struct Case
    {
        QEvent::Type type;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool pressedAfter;
        const char *why;
    };
    const Case cases[] = {
        { QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true, "space alone is held" },
        { QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, true, "another key changes nothing" },
        { QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false, "releasing space clears it" },
        { QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, false,
            "space with Shift is not the monitor's" },
        { QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, false, "nor with Control" },
    };
    QObject target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QKeyEvent event(c.type, c.key, c.mods, c.key == Qt::Key_Space ? " " : "a");
        QCoreApplication::sendEvent(&target, &event);
        EXPECT_EQ(delegate.spacePressed(), c.pressedAfter);
    }
    EXPECT_EQ(AppServices::current(), &delegate);
}

TEST(AppDelegate, TopicTitleNamesTheNotebookAfterTheProductOrTheProductAlone)
{
    QWidget window;
    AppDelegate delegate(&window, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    struct Case
    {
        QVariantMap info;
        const char *title;
        const char *why;
    };
    const Case cases[] = {
        { { { "title", "Biology" } }, "Vellorance - Biology", "product first, then the notebook" },
        { {}, "Vellorance", "leaving a notebook shows the product alone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::NotificationCenter::defaultCenter().post("UpdateTopicTitle", nullptr, c.info);
        EXPECT_EQ(window.windowTitle(), c.title);
    }
    delegate.applicationWillTerminate();
    // After will-terminate the delegate observes nothing.
    fnd::NotificationCenter::defaultCenter().post("UpdateTopicTitle", nullptr, { { "title", "Late" } });
    EXPECT_EQ(window.windowTitle(), "Vellorance");
}
