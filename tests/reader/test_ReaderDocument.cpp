// The open document part on its own: an open gives the handle and the file's documents, closing
// unpublishes the handle before the engine closes it and keeps the typed password for the reopen,
// a locked file's documents are unlocked with the kept password, the typed password is kept for
// the file only when asked after a good open, a swap always leaves the pages a document, and a crop
// taken on screen is kept for its book alone.
#include "reader/ReaderDocument.h"

#include "reader/PageFixtures.h"

#include "model/ModelTestSupport.h"

#include "platform/pdfkit/PdfDocument.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// Each test gets a one-page file and a fresh ReaderDocument. Its callback reads handle() at the
// moment of every publish, so published lists the handles as an observer would have seen them,
// with nullptr for an unpublish.
class ReaderDocumentTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        path = writeTextPage("reader-document.pdf", 300, 400, 0);
        document = std::make_unique<ReaderDocument>([this] { published.append(document->handle()); });
    }
    PdfModel *open(const QString &file)
    {
        // Only the password call matters here. It goes through passwordForOpen, so the engine's
        // open runs the same choice between kept and typed password that the second test checks
        // directly.
        ReaderDocument::EngineCalls calls { [] {}, [](int) {},
            [this](const QString &fileName) { return document->passwordForOpen(fileName); } };
        // The handle and the file's documents are opened in two separate steps. That lets a test
        // find the engine open while the documents are still locked.
        PdfModel *handle = document->openHandle(file, std::move(calls), 300, 400);
        document->openDocuments(file);
        return handle;
    }

    void TearDown() override
    {
        // The document goes first, while the base fixture has not yet torn down what its SetUp
        // made and the published list its callback writes to still exists.
        document.reset();
        modeltest::StoreTest::TearDown();
    }

    FakeAppServices services;
    QString path;
    std::unique_ptr<ReaderDocument> document;
    QList<PdfModel *> published;
};

} // namespace

TEST_F(ReaderDocumentTest, AnOpenGivesTheHandleAndDocumentsAndCloseUnpublishesTheHandleFirst)
{
    PdfModel *handle = open(path);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(document->isOpen());
    EXPECT_EQ(published, (QList<PdfModel *> { handle }));
    EXPECT_EQ(document->url(), QUrl::fromLocalFile(path));
    ASSERT_TRUE(document->document());
    ASSERT_TRUE(document->renderDocument());
    EXPECT_NE(document->document(), document->renderDocument()) << "text work and pictures apart";
    EXPECT_EQ(document->document()->pageCount(), 1);

    document->setTypedPassword(QStringLiteral("typed"));
    // An entry is put in so that the empty set after close() shows it was cleared, not merely
    // never filled.
    document->renderPageSet().insert(1);
    document->close();
    // The callback asks for the handle while close() is running. Reading nullptr there means the
    // document had already dropped the handle when it told its observers.
    EXPECT_EQ(published, (QList<PdfModel *> { handle, nullptr })) << "unpublished before it closed";
    EXPECT_FALSE(document->isOpen());
    EXPECT_FALSE(document->document());
    EXPECT_FALSE(document->renderDocument());
    EXPECT_FALSE(document->spareRenderDocument());
    EXPECT_TRUE(document->renderPageSet().isEmpty());
    EXPECT_TRUE(document->url().isEmpty());
    EXPECT_EQ(document->typedPassword(), "typed") << "the reopen after a prompt needs it";
}

TEST_F(ReaderDocumentTest, ALockedFilesDocumentsOpenWithTheKeptPasswordAndATypedOneIsKeptOnlyOnRequest)
{
    const QString locked = encryptedCopy(path, "reader-document-locked.pdf");
    ASSERT_FALSE(locked.isEmpty()) << "qpdf could not encrypt";

    document->setTypedPassword(QStringLiteral("user"));
    EXPECT_EQ(document->passwordForOpen(locked), "user") << "nothing kept: the typed one";
    // The two halves of the open end differently. The engine falls back to the typed password and
    // opens, while the documents try only a password kept for the file, find none and stay locked.
    open(locked);
    EXPECT_TRUE(document->isOpen()) << "the engine asked and got the typed password";
    ASSERT_TRUE(document->document());
    EXPECT_TRUE(document->document()->isLocked()) << "no password kept for the file yet";
    EXPECT_EQ(services.passwordForFile(locked), "");
    document->close();
    EXPECT_EQ(published.last(), nullptr);

    // Keeping is a separate request, made here after close(), which works because the typed
    // password outlives the close.
    EXPECT_TRUE(document->keepTypedPassword(locked));
    EXPECT_EQ(services.passwordForFile(locked), "user");
    document->setTypedPassword(QStringLiteral("wrong"));
    EXPECT_EQ(document->passwordForOpen(locked), "user") << "the kept password comes first";
    // With nothing typed the request returns false and leaves the stored password alone, so an
    // empty entry cannot overwrite a good one.
    document->clearTypedPassword();
    EXPECT_FALSE(document->keepTypedPassword(locked)) << "nothing typed: nothing kept";
    EXPECT_EQ(services.passwordForFile(locked), "user");

    // The same file again, now with a kept password and nothing typed: both the text document and
    // the render document come out unlocked.
    open(locked);
    ASSERT_TRUE(document->document());
    EXPECT_FALSE(document->document()->isLocked());
    EXPECT_FALSE(document->renderDocument()->isLocked());
    document->swapRenderDocument();
    ASSERT_TRUE(document->renderDocument()) << "no spare was ready: one opened at once";
    EXPECT_FALSE(document->renderDocument()->isLocked());
}

TEST_F(ReaderDocumentTest, ACropTakenOnScreenIsKeptForItsBookAlone)
{
    open(path);
    const QRectF inView(0.1, 0.1, 0.5, 0.6);
    EXPECT_TRUE(document->takeCropInView(inView, 1, QStringLiteral("BOOK-A")));
    // The view measures y from the top and the stored crop from the bottom: 1 - 0.1 - 0.6 = 0.3.
    // x, width and height stay as they were, and cropRectInView turns the value back.
    EXPECT_EQ(document->cropRect(), QRectF(0.1, 0.3, 0.5, 0.6))
        << "kept in the page's own orientation, y from the bottom";
    EXPECT_EQ(document->cropRectInView(1), inView);
    EXPECT_FALSE(document->takeCropInView(inView, 1, QStringLiteral("BOOK-A"))) << "the crop already";
    document->close();

    open(path);
    // BOOK-B is asked for first, so the whole-page rectangle shows that the reopened document did
    // not simply carry over the crop of BOOK-A.
    document->applyStoredCrop(QStringLiteral("BOOK-B"));
    EXPECT_EQ(document->cropRect(), QRectF(0, 0, 1, 1)) << "another book keeps no crop";
    document->applyStoredCrop(QStringLiteral("BOOK-A"));
    EXPECT_EQ(document->cropRectInView(1), inView);
}
