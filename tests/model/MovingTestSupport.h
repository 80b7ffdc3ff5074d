#pragma once
// Shared set-up of the tests of backups, packages, cloning and sync forms: records made in one
// line, counts, side stores written directly, SQLite's own view of a file, and fault injection
// into the live store and into every package or backup file opened.
#include "ModelTestSupport.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvTopic.h"
#include "model/NotebookPackage.h"
#include "platform/foundation/Clock.h"
#include "platform/store/StoreCoordinator.h"

#include <QDir>
#include <QFile>
#include <QRectF>
#include <QTimeZone>
#include <sqlite3.h>

namespace movingtest {

inline QDateTime at(int minute)
{
    return QDateTime(QDate(2025, 5, 6), QTime(7, 0), QTimeZone::utc()).addSecs(minute * 60);
}

// The answer of one pragma (or any one-value query) as SQLite itself reads the file.
inline QString sqliteValue(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// Fails the k-th statement of the given kind (INSERT, DELETE, UPDATE, COMMIT...) from now on.
inline store::StoreCoordinator::FaultInjector failAt(int k, const QByteArray &prefix)
{
    auto seen = std::make_shared<int>(0);
    return [=](const QByteArray &sql) { return sql.trimmed().toUpper().startsWith(prefix) && ++*seen == k; };
}

class MovingTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(at(0));
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        m_dir = QString::fromStdString(vltest::makeTempDir("moving"));
    }
    void TearDown() override
    {
        NotebookPackage::setOpenObserverForTesting(nullptr);
        CvModelTool::setReplaceAlert(nullptr);
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    store::RecordPtr note(const QString &id, const QString &topic, QVariantMap values = {})
    {
        values.insert(QStringLiteral("noteid"), id);
        values.insert(QStringLiteral("topicid"), topic);
        if (!values.contains(QStringLiteral("bookmd5")))
            values.insert(QStringLiteral("bookmd5"), QString(32, QLatin1Char('b')));
        return insert(QStringLiteral("BookNote"), values);
    }
    store::RecordPtr media(const QByteArray &bytes)
    {
        return insert(QStringLiteral("Media"), { { "md5", DataMD5Hex(bytes) }, { "data", bytes } });
    }
    store::RecordPtr liveNote(const QString &id) { return tool()->getNoteFromId(id); }
    qint64 count(const QString &entity, const QString &format = {}, const QVariantList &args = {})
    {
        return count(*main(), entity, format, args);
    }
    static qint64 count(store::Context &context, const QString &entity, const QString &format = {},
        const QVariantList &args = {})
    {
        store::FetchRequest request(entity);
        if (!format.isEmpty())
            request.setPredicate(format, args);
        return context.count(request);
    }
    void save() { ASSERT_TRUE(tool()->savedb()); }
    QString integrity() const { return sqliteValue(m_services->storePath(), "PRAGMA integrity_check"); }

    // A side store of the main model at `file`, for building backups and packages by hand.
    struct SideStore
    {
        std::shared_ptr<store::StoreCoordinator> coordinator;
        std::shared_ptr<store::Context> context;
        store::RecordPtr add(const QString &entity, const QVariantMap &values)
        {
            auto record = context->insertNewObject(entity);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                EXPECT_TRUE(record->setValue(it.key(), it.value())) << qPrintable(it.key());
            return record;
        }
        void save() { ASSERT_TRUE(context->save()); }
    };
    SideStore side(const QString &file)
    {
        store::StoreOptions options;
        options.journalMode = store::StoreOptions::JournalMode::Delete;
        SideStore s;
        s.coordinator = store::StoreCoordinator::open(CorvaneSchema::mainModel(), file, options);
        EXPECT_TRUE(s.coordinator);
        s.context
            = std::make_shared<store::Context>(s.coordinator, store::Context::MergePolicy::InMemoryWins);
        return s;
    }
    // The files a bad input is made of: not SQLite, empty, truncated, another model's store.
    QStringList badFiles(const QString &goodPackage)
    {
        QStringList files;
        QFile text(path("text.vellorances"));
        text.open(QIODevice::WriteOnly);
        text.write(QByteArray(4096, 'x'));
        text.close();
        files << text.fileName();
        QFile empty(path("empty.vellorances"));
        empty.open(QIODevice::WriteOnly);
        empty.close();
        files << empty.fileName();
        QFile good(goodPackage);
        good.open(QIODevice::ReadOnly);
        const QByteArray bytes = good.readAll();
        QFile cut(path("cut.vellorances"));
        cut.open(QIODevice::WriteOnly);
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        files << cut.fileName();
        // SQLite reads a short last page as zeros and its own checks still answer "ok".
        const qsizetype pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
        for (const qsizetype tail : { qsizetype(1), qsizetype(512), pageSize, qsizetype(4096) }) {
            QFile shorter(path(QStringLiteral("short%1.vellorances").arg(tail)));
            shorter.open(QIODevice::WriteOnly);
            shorter.write(bytes.left(bytes.size() - tail));
            shorter.close();
            files << shorter.fileName();
        }
        {
            store::StoreOptions options;
            options.journalMode = store::StoreOptions::JournalMode::Delete;
            auto other = store::StoreCoordinator::open(
                CorvaneSchema::cloudCacheModel(), path("other.vellorances"), options);
            EXPECT_TRUE(other);
        }
        files << path("other.vellorances");
        return files;
    }
    static QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString m_dir;
};

} // namespace movingtest
