// Page pictures under real concurrency (run under ThreadSanitizer in the tsan build): render
// operations on a worker queue sharing one document, others opening their own files, while tiles
// of a tiled page view draw on the pool and the main thread takes the deliveries.
#include "base/views/CGPdfTiledView.h"
#include "reader/PDFRenderOperation.h"
#include "reader/PageFixtures.h"
#include "support/FakeAppServices.h"

#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vltest;

TEST(PagePicturesThreads, OperationsAndTilesRunTogether)
{
    FakeAppServices services;
    const QString path = writeTextPage("threads.pdf", 420, 300, 0);
    auto shared = std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(path));
    ASSERT_NE(shared, nullptr);

    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 420, 300));
    auto tiles = std::make_shared<CGPdfTiledView>(window->bounds());
    tiles->setTileSize(QSize(64, 64));
    tiles->setPdfURL(QUrl::fromLocalFile(path));
    tiles->setPageNo(1);
    tiles->setMediaRect(QRectF(0, 0, 420, 300));
    window->addSubview(tiles);

    int delivered = 0;
    bool allOnMain = true;
    const auto target = [&](const QVariantMap &result) {
        ++delivered;
        allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread()
            && !result.value("image").value<QImage>().isNull();
    };
    fnd::OperationQueue queue(QStringLiteral("pictures"));
    queue.setMaxConcurrentOperationCount(3);
    constexpr int kOperations = 12;
    for (int i = 0; i < kOperations; ++i) {
        if (i % 2 == 0)
            queue.addOperation(std::make_shared<PDFRenderOperation>(
                shared, shared->page(1), QSizeF(210, 150), QRectF(0, 0, 1, 1), target));
        else
            queue.addOperation(std::make_shared<PDFRenderOperation>(
                QUrl::fromLocalFile(path), 1, QSizeF(210, 150), QRectF(0, 0, 1, 1), target));
    }
    ui::ViewRenderer(1).renderToImage(*window, 1); // queues the tiles meanwhile
    queue.waitUntilAllOperationsAreFinished();
    tiles->waitForTiles();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, kOperations);
    EXPECT_TRUE(allOnMain);
}
