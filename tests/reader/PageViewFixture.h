#pragma once
// Page view tests: a document of 600 x 800 point pages (each with a black square over its
// lower-left quarter) open in the engine, a stand-in reader over it, a store for note records and
// the shell's services; notes are made with their selection lists already in their user data, so
// drawing and hit tests need no text on the page.
#include "model/ModelTestSupport.h"
#include "pdf/view/BridgeFixture.h"
#include "reader/PageFixtures.h"
#include "reader/ReaderDocument.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/CvBookNote.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Record.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageView.h"

#include <QCoreApplication>
#include <QUrl>

namespace vltest {

class PageViewTest : public modeltest::StoreTest
{
protected:
    static constexpr double kW = 600, kH = 800;

    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        useTheme("Default");
        m_path = QString::fromStdString(makeTempDir("pages")) + QStringLiteral("/book.pdf");
        ASSERT_TRUE(
            PdfBuilder::writeFile(m_path.toStdString(), PdfBuilder::simpleDocument(6, int(kW), int(kH))));
        m_bridge = std::make_unique<Bridge>(m_path.toStdString());
        reader = std::make_shared<BookViewController>();
        reader->document().setUrl(QUrl::fromLocalFile(m_path));
        reader->document().setHandle(m_bridge->handle);
    }
    void TearDown() override
    {
        reader.reset();
        m_bridge.reset();
        useTheme("Default");
        modeltest::StoreTest::TearDown();
    }
    static void useTheme(const char *name)
    {
        fnd::UserDefaults::standardUserDefaults().setObject(
            QString::fromLatin1(name), InterfaceTheme::kThemeKey);
    }

    std::shared_ptr<PDFPageView> pageView(qint64 page = 1, QSizeF size = { kW, kH })
    {
        return std::make_shared<PDFPageView>(page, m_bridge->handle, size, reader);
    }
    // Runs the reader's queue dry and delivers what it posted to the main thread.
    void deliverPageImages()
    {
        reader->queue()->waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A piece of a selection list; `path` makes it a lasso piece.
    static QVariantMap piece(int page, const QRectF &rect, const QList<QPointF> &path = {})
    {
        QVariantList points;
        for (const QPointF &p : path)
            points << p;
        return vltest::piece(page, rect, points);
    }
    // The same piece typed, as the reader's own selection holds it.
    static SelectionPiece typedPiece(int page, const QRectF &rect, const QList<QPointF> &path = {})
    {
        return vltest::typedPiece(page, rect, path);
    }
    // A note whose selection list is already known (stored as the page views keep it).
    std::shared_ptr<CvBookNote> note(const QVariantList &selLst, bool textMode, const QString &style,
        bool focused = false, const QVariantMap &values = {})
    {
        QVariantMap v = values;
        v.insert(QStringLiteral("noteid"), QStringLiteral("N%1").arg(++m_count));
        v.insert(QStringLiteral("topicid"), QStringLiteral("T1"));
        v.insert(QStringLiteral("highlight_style"), style);
        const QVariantMap first = selLst.isEmpty() ? QVariantMap() : selLst.first().toMap();
        v.insert(QStringLiteral("startpage"), first.value(QStringLiteral("pageNo"), 1));
        v.insert(QStringLiteral("endpage"), first.value(QStringLiteral("pageNo"), 1));
        v.insert(QStringLiteral("startpos"), QStringLiteral("1,2"));
        v.insert(QStringLiteral("endpos"), QStringLiteral("3,4"));
        auto n = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), v));
        n->setUserData({ { QStringLiteral("selLst"), selLst }, { QStringLiteral("texSelMode"), textMode },
            { QStringLiteral("isFocus"), focused } });
        return n;
    }

    FakeAppServices services;
    std::shared_ptr<BookViewController> reader;
    QString m_path;
    std::unique_ptr<Bridge> m_bridge;
    int m_count = 0;
};

} // namespace vltest
