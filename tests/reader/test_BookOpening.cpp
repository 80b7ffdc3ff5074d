// Opening a PDF in the reader: what a real document shows and stores, the password alert on a
// locked copy, the alerts over files that cannot be shown, the contents' flattening and the queue's
// widening a second after an open. Books live in the library's documents folder of the test's
// private home; the store is the test's own; the reader stands in a window.
#include "reader/BookOpening.h"

#include "model/ModelTestSupport.h"
#include "reader/PageFixtures.h"
#include "reader/ReaderOpenFixture.h"
#include "support/FakeAppServices.h"
#include "support/FakeReaderHosts.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvTopic.h"
#include "pdf/PdfEngine.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"

#include <QFile>

namespace {

using vltest::PdfBuilder;

class BookOpeningTest : public vltest::ReaderOpenFixture
{
protected:
    void SetUp() override
    {
        ReaderOpenFixture::SetUp();
        // The base set-up comes first, because the host is installed into the reader that the base
        // fixture provides.
        host.install(*reader);
    }
    void TearDown() override
    {
        // A test that stops early can leave the password prompt up. Index -1 is neither of its
        // buttons (0 cancels, 1 confirms), so it goes away without giving an answer, and it does
        // so while the reader is still there.
        if (const auto alert = reader->opening().pdfPassAlert())
            alert->dismissWithButtonIndex(-1);
        ReaderOpenFixture::TearDown();
    }
    // A locked copy of a one-page document (user password "user") in the library.
    std::shared_ptr<CvBook> addLockedBook(const std::string &name)
    {
        // The prefix gives the unlocked source a name of its own, apart from the locked copy that
        // goes into the library under `name`.
        const QString plain = vltest::writeTextPage("plain-" + name, 400, 600, 0);
        const QString locked = vltest::encryptedCopy(plain, name);
        EXPECT_FALSE(locked.isEmpty()) << "qpdf made no encrypted copy";
        const QString file = QString::fromStdString(name);
        EXPECT_TRUE(QFile::copy(locked, fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file));
        // No bytes are passed, since the file was already copied into place above; the book record
        // is all that is added.
        return addBook(file, std::nullopt);
    }
    // Opens as the reader's openBook does once it named the notebook.
    bool open(const std::shared_ptr<CvBook> &book, const std::optional<BookLocation> &location = std::nullopt)
    {
        // Closing first means that repeated opens in one test each start from a reader without a
        // book. The password tests rely on this too: a password typed into the prompt has to
        // survive this close to be tried by the open that follows.
        reader->closeBook();
        reader->setCurrentBook(book->md5real(), QStringLiteral("T1"));
        return reader->opening().pdfOpenBook(book, QString(), location);
    }
    int pageCount() const { return reader->imageCount(); }

    // Depth-first search for the first button that is not hidden itself, or null when there is
    // none. A hidden parent does not end the search below it.
    static ui::Button *shownButton(ui::View &view)
    {
        if (auto *b = dynamic_cast<ui::Button *>(&view); b && !view.isHidden())
            return b;
        for (const auto &child : view.subviews())
            if (ui::Button *found = shownButton(*child))
                return found;
        return nullptr;
    }
    // Every visible label's text under `view`, joined.
    static QString shownText(ui::View &view)
    {
        QString text;
        if (auto *l = dynamic_cast<ui::Label *>(&view); l && !view.isHidden())
            text = l->text();
        // A hidden label adds no text of its own, but its children are still visited. The space
        // before each child keeps words of neighbouring labels from running together.
        for (const auto &child : view.subviews())
            text += QLatin1Char(' ') + shownText(*child);
        return text;
    }

    vltest::FakeAppServices services;
    vltest::FakeReaderHosts host;
};

} // namespace

TEST_F(BookOpeningTest, ARealDocumentShowsItsPagesAtTheStoredPageAndStoresTheVisit)
{
    // The tool bar controls are handed over before the open, because it is the open that has to
    // set the slider's range and enable it.
    auto slider = std::make_shared<ui::Slider>();
    reader->setToolBarControls(slider, std::make_shared<ui::Label>(), std::make_shared<ui::ProgressView>(),
        std::make_shared<ui::Label>());
    const auto book = addBook(QStringLiteral("real.pdf"), PdfBuilder::simpleDocument(3, 400, 600));
    // Stored before the open and different from page 1, so arriving at page 2 shows that the
    // stored value was used.
    tool()->getBookConfigFromMd5(book->md5real())->setValue(attr::kCurrpage, 2);
    // Overlays are counted for the whole process, so the test compares against the count before
    // the open and not against zero.
    const int overlays = ui::ModalOverlay::openCount();

    ASSERT_TRUE(open(book));
    EXPECT_EQ(ui::ModalOverlay::openCount(), overlays) << "no alert over a document that opened";
    EXPECT_EQ(pageCount(), 3);
    EXPECT_EQ(slider->minimumValue(), 1);
    EXPECT_EQ(slider->maximumValue(), 3);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(reader->currPage(), 2) << "the stored page";
    // The layout counts from zero while the reader counts from one: page 2 is index 1, and page 3
    // further down is index 2.
    EXPECT_TRUE(reader->layout().isDisplayingPageForIndex(1));
    EXPECT_FALSE(reader->layout().visiblePages().isEmpty()) << "the pages are tiled";
    EXPECT_EQ(reader->currBook(), book);
    ASSERT_NE(reader->currBookCfg(), nullptr);
    EXPECT_EQ(reader->currBookLocation()->currpage.toInt(), 2);
    // Equality works because the clock does not move between the open and this check. One visit
    // marks both the book and its topic.
    EXPECT_EQ(book->value(attr::kLastvisit).toDateTime(), fnd::Clock::now());
    EXPECT_EQ(topic->value(attr::kLastvisit).toDateTime(), fnd::Clock::now());
    ASSERT_NE(reader->document().document(), nullptr) << "the platform documents are open too";
    EXPECT_EQ(reader->document().document()->pageCount(), 3);

    // A location handed in wins over the stored page.
    BookLocation third;
    third.currpage = 3;
    ASSERT_TRUE(open(book, third));
    EXPECT_EQ(reader->currPage(), 3);
    EXPECT_TRUE(reader->layout().isDisplayingPageForIndex(2));
}

TEST_F(BookOpeningTest, ALockedDocumentAsksForItsPasswordAndKeepsOnlyOneThatOpenedIt)
{
    // The test walks one book through its states: locked with nothing typed, a wrong password, the
    // right one, and then a reopen that needs no prompt. Each state depends on what the one before
    // left behind, so the order of the calls matters.
    const auto book = addLockedBook("locked.pdf");
    const QString path = CvModelTool::libraryFilePath(QStringLiteral("locked.pdf"));
    // Counts the requests to reopen. The observer does not open anything itself, so after each
    // answer the test calls open() in its place.
    int reopens = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kRefreshCurrentTopic, nullptr, [&](const fnd::Notification &n) {
            EXPECT_TRUE(n.value("force_reopen").toBool());
            ++reopens;
        });

    // Answers the shown alert with `text` and lets the pane's reopen request through.
    auto type = [&](const QString &text) {
        const auto alert = reader->opening().pdfPassAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        ASSERT_EQ(alert->textFieldCount(), 1);
        EXPECT_EQ(alert->textFieldStyle(0), ui::AlertController::TextFieldStyle::Secure);
        EXPECT_EQ(alert->message(), QStringLiteral("InputPass"));
        ASSERT_EQ(alert->actions().size(), 2);
        EXPECT_EQ(alert->cancelButtonIndex(), 0) << "the prompt can be left";
        alert->setTextFieldText(0, text);
        alert->dismissWithButtonIndex(1);
        EXPECT_EQ(reader->opening().pdfPassAlert(), nullptr);
        // Pins the delay to exactly 200 ms: after 199 ms the count must not have moved, and the
        // one millisecond more must bring a single request. The prompt itself is already gone by
        // then.
        const int before = reopens;
        fnd::Clock::advance(199);
        EXPECT_EQ(reopens, before) << "the reopen is asked for 0.2 s later";
        fnd::Clock::advance(1);
        EXPECT_EQ(reopens, before + 1);
    };

    EXPECT_FALSE(open(book)) << "a locked document did not open";
    EXPECT_EQ(pageCount(), 0) << "the reader stays empty";
    EXPECT_TRUE(reader->opening().pdfPassAlert()->title().isEmpty()) << "the first prompt blames nothing";
    type(QStringLiteral("wrong"));
    // This open uses up the typed text: it fails and puts up a new prompt, this time with a title.
    // That title is the only difference a user sees from the first prompt, whose title is empty.
    EXPECT_FALSE(open(book)) << "the typed wrong password opens nothing";
    ASSERT_NE(reader->opening().pdfPassAlert(), nullptr) << "the prompt comes back at once";
    EXPECT_EQ(reader->opening().pdfPassAlert()->title(), QStringLiteral("PdfPasswordWrong"))
        << "saying it was wrong";
    // A password is kept for the file only once it has opened the document. Keeping it earlier
    // would offer a known wrong one to later opens.
    EXPECT_TRUE(services.passwordForFile(path).isEmpty()) << "a wrong password is not kept";
    type(QStringLiteral("user"));
    EXPECT_TRUE(open(book));
    EXPECT_EQ(pageCount(), 1);
    EXPECT_EQ(services.passwordForFile(path), QStringLiteral("user")) << "kept for the process";
    // The reader holds a document for rendering besides its main one, and the password has to
    // reach both.
    ASSERT_NE(reader->document().renderDocument(), nullptr);
    EXPECT_FALSE(reader->document().renderDocument()->isLocked());
    EXPECT_FALSE(reader->document().document()->isLocked());

    EXPECT_TRUE(open(book)) << "the kept password opens without asking";
    EXPECT_EQ(reader->opening().pdfPassAlert(), nullptr);
    // Replaces the render document after the open has finished, so the new one can only be
    // unlocked if the password is applied here as well.
    reader->document().swapRenderDocument();
    ASSERT_NE(reader->document().renderDocument(), nullptr);
    EXPECT_FALSE(reader->document().renderDocument()->isLocked())
        << "a spare render document is unlocked too";
    // The observer's callback refers to the local counter, so it has to be gone before the counter
    // is.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(BookOpeningTest, ThePasswordPromptsCancelAndEscapeLeaveTheBookForTheLibrary)
{
    const auto book = addLockedBook("locked-cancel.pdf");
    // Both rounds use the same book. The second is prompted again, which shows that leaving the
    // prompt in the first kept no password.
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Emptied in each round because the check below compares the complete list of calls, where
        // one left from the round before would count as an extra.
        host.calls.clear();
        EXPECT_FALSE(open(book));
        const auto alert = reader->opening().pdfPassAlert();
        ASSERT_TRUE(alert && alert->isVisible());
        if (escape) {
            // Tells a prompt that offers no Escape command from one whose command ran without
            // effect. It also limits the loop to the first match, so the book is not left twice.
            bool ran = false;
            for (const ui::KeyCommand &c : window->activeKeyCommands()) {
                if (!ran && c.matches(ui::KeyCommand::kInputEscape, 0)) {
                    c.run();
                    ran = true;
                }
            }
            EXPECT_TRUE(ran) << "Escape is a key of the prompt";
        } else {
            alert->dismissWithButtonIndex(alert->cancelButtonIndex());
        }
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(reader->opening().pdfPassAlert(), nullptr);
        EXPECT_EQ(host.calls, QStringList { "goRootHome" }) << "back to the library";
        EXPECT_TRUE(reader->document().typedPassword().isEmpty()) << "nothing typed is kept";
        // Goes well past the 200 ms after which an answered prompt asks for a reopen, so a timer
        // still pending from this round runs out before the next one begins.
        fnd::Clock::advance(1000);
    }
}

TEST_F(BookOpeningTest, FilesThatCannotBeShownSayWhyLeaveAnEmptyReaderAndLeadBackToTheLibrary)
{
    // A well-formed file whose catalog has no /Pages entry: it parses, yet leads to no page.
    PdfBuilder noTree;
    const std::string withoutPages = noTree.build(noTree.add("<< /Type /Catalog >>"));
    // Source for the cut-off case, which keeps only the first size() / 3 bytes. The end of the
    // file, where a PDF says where its cross-reference table starts, is lost.
    const std::string whole = PdfBuilder::simpleDocument(3, 400, 600);
    struct Case
    {
        const char *why;
        const char *file;
        // No value means that no file is written at all, while an empty string writes a file of
        // zero bytes. The two are reported differently: the first as a load error, the second by
        // an alert saying "empty".
        std::optional<std::string> bytes;
        // Chooses which of two reports is expected: true for the load-error notification, false
        // for an alert whose text contains `said`.
        bool loadError;
        const char *said = ""; // a word of what the alert says is wrong
    };
    const Case cases[] = {
        { "a missing file", "missing.pdf", std::nullopt, true },
        { "damaged beyond repair", "damaged.pdf",
            std::string("%PDF-1.4\n1 0 obj << /Type /Catalog") + "\xff\xfe garbage", false, "damaged" },
        { "no page tree: not empty, but nothing in it can be read", "notree.pdf", withoutPages, false,
            "damaged" },
        { "a text file named .pdf", "text.pdf", std::string("just some words, not a PDF\n"), false,
            "damaged" },
        { "cut off a third of the way", "cut.pdf", whole.substr(0, whole.size() / 3), false, "damaged" },
        { "an empty file", "empty.pdf", std::string(), false, "empty" },
        { "a name leading out of the library", "../outside.pdf", std::nullopt, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Fresh for each case, so the count below covers this open alone.
        QStringList errors;
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kPdfLoadError, nullptr,
            [&](const fnd::Notification &n) { errors << n.value("fileName").toString(); });
        const auto book = addBook(QString::fromLatin1(c.file), c.bytes);
        host.calls.clear();
        // Taken just before the open, so the checks can ask for exactly one more overlay and,
        // after OK, for the same number as before.
        const int overlays = ui::ModalOverlay::openCount();
        EXPECT_FALSE(open(book));
        EXPECT_EQ(pageCount(), 0);
        EXPECT_TRUE(reader->layout().visiblePages().isEmpty());
        EXPECT_EQ(reader->currBook(), book) << "the empty reader still names its book";
        if (c.loadError) {
            ASSERT_EQ(errors.size(), 1);
            // Compares the last path component only: "../outside.pdf" is reduced to "outside.pdf",
            // so the check holds whether the notification carries a bare name or a full path.
            EXPECT_TRUE(errors.first().endsWith(QString::fromLatin1(c.file).section('/', -1)));
        } else {
            // The user is told in words, and OK leads back to the library.
            ASSERT_EQ(ui::ModalOverlay::openCount(), overlays + 1) << "an alert says why";
            // The alert is expected to be the window's topmost subview, which is the last in its
            // list. The text has to be read before OK is pressed, since that takes the alert down.
            const QString said = shownText(*window->subviews().last());
            EXPECT_TRUE(said.contains(QLatin1String(c.said), Qt::CaseInsensitive)) << said.toStdString();
            ui::Button *ok = shownButton(*window->subviews().last());
            ASSERT_TRUE(ok);
            ok->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            EXPECT_EQ(ui::ModalOverlay::openCount(), overlays);
            EXPECT_EQ(host.calls, QStringList { "goRootHome" });
        }
        reader->position().pdfGotoPage(1); // nothing to go to: no crash
        // Has to happen in every turn: the callback refers to this turn's `errors`, and the next
        // turn adds an observer of its own.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
    }
}

TEST_F(BookOpeningTest, ContentsFlattenDepthFirstWithLevelsAndChildCounts)
{
    // Built from the innermost entry outwards, because each map stores a copy of its children; a
    // child added to `leaf` or `mid` later would not appear in `top`.
    const QVariantMap leaf { { "title", "c" }, { "link", 3 } };
    const QVariantMap mid { { "title", "b" }, { "link", 2 }, { "childrenContents", QVariantList { leaf } } };
    const QVariantMap top { { "title", "a" }, { "link", 1 }, { "childrenContents", QVariantList { mid } } };
    // The second root has no "childrenContents" key at all, which must count as zero children.
    const QVariantList flat = BookOpening::transTOC({ top, QVariantMap { { "title", "d" } } });
    QStringList order;
    for (const QVariant &e : flat) {
        EXPECT_FALSE(e.toMap().contains("childrenContents"));
        // Packs title, level and child count into one short string, so a single list comparison
        // covers all three and the order. "b11" is b at level 1 with one child; "c20" is c at
        // level 2 with none.
        order << e.toMap().value("title").toString() + QString::number(e.toMap().value("level").toInt())
                + QString::number(e.toMap().value("childCount").toInt());
    }
    EXPECT_EQ(order, (QStringList { "a01", "b11", "c20", "d00" }));
}

TEST_F(BookOpeningTest, TheQueueRunsOneOperationUntilASecondAfterTheOpen)
{
    const auto book = addBook(QStringLiteral("queue.pdf"), PdfBuilder::simpleDocument(1, 400, 600));
    // A width other than 1, so that both the narrowing by the open and the later return to this
    // very value can be seen.
    reader->queue()->setMaxConcurrentOperationCount(4);
    ASSERT_TRUE(open(book));
    EXPECT_EQ(reader->queue()->maxConcurrentOperationCount(), 1);
    // Stops one millisecond short of the delay, where the queue must still be narrow; the next
    // advance reaches it exactly.
    fnd::Clock::advance(BookOpening::kResumeQueueMs - 1);
    EXPECT_EQ(reader->queue()->maxConcurrentOperationCount(), 1);
    fnd::Clock::advance(1);
    EXPECT_EQ(reader->queue()->maxConcurrentOperationCount(), 4);

    // A close cancels the pending widening of an open.
    ASSERT_TRUE(open(book));
    // The close comes before any time has passed, so the widening is still pending when it is
    // cancelled.
    reader->closeBook();
    fnd::Clock::advance(2 * BookOpening::kResumeQueueMs);
    // Twice the delay has gone by and the width is still 1. The close drops the pending widening
    // but does not put the 4 back itself.
    EXPECT_EQ(reader->queue()->maxConcurrentOperationCount(), 1);
}
