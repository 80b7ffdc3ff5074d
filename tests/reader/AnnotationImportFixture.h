#pragma once
// The annotation import tests: a reader as the root of a 600 x 800 window reading notebook "T1"
// on the fake clock; a book file of the documents folder opened on a book record; the reader's
// posts of "RefreshAfterDBChange" and the undo steps taken back; the imported notes by page.
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PdfAnnotationImport.h"

#include <QMultiMap>

namespace vltest {

class AnnotationImportFixture : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(QRectF(0, 0, 600, 800));
        ActiveReader::setReader(reader);
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshAfterDBChange, nullptr, [this](const fnd::Notification &n) {
                if (n.sender() == reader.get())
                    refreshes << n.userInfo();
            });
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshAfterUndoRedo, nullptr,
            [this](const fnd::Notification &n) { undone << n.value(QStringLiteral("action")).toString(); });
    }
    void TearDown() override
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        window->setRootViewController(nullptr);
        reader.reset();
        window.reset();
        fnd::Clock::setSystem();
        m_stored.reset();
        modeltest::StoreTest::TearDown();
    }
    // Opens the documents folder's file `name` in notebook T1, on a book record of its own.
    void openBookFile(const QString &name)
    {
        auto book = store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, DataMD5Hex(name.toUtf8()) }, { attr::kFile, name } }));
        ASSERT_TRUE(reader->openBook(book, QStringLiteral("T1"), {}, std::nullopt));
    }
    // The imported notes by the page they start on, as the store file holds them (read through a
    // fresh context, kept until the next call).
    QMultiMap<int, std::shared_ptr<CvBookNote>> notesByPage()
    {
        QMultiMap<int, std::shared_ptr<CvBookNote>> out;
        m_stored = reopened();
        if (!m_stored)
            return out;
        const auto records = m_stored->fetchObjects(store::FetchRequest(QStringLiteral("BookNote"),
            store::Predicate::fromFormat(
                QStringLiteral("%K = %@"), { QStringLiteral("topicid"), QStringLiteral("T1") })));
        for (const auto &record : records)
            if (const auto note = store::recordCast<CvBookNote>(record))
                out.insert(note->startpage().toInt(), note);
        return out;
    }

    FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    QList<QVariantMap> refreshes;
    QStringList undone;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
    std::shared_ptr<store::Context> m_stored;
};

} // namespace vltest
