#pragma once
// Stand-ins of the root for the tests of its parts on their own. A plain controller is the root
// view controller; the workspace, reader pane and shelf are whatever the
// test sets (null: not set up yet, as before the launch); the library's page is a real one the
// test may build into the root's view; the overlays cover the root when the test says so. The
// library keeps what a part asked of it as the state a person would see: how often the home page
// was reloaded, how often the documents folder was rescanned, the book-opening mark.
// LoneRootFixture adds what the parts read from outside: a fake clock, the translated texts and
// a private store made current; the real root's tests (RootTestSupport.h) build on it.
#include "app/LocalizableTranslator.h"
#include "app/RootLibrary.h"
#include "app/RootLibraryPage.h"
#include "app/RootOverlays.h"
#include "app/RootPanes.h"
#include "epub/CIALBrowserViewController.h"
#include "exchange/CvUIFileImportViewController.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/AppStoreServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/ViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeAppServices.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <gtest/gtest.h>
#include <memory>

namespace rootstandin {

struct Panes : RootPanes
{
    ui::ViewController &rootViewController() override { return *root; }
    CvUIRidovezuzeController *workspacePane() const override { return workspace.get(); }
    CvUIDetailViewController *readerPane() const override { return reader.get(); }
    CvUIBookShelfViewController *shelfPane() const override { return shelf.get(); }

    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIDetailViewController> reader;
    std::shared_ptr<CvUIBookShelfViewController> shelf;
};

struct Library : RootLibrary
{
    RootLibraryPage &libraryPage() override { return page; }
    void refreshWebView() override { ++homePageReloads; }
    void populate(bool) override { ++rescans; }
    void goRootInner() const override { ++backToLibrary; }
    void delayOpenBook(const QVariantMap &info) override { pendingOpen = info; }
    void setBookOpening(const QString &bookmd5) override { bookOpening = bookmd5; }

    RootLibraryPage page { { [](ui::View *) {}, [](ui::View *) {}, [](ui::View *) {} } };
    int homePageReloads = 0;
    int rescans = 0;
    mutable int backToLibrary = 0;
    QVariantMap pendingOpen;
    QString bookOpening;
};

struct Overlays : RootOverlays
{
    bool browserOnScreen() const override { return browser; }
    bool richViewerOnScreen() const override { return richViewer; }
    bool browser = false;
    bool richViewer = false;
};

class LoneRootFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        QCoreApplication::installTranslator(&m_translator);
        m_store = std::make_unique<AppStoreServices>(QString::fromStdString(vltest::makeTempDir("lone-root"))
            + QStringLiteral("/Tessaly.VelloranceMac"));
        AppStoreServices::setCurrent(m_store.get());
        // Browsers opened here fetch nothing beyond this machine.
        CIALBrowserViewController::setAddressGate(
            [](const QUrl &url) { return QHostAddress(url.host()).isLoopback(); });
    }
    void TearDown() override
    {
        CIALBrowserViewController::setAddressGate({});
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

    LocalizableTranslator m_translator;
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> m_store;
};

} // namespace rootstandin
