#pragma once
// The study workspace with its reader pane for the key and menu command tests: a store with
// notebook "T1", the fake clock, a book of `pages` pages opened in the pane, the notes in the store
// file as another program reads them, and whether the workspace offers a key command.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/ShotChecks.h"

#include "model/CorvaneSchema.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/KeyCommand.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PageLayout.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {

constexpr unsigned kCommand = ui::KeyModifierCommand;
constexpr unsigned kShift = ui::KeyModifierShift;

class PaneKeysTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The pane opens its note line, and the workspace its display mode, as an earlier test in
        // this process may have left them.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("corvane_uistatus"));
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_studyboardmode"));
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        workspace = std::make_shared<CvUIRidovezuzeController>();
        pane = std::make_shared<CvUIDetailViewController>();
        workspace->setDetailController(pane);
        workspace->view()->setFrame(QRectF(0, 0, 800, 1000));
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
    }
    void TearDown() override
    {
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        pane->queue_search().cancelAllOperations();
        pane->queue_search().waitUntilAllOperationsAreFinished();
        workspace.reset();
        pane.reset();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    std::shared_ptr<BookViewController> openBook(int pages)
    {
        const QString file = QStringLiteral("keys.pdf");
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(pages, 400, 600)));
        const QString md5 = QString(32, QLatin1Char('k'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        const auto reader = pane->fBookViewController();
        if (reader)
            reader->layout().tilePages();
        return reader;
    }
    // What the store file holds, read by another program.
    int storedNotes() const
    {
        const QStringList rows
            = vltest::sqliteRows(m_folder, QStringLiteral("select count(*) from e_BookNote"));
        return rows.isEmpty() ? -1 : rows.first().toInt();
    }
    bool offered(const QString &command, unsigned flags = 0) const
    {
        return workspace->canProcessKeyDown(command, flags, nullptr);
    }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIDetailViewController> pane;
};

} // namespace
