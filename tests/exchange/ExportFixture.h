#pragma once
// A store of the test's own with one notebook, helpers to add notes and media, and a run of a
// notebook export through a real operation queue up to its save panel (a fake the test answers).
#include "model/ModelTestSupport.h"
#include "support/OutsideTools.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/services/FakeSavePanel.h"

#include <QDir>
#include <QFile>

namespace exporttest {

inline const QString kTopic = QStringLiteral("5B0D4A52-3C1E-4D7A-9F00-1234567890AB");
inline const QString kBook = QString(32, QLatin1Char('b'));

class ExportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        services::SavePanel::setCurrent(&panel);
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, notif::kStopWaitHUD, nullptr, [this](const fnd::Notification &) { ++stops; });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        services::SavePanel::setCurrent(nullptr);
        modeltest::StoreTest::TearDown();
    }
    void addTopic(const QString &title, const QString &mindlinks = {})
    {
        insert(entity::kTopic,
            { { attr::kTopicid, kTopic }, { attr::kTitle, title }, { attr::kMindlinks, mindlinks },
                { attr::kLocalbookmd5, kBook } });
    }
    store::RecordPtr addNote(const QString &id, const QVariantMap &values)
    {
        QVariantMap all { { attr::kNoteid, id }, { attr::kTopicid, kTopic }, { attr::kBookmd5, kBook },
            { attr::kZindex, 0 } };
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            all.insert(it.key(), it.value());
        return insert(entity::kBookNote, all);
    }
    // Stores `data` as media and answers its key.
    QString addMedia(const QByteArray &data, const QString &key = {})
    {
        const QString md5 = key.isEmpty() ? DataMD5Hex(data) : key;
        insert(entity::kMedia, { { attr::kMd5, md5 }, { attr::kData, data } });
        return md5;
    }
    void save() { ASSERT_TRUE(tool()->savedb()); }

    // Runs `operation` on a queue and lets the main thread take what it sends back; answers once
    // the panel opened or the wait display stopped.
    void run(const std::shared_ptr<fnd::Operation> &operation)
    {
        const int before = stops;
        fnd::OperationQueue queue(QStringLiteral("export test"));
        queue.addOperation(operation);
        modeltest::pumpUntil([&] { return operation->isFinished() && stops > before; });
        QCoreApplication::processEvents();
    }
    QString downloads() const { return services::SavePanel::downloadFolder(); }

    services::FakeSavePanel panel;
    int stops = 0;
};

inline vltest::ToolRun outside(const QString &name, const QStringList &args)
{
    return vltest::runOutsideTool(name, args);
}

// A note id in the UUID form: n in its first and last groups, so that both the ids' starts (the
// short forms) and their ends (bookmark names) differ.
inline QString uuid(int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(n, 8, 10, QLatin1Char('0'))
        .arg(n, 12, 10, QLatin1Char('0'));
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace exporttest
