#pragma once

// A reader standing in an 800 x 1000 window over the test's own store, with one notebook "T1", on
// the manual clock. Books are written into the library's documents folder of the test's private
// home and recorded with made-up MD5s.
#include "model/ModelTestSupport.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvTopic.h"
#include "pdf/PdfEngine.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"

#include <optional>
#include <string>

namespace vltest {

class ReaderOpenFixture : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        PdfEngine::SetLoadErrorHook(PdfObjCAPI::postLoadError);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(QRectF(0, 0, 800, 1000));
        ActiveReader::setReader(reader);
        topic = store::recordCast<CvTopic>(
            insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } }));
    }
    void TearDown() override
    {
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        window->setRootViewController(nullptr);
        reader.reset();
        window.reset();
        PdfEngine::SetLoadErrorHook(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }

    // A book record named `file` whose document holds `bytes` (no file when bytes is null).
    std::shared_ptr<CvBook> addBook(const QString &file, const std::optional<std::string> &bytes)
    {
        if (bytes) {
            const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
            EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), *bytes));
        }
        const QString md5 = QString::number(++m_books).rightJustified(32, QLatin1Char('a'));
        return store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } }));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<CvTopic> topic;

private:
    int m_books = 0;
};

} // namespace vltest
