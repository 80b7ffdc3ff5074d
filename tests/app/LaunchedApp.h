#pragma once
// Shared set-up of the in-process tests of our URLs and the hand-off: an application delegate
// without a window, launched on the fake clock, and a recorder of what is posted on the bus.
#include "app/AppDelegate.h"
#include "app/RovudozevAppDelegate.h"
#include "model/AppStoreServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/ViewAnimator.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace launchedapp {

struct Posted
{
    QString name;
    QVariantMap info;
};

// Collects the posts of the named notifications, in order (main thread).
class Bus
{
public:
    // Records the posts of `names` (by `sender` only, when one is given).
    explicit Bus(const QStringList &names, const void *sender = nullptr)
    {
        for (const QString &name : names)
            m_ids.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, sender, [this](const fnd::Notification &n) {
                    posted.push_back({ n.name(), n.userInfo() });
                }));
    }
    ~Bus()
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QStringList names() const
    {
        QStringList out;
        for (const Posted &p : posted)
            out << p.name;
        return out;
    }
    std::vector<Posted> posted;

private:
    std::vector<fnd::NotificationCenter::ObserverId> m_ids;
};

// A profile past the first-start prompts while it lives: no prompt covers the library or is
// scheduled to outlive the delegate of a test. The marks go again with it.
class FirstStartPromptsSeen
{
public:
    FirstStartPromptsSeen()
    {
        for (const char *key : kKeys)
            fnd::UserDefaults::standardUserDefaults().setBool(true, key);
    }
    ~FirstStartPromptsSeen()
    {
        for (const char *key : kKeys)
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    }

private:
    static constexpr const char *kKeys[]
        = { "corvane_isappstarted", "corvane_newcloudmodeset0", "corvane_showvl3" };
};

// Waits on the event loop are generous: a loaded machine answers late, never not at all.
inline constexpr int kWaitMs = 10000;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        delegate = std::make_unique<AppDelegate>(
            nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
        delegate->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        delegate.reset();
        // A card still sliding out is held by its animation in the process-wide animator: end
        // it with the application, so its web pages go before the web profile does at exit.
        ui::ViewAnimator::shared().endAnimationsIn(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fnd::Clock::setSystem();
    }
    store::Context &context() { return *delegate->storeServices()->managedObjectContext(); }
    store::RecordPtr insert(const QString &entity, const QVariantMap &values)
    {
        auto record = context().insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_TRUE(record->setValue(it.key(), it.value())) << qPrintable(it.key());
        return record;
    }
    // The touch interface starts 0.1 s after launching finished, on the test's clock.
    void waitForTouchLaunch()
    {
        fnd::Clock::advance(100);
        ASSERT_TRUE(delegate->rovudozevApp()->rootController());
    }

    std::unique_ptr<AppDelegate> delegate;
};

} // namespace launchedapp
