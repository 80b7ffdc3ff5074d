#pragma once
// Books from the synced folder, for the tests of the book-file pass: one store, one linked folder
// with the sync path "/Course", a documents folder and a private scratch folder; the pass runs on
// the test's thread with the store made current. The clock is manual, an hour ahead of the files'
// real times unless a test sets it.
#include "base/BookIdentity.h"
#include "model/CvSetting.h"
#include "platform/foundation/ArchiveCodec.h"
#include "sync/dropbox/BookFilePass.h"
#include "sync/dropbox/BookFileTables.h"
#include "sync/dropbox/TwoStores.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace vltest {

// Distinct bytes for a book: what it is called inside, repeated to `size` bytes.
inline QByteArray bookBytes(const QString &seed, int size = 70000)
{
    QByteArray out = ("%PDF-1.4 " + seed + " ").toUtf8();
    while (out.size() < size)
        out += out;
    return out.left(size);
}

class BookFiles : public ::testing::Test
{
public:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(3600));
        m_linked = QString::fromStdString(vltest::makeTempDir("books-linked"));
        m_docs = QString::fromStdString(vltest::makeTempDir("books-docs"));
        m_temp = QString::fromStdString(vltest::makeTempDir("books-tmp"));
        QDir(m_linked).mkpath("Course");
        m_side = std::make_unique<vltest::SyncSide>("books", m_linked);
        m_tables = std::make_unique<dropbox::BookFileTables>(*m_side->defaults);
        m_tables->addSyncPath("/Course");
    }
    void TearDown() override
    {
        AppStoreServices::setCurrent(nullptr);
        m_tables.reset();
        m_side.reset();
        fnd::Clock::setSystem();
    }
    void pass()
    {
        CvModelTool &tool = m_side->use();
        dropbox::BookFilePass::Setup setup;
        setup.documentsFolder = m_docs;
        setup.temporaryFolder = m_temp;
        setup.askPassSoon = [this] { ++m_soon; };
        setup.removeSyncPath = [this](const QString &path) { m_unreadable << path; };
        setup.packageArrived
            = [this](const QString &path, const QString &id) { m_arrived << path + " " + id; };
        dropbox::BookFilePass(*m_side->folder, *m_tables, tool, *m_side->defaults, setup).run();
    }
    QString put(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_linked + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    void putDocument(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_docs + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // Every entry of the documents folder, hidden ones too.
    QStringList documents() const
    {
        return QDir(m_docs).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray document(const QString &name) const
    {
        QFile file(m_docs + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    void addLibraryBook(const QString &identity)
    {
        CvModelTool &tool = m_side->use();
        auto book = tool.managedObjectContext()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, identity.left(32));
        book->setValue(attr::kMd5long, identity);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    void deleteHere(const QString &identity, const QString &file)
    {
        CvModelTool &tool = m_side->use();
        auto setting = tool.getSetting();
        QVariantMap status = setting->uistatus();
        status.insert("delbooks", QVariantList { QVariantMap { { "md5", identity }, { "file", file } } });
        setting->setUistatus(status);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    // A notebook package of notebook `topicId` with one note, made by the export.
    QByteArray package(const QString &topicId)
    {
        m_side->notebook(topicId, "Plan");
        m_side->note(topicId + "-N1", topicId, "a passage");
        const QString path = m_temp + "/made.vellorances";
        EXPECT_TRUE(m_side->use().exportNotebook(topicId, path, false));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QFile::remove(path);
        return bytes;
    }

    QString m_linked;
    QString m_docs;
    QString m_temp;
    std::unique_ptr<vltest::SyncSide> m_side;
    std::unique_ptr<dropbox::BookFileTables> m_tables;
    int m_soon = 0;
    QStringList m_unreadable;
    QStringList m_arrived;
};

} // namespace vltest
