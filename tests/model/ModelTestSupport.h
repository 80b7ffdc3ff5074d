#pragma once
// Shared set-up of the model tests: a private data folder per test with its own store stack made
// current, a collector of presented errors, and helpers to run code on other threads.
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modeltest {

// Runs the main event loop until `done` holds (ctest's timeout catches a hang).
inline void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Runs `fn` on a new thread and waits for it while the main loop keeps running, so the thread may
// reach the main thread (waiting merges) meanwhile.
inline void runOnThread(std::function<void()> fn)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(fn)));
    thread->start();
    pumpUntil([&] { return thread->isFinished(); });
    thread->wait();
}

// Runs `fn` on a new thread and waits without running the main loop: whatever the thread queues
// to the main thread stays queued.
inline void runOnThreadBlocking(std::function<void()> fn)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(fn)));
    thread->start();
    thread->wait();
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder
            = QString::fromStdString(vltest::makeTempDir("store")) + QStringLiteral("/Tessaly.VelloranceMac");
        makeServices();
    }
    void TearDown() override
    {
        m_reopened.reset();
        m_services.reset();
        AppStoreServices::setCurrent(nullptr);
    }
    void makeServices()
    {
        m_services.reset();
        m_services = std::make_unique<AppStoreServices>(m_folder);
        m_services->setErrorPresenter([this](const AppStoreServices::PresentedError &e) {
            m_errors.append(e);
            return false;
        });
        AppStoreServices::setCurrent(m_services.get());
    }
    std::shared_ptr<store::Context> main() { return m_services->managedObjectContext(); }
    CvModelTool *tool() { return CvModelTool::sharedInstance(); }

    // What a restart would read: a fresh coordinator and context on the store file, so only what
    // reached the disk is seen (nothing of the main context's memory).
    std::shared_ptr<store::Context> reopened() const
    {
        store::StoreError error;
        auto coordinator = store::StoreCoordinator::open(
            m_services->managedObjectModel(), m_services->storePath(), {}, &error);
        EXPECT_TRUE(coordinator) << error.message.toStdString();
        if (!coordinator)
            return nullptr;
        return std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    }
    // The stored record whose `key` is `value`, read from the file; null when none is stored. The
    // record lives in a fresh context kept until the next call.
    store::RecordPtr onDisk(const QString &entity, const QString &key, const QString &value) const
    {
        m_reopened = reopened();
        if (!m_reopened)
            return nullptr;
        const auto found = m_reopened->fetchObjects(store::FetchRequest(
            entity, store::Predicate::fromFormat(QStringLiteral("%K = %@"), { key, value })));
        return found.isEmpty() ? nullptr : found.first();
    }
    store::RecordPtr noteOnDisk(const QString &noteId) const
    {
        return onDisk(QStringLiteral("BookNote"), QStringLiteral("noteid"), noteId);
    }
    store::RecordPtr topicOnDisk(const QString &topicId) const
    {
        return onDisk(QStringLiteral("Topic"), QStringLiteral("topicid"), topicId);
    }

    store::RecordPtr insert(const QString &entity, const QVariantMap &values)
    {
        auto record = main()->insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_TRUE(record->setValue(it.key(), it.value())) << qPrintable(it.key());
        return record;
    }

    QString m_folder;
    std::unique_ptr<AppStoreServices> m_services;
    QList<AppStoreServices::PresentedError> m_errors;
    mutable std::shared_ptr<store::Context> m_reopened;
};

} // namespace modeltest
