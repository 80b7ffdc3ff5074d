#pragma once
// Shared set-up of the in-process root tests: the lone fixture's clock, translations and private
// store (RootStandIns.h), the call trace collected with its arguments, and a real root whose study
// workspace is hidden (the library on screen) with the reader pane and shelf stand-ins attached.
#include "RootStandIns.h"
#include "app/CvUIRootViewController.h"
#include "app/RootTagFilter.h"
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUITopicSelectController.h"
#include "model/CvModelTool.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/CallRecorder.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace roottest {

class RootFixture : public rootstandin::LoneRootFixture
{
protected:
    void SetUp() override
    {
        LoneRootFixture::SetUp();
        root = std::make_shared<CvUIRootViewController>();
        root->setPanes({ std::make_shared<CvUIRidovezuzeController>(),
            std::make_shared<CvUIDetailViewController>(), std::make_shared<CvUIBookShelfViewController>() });
        root->ridovezuzeController()->view()->setHidden(true);
        root->shelfController()->fTagsController = std::make_shared<CvBookTagViewController>();
        root->shelfController()->fTagsController->tagsView()->setHost(&root->tagFilter());
        root->shelfController()->fTopicsController = std::make_shared<CvUITopicSelectController>();
        root->tagFilter().setChooser(std::make_shared<CvBookTagViewController>());
        root->setInitialFrame(QRectF(0, 0, 1200, 800));
        root->view();
        trace.clear();
    }
    void TearDown() override
    {
        root.reset();
        LoneRootFixture::TearDown();
    }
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

    vltest::CallRecorder trace;
    std::shared_ptr<CvUIRootViewController> root;
};

} // namespace roottest
