#pragma once
// Shared set-up of the in-process root tests: a fake clock, a private store made current, the
// call trace collected with its arguments, and a root whose study workspace is hidden (the
// library on screen) with the reader pane and shelf stand-ins attached.
#include "app/CvUIRootViewController.h"
#include "app/LocalizableTranslator.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUITopicSelectController.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/CallRecorder.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace roottest {

class RootFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        QCoreApplication::installTranslator(&m_translator);
        m_store = std::make_unique<AppStoreServices>(
            QString::fromStdString(vltest::makeTempDir("root")) + QStringLiteral("/Tessaly.VelloranceMac"));
        AppStoreServices::setCurrent(m_store.get());
        root = std::make_shared<CvUIRootViewController>();
        root->setRidovezuzeController(std::make_shared<CvUIRidovezuzeController>());
        root->ridovezuzeController()->view()->setHidden(true);
        root->setDetailController(std::make_shared<CvUIDetailViewController>());
        root->setShelfController(std::make_shared<CvUIBookShelfViewController>());
        root->shelfController()->fTagsController = std::make_shared<CvBookTagViewController>();
        root->shelfController()->fTopicsController = std::make_shared<CvUITopicSelectController>();
        root->setTagsController(std::make_shared<CvBookTagViewController>());
        root->setInitialFrame(QRectF(0, 0, 1200, 800));
        root->view();
        trace.clear();
    }
    void TearDown() override
    {
        root.reset();
        AppStoreServices::setCurrent(nullptr);
        m_store.reset();
        fnd::Clock::setSystem();
        QCoreApplication::removeTranslator(&m_translator);
    }
    store::RecordPtr insert(const QString &entity, const QVariantMap &values)
    {
        auto record = m_store->managedObjectContext()->insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_TRUE(record->setValue(it.key(), it.value())) << qPrintable(it.key());
        return record;
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    // Puts a one-page book, new to the library, in the documents folder.
    static void addBookFile(const QString &file)
    {
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            (fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file).toStdString(),
            vltest::PdfBuilder::simpleDocument(1)));
    }
    // Whether the library holds a book of that file name (a scan took it in).
    bool libraryHolds(const QString &file) const
    {
        return !m_store->managedObjectContext()
                    ->fetchObjects(store::FetchRequest(QStringLiteral("Book"),
                        store::Predicate::fromFormat(QStringLiteral("file = %@"), { file })))
                    .isEmpty();
    }
    // The book the reader pane was handed; empty before the first.
    QString readerBook() const
    {
        const auto reader = root->detailController()->fBookViewController();
        return reader ? reader->currentBookMd5() : QString();
    }
    // The root in a 1200 x 800 window, with the animation clock in the test's hand at time 100, as
    // the tests of its dialogs and overlays need.
    std::shared_ptr<ui::Window> rootInWindow()
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(100);
        auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
        window->setRootViewController(root);
        root->view()->setFrame(window->bounds());
        return window;
    }

    LocalizableTranslator m_translator;
    vltest::FakeAppServices services;
    vltest::CallRecorder trace;
    std::unique_ptr<AppStoreServices> m_store;
    std::shared_ptr<CvUIRootViewController> root;
};

} // namespace roottest
