// The annotation import on its own, over a document that names a file and a stand-in reader in a
// window: the question comes only for the open document's first notice and only while the
// notebook has no notes of the book, either answer takes it down, "YesButton" asks the notebook
// pane for the import in the reader's name, an answer after the import is gone does nothing, and
// with no PDF open nothing is imported but the refresh is still announced. The key search of
// annotation dictionaries on its own.
#include "reader/PdfAnnotationImport.h"

#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderDocument.h"

#include <QUrl>

namespace {

const QString kBookMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QUrl kBookUrl = QUrl::fromLocalFile(QStringLiteral("/books/annotated.pdf"));

// The reader as the import sees it: notebook T1 and the book above, shown in a window.
struct StandInReader : PdfAnnotationImport::Reader
{
    explicit StandInReader(ui::View *view)
        : m_view(view)
    {
    }
    QString topicId() const override { return QStringLiteral("T1"); }
    QString bookMd5() const override { return kBookMd5; }
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &, int) override { return nullptr; }
    void refreshHighlightsSoon() override { }
    ui::View *view() const override { return m_view; }
    // The reader's own address marks its notifications, and the fixture compares against the same
    // address.
    const void *sender() const override { return this; }

private:
    // Not owned: the window must outlive the import that holds this reader, which is why TearDown
    // resets the import first.
    ui::View *m_view;
};

class PdfAnnotationImportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
        document.setUrl(kBookUrl);
        auto reader = std::make_unique<StandInReader>(window.get());
        // Taken before the reader is moved into the import, and from then on only compared, never
        // dereferenced.
        sender = reader.get();
        import = std::make_unique<PdfAnnotationImport>(document, std::move(reader));
        // Builds a handler tied to one list. The list is held by reference, so it has to be a
        // member that lives until the handlers are removed in TearDown.
        const auto count = [this](QList<QVariantMap> &into) {
            return [this, &into](const fnd::Notification &n) {
                if (n.sender() == sender)
                    into << n.userInfo();
            };
        };
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kCreateNoteFromPDF, nullptr, count(importAsks));
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshAfterDBChange, nullptr, count(refreshes));
    }
    void TearDown() override
    {
        // The handlers capture this fixture, so they go before anything else; nothing set off by
        // the rest of the teardown can reach the lists.
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // A test that stopped early may leave its question open. It is dismissed with -1, which is
        // neither button (0 is yes, 1 is no), while import and window still exist.
        if (import && import->annotationAlert())
            import->annotationAlert()->dismissWithButtonIndex(-1);
        import.reset();
        window.reset();
        modeltest::StoreTest::TearDown();
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    ReaderDocument document { [] {} };
    std::unique_ptr<PdfAnnotationImport> import;
    const void *sender = nullptr;
    QList<QVariantMap> importAsks;
    QList<QVariantMap> refreshes;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

} // namespace

TEST_F(PdfAnnotationImportTest, TheQuestionComesOnceForTheOpenDocumentWhileTheNotebookHasNoNotesOfTheBook)
{
    // The last two columns differ in the third case: notes of the book prevent the question, yet
    // the prompt counts as used up. A notice from another document leaves it unused, so the open
    // document can still ask.
    const struct
    {
        const char *why;
        bool notesOfTheBook;
        QUrl noticeOf;
        bool asked;
        bool usedUp;
    } cases[] = {
        { "the open document's annotations", false, kBookUrl, true, true },
        { "another document's notice", false, QUrl::fromLocalFile("/books/other.pdf"), false, false },
        { "the notebook has notes of the book", true, kBookUrl, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.notesOfTheBook) {
            // The note stays in the store for the rest of the loop, so this case has to come last;
            // a later one would find the notebook already holding notes of the book.
            insert(entity::kBookNote,
                { { attr::kNoteid, QStringLiteral("N1") }, { attr::kTopicid, QStringLiteral("T1") },
                    { attr::kBookmd5, kBookMd5 }, { attr::kStartpage, 1 } });
        }
        import->resetPrompt();
        import->annotationFound(c.noticeOf);
        ASSERT_EQ(import->annotationAlert() != nullptr, c.asked);
        EXPECT_EQ(import->annotationImportPrompted(), c.usedUp);
        if (c.asked) {
            EXPECT_TRUE(import->annotationAlert()->isVisible()) << "shown in the reader's window";
            EXPECT_EQ(import->annotationAlert()->message(), "PDFAnnotationsPrompt");
            // Holding the first alert keeps it alive, so a second one could not turn up at the
            // same address and pass for it.
            const auto first = import->annotationAlert();
            import->annotationFound(c.noticeOf);
            EXPECT_EQ(import->annotationAlert(), first) << "a second page's notice asks nothing more";
            import->annotationAlert()->dismissWithButtonIndex(1);
        }
    }
    EXPECT_TRUE(importAsks.isEmpty()) << "nobody said yes";
}

TEST_F(PdfAnnotationImportTest, EitherAnswerTakesTheQuestionDownAndOnlyYesAsksForTheImport)
{
    const struct
    {
        const char *why;
        int button;
        int asks;
    } cases[] = { { "YesButton", 0, 1 }, { "NoButton", 1, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The list gathers across cases; without clearing it, the ask from the yes case would be
        // counted again for the no case.
        importAsks.clear();
        import->resetPrompt();
        import->annotationFound(kBookUrl);
        ASSERT_TRUE(import->annotationAlert());
        import->annotationAlert()->dismissWithButtonIndex(c.button);
        EXPECT_EQ(import->annotationAlert(), nullptr);
        EXPECT_EQ(importAsks.size(), c.asks);
    }

    import->resetPrompt();
    import->annotationFound(kBookUrl);
    // The test keeps its own reference, because the alert has to be answered after the import that
    // made it is destroyed.
    const std::shared_ptr<ui::AlertController> left = import->annotationAlert();
    ASSERT_TRUE(left);
    importAsks.clear();
    import.reset();
    // Button 0 is the answer that produced one ask in the loop above, so an empty list here is due
    // to the import being gone and not to the choice of button.
    left->dismissWithButtonIndex(0);
    EXPECT_TRUE(importAsks.isEmpty()) << "an answer after the import is gone does nothing";
}

TEST_F(PdfAnnotationImportTest, WithNoPdfOpenNothingIsImportedButTheRefreshIsAnnounced)
{
    // The document has a URL but was never opened. The count is 0, and the one refresh still names
    // the reader's topic.
    EXPECT_EQ(import->importPdfAnnots(), 0);
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.first().value(QStringLiteral("topicid")).toString(), "T1");
}

TEST(FindKey, AnswersEveryValueUnderTheKeyAndAMapHoldingItAnswersItAlone)
{
    // "A" sorts before "Rect" in the map, so a plain walk in key order would meet the 9 first. The
    // map's own "Rect" must win and the 9 must not appear at all.
    const QVariantMap inner { { "Rect", QVariantList { 1, 2, 3, 4 } },
        { "A", QVariantMap { { "Rect", 9 } } } };
    // In the second case "b" is written first, but the map sorts its keys, so the 7 under "a"
    // leads. The four numbers follow as one element, since a list found under the key is a value
    // and is not spliced in. In the third case the bare 3 is passed over, and in the last a string
    // equal to the key is no match, because only map keys count.
    const struct
    {
        const char *why;
        QVariant tree;
        QVariantList found;
    } cases[] = {
        { "a map holding the key: its value alone, though later keys hold more", inner,
            { QVariantList { 1, 2, 3, 4 } } },
        { "maps and lists are searched in key order",
            QVariantMap { { "b", QVariantList { inner } }, { "a", QVariantMap { { "Rect", 7 } } } },
            { 7, QVariantList { 1, 2, 3, 4 } } },
        { "a list of maps", QVariantList { QVariantMap { { "Rect", 5 } }, 3, QVariantMap { { "Rect", 6 } } },
            { 5, 6 } },
        { "nothing under the key", QVariantMap { { "x", QVariantList { 1, QVariantMap { { "y", 2 } } } } },
            {} },
        { "not a container", QStringLiteral("Rect"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PdfAnnotationImport::findKey(QStringLiteral("Rect"), c.tree), c.found);
    }
}
