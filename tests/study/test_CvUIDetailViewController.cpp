// The reader pane hosting one reader: books handed to it open in its reader, the tool bar's
// controls reach the active reader only, the bars give their room to the reader, a password
// reopen request opens the book again, the reader's position and layout are saved, and the tool
// buttons and the drawing switch set the reader's highlight tool.
#include "base/views/NoteEditability.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "reader/PageSlider.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"
#include "support/CallRecorder.h"
#include "support/FakeAppServices.h"
#include "support/FakeReaderHosts.h"
#include "support/PdfBuilder.h"

#include "drawing/HighlightViewController.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "notes/FootNoteView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/DrawingEditor.h"
#include "reader/FocusNote.h"
#include "reader/PDFPageView.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIToolBar.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <optional>

namespace {

using vltest::PdfBuilder;

// Holds a pane of 800 by 1000 without a window: frames are set by hand and controls are fired by
// sending their actions. No book is open at the start, so a test adds one with addBook and opens
// it through goToItem.
class ReaderPaneTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // Time stands still unless a test advances it, which lets the delayed reopening be checked
        // to the millisecond.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // Started before the pane is made, so the recorder is already there while the pane is
        // being built. It is optional so that SetUp and TearDown, not the fixture's own lifetime,
        // decide when it exists.
        m_trace.emplace();
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
    }
    void TearDown() override
    {
        // The book is closed while the pane still holds its reader. The active reader, shared by
        // the process, is cleared afterwards so that the next test starts with none.
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        pane.reset();
        ActiveReader::setReader(nullptr);
        m_trace.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes a PDF of `pages` pages, each 400 by 600, and records it as a book without opening it.
    // The key is the counter padded to 32 characters, the first being 31 times "b" and then "1".
    // The write is checked with EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    std::shared_ptr<CvBook> addBook(const QString &file, int pages)
    {
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(pages, 400, 600)));
        const QString md5 = QString::number(++m_books).rightJustified(32, QLatin1Char('b'));
        return store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } }));
    }
    // Reads the recorder, so it may be called only between SetUp and TearDown.
    int count(const QString &name) { return m_trace->count(name); }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::optional<vltest::CallRecorder> m_trace;
    int m_books = 0;
};

TEST_F(ReaderPaneTest, GoToItemOpensTheBookInTheActiveReaderAboveTheToolBar)
{
    const auto book = addBook(QStringLiteral("pane.pdf"), 3);
    EXPECT_TRUE(pane->goToItem(book->md5real(), QStringLiteral("T1"), {}));
    const auto reader = pane->fBookViewController();
    ASSERT_NE(reader, nullptr) << "the reader is made on first use";
    EXPECT_EQ(ActiveReader::reader(), reader);
    EXPECT_EQ(reader->currBook(), book);
    EXPECT_EQ(reader->currentBookMd5(), book->md5real());
    EXPECT_EQ(reader->view()->superview(), pane->view());
    // The reader gets what is left of the 1000 after both bars' style heights are taken off,
    // starting at the top edge.
    EXPECT_EQ(reader->view()->frame(),
        QRectF(0, 0, 800, 1000 - pane->fToolBar()->style().height - pane->browseBar()->style().height))
        << "above the browse strip's row and the tool bar";
    EXPECT_EQ(pane->fToolBar()->frame(),
        QRectF(0, 1000 - pane->fToolBar()->style().height, 800, pane->fToolBar()->style().height));
    // The maximum is the book's page count, so slider values are page numbers.
    EXPECT_EQ(pane->fToolBar()->slider()->maximumValue(), 3) << "the reader drives the pane's slider";
    EXPECT_TRUE(pane->fToolBar()->slider()->isEnabled());
    EXPECT_FALSE(pane->fToolBar()->slider()->isHidden()) << "a book with pages shows its slider";
    EXPECT_TRUE(pane->fToolBar()->layoutButton()->isEnabled());
    EXPECT_EQ(pane->notemode(), 0);
    EXPECT_EQ(pane->fActionsPlayController(), nullptr);

    EXPECT_TRUE(pane->goToItem(QStringLiteral("unknown"), QStringLiteral("T1"), {}))
        << "the book is handed over whatever the reader answers";
    // The same reader stays in place but no longer has a book: an unknown key empties it rather
    // than leaving the former book open.
    EXPECT_EQ(reader->currBook(), nullptr);
}

TEST_F(ReaderPaneTest, WhileItsNoteLineReviewsCardsNoNoteMayBeEditedInTheReaderOrTheEditors)
{
    const auto book = addBook(QStringLiteral("review.pdf"), 2);
    ASSERT_TRUE(pane->goToItem(book->md5real(), QStringLiteral("T1"), {}));
    const auto reader = pane->fBookViewController();
    ASSERT_NE(reader, nullptr);
    // No particular note is asked about, so the answer rests on the state of the reader and its
    // note line alone.
    EXPECT_TRUE(reader->isNoteEditable(nullptr));
    EXPECT_TRUE(NoteEditability::isEditable(nullptr)) << "the editors ask the pane, which asks its reader";

    // Only the note line is told. The reader and NoteEditability have to find out by asking, which
    // is the chain this test covers.
    pane->fNoteLineController->setReviewMode(1);
    EXPECT_FALSE(reader->isNoteEditable(nullptr)) << "the reader hears it from the pane's own note line";
    EXPECT_FALSE(NoteEditability::isEditable(nullptr));

    // Leaving review makes notes editable again without reopening the book: the refusal lasts only
    // as long as the mode.
    pane->fNoteLineController->setReviewMode(0);
    EXPECT_TRUE(NoteEditability::isEditable(nullptr));
}

TEST_F(ReaderPaneTest, TheMapEditsNotesExactlyWhenTheOutlineAndTheCardEditorDo)
{
    // The outline and the card editor ask NoteEditability; the map asks the same, so with no
    // book open, with one, and while the note line reviews cards all three agree.
    MindMapScrollView map(QRectF(0, 0, 400, 300));
    // No book has been opened yet, so the pane has no reader to ask and the answer is no.
    EXPECT_FALSE(NoteEditability::isEditable(nullptr)) << "no reader: nothing is edited";
    EXPECT_TRUE(map.readOnly()) << "nor in the map";

    const auto book = addBook(QStringLiteral("map.pdf"), 2);
    ASSERT_TRUE(pane->goToItem(book->md5real(), QStringLiteral("T1"), {}));
    EXPECT_TRUE(NoteEditability::isEditable(nullptr));
    // The same map object as before, and nobody told it that a book was opened: readOnly() follows
    // the current state instead of keeping what it found when the map was made.
    EXPECT_FALSE(map.readOnly());

    pane->fNoteLineController->setReviewMode(1);
    EXPECT_FALSE(NoteEditability::isEditable(nullptr));
    EXPECT_TRUE(map.readOnly());
    pane->fNoteLineController->setReviewMode(0);
    EXPECT_FALSE(map.readOnly());
}

TEST_F(ReaderPaneTest, ItsReadersGetTheHostsTheApplicationGaveAndThePanesOwnNoteLine)
{
    // Handed over before the pane has any hosts from the application, to show that setReaderHosts
    // also reaches a reader already held.
    const auto early = std::make_shared<BookViewController>();
    pane->setBookViewController(early);
    // missing() lists by name the hosts a reader lacks. The note line is absent from that list
    // even now because the pane fills this one in itself.
    EXPECT_FALSE(early->hosts().missing().contains("note line")) << "the pane answers for its note line";
    EXPECT_TRUE(early->hosts().missing().contains("workspace")) << "nothing given yet";

    vltest::FakeReaderHosts given;
    ReaderHosts hosts = given.hosts();
    hosts.noteLine = nullptr; // the application leaves the note line's part to the pane
    pane->setReaderHosts(hosts);
    EXPECT_EQ(early->hosts().missing(), QStringList()) << "the reader it holds gets them at once";
    // The opposite order: this reader arrives after the hosts and must be given them on being
    // taken.
    const auto later = std::make_shared<BookViewController>();
    pane->setBookViewController(later);
    EXPECT_EQ(later->hosts().missing(), QStringList()) << "and so does every reader it takes";
    // The hosts hold the pane through its ReaderNoteLineLink base, so the cast compares against
    // that part of the pane. A null left by the application has been replaced, not passed on.
    EXPECT_EQ(later->hosts().noteLine, static_cast<ReaderNoteLineLink *>(pane.get()));
}

TEST_F(ReaderPaneTest, ToolBarControlsCallTheActiveReader)
{
    pane->goToItem(addBook(QStringLiteral("bar.pdf"), 2)->md5real(), QStringLiteral("T1"), {});
    const auto reader = pane->fBookViewController();
    ui::Slider &slider = *pane->fToolBar()->slider();
    const ui::Label &label = *pane->fToolBar()->sliderLabel();
    ASSERT_EQ(reader->currPage(), 1);
    // Setting the value in code is followed by the control events a finger would cause:
    // ValueChanged while the knob moves, TouchUpInside when it is let go. Keeping the two apart
    // shows that dragging only previews the page in the label and that the release does the
    // turning.
    slider.setValue(2);
    slider.sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(label.text(), QStringLiteral("2 / 2")) << "a moving slider updates the label";
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(reader->currPage(), 1) << "the page stays while the slider moves";
    slider.sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(reader->currPage(), 2) << "a slider let go moves the page";
    // The starting layout is read rather than assumed. The button turns 0 into 1 and anything else
    // into 0.
    const int layout = reader->viewmode();
    pane->fToolBar()->layoutButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(reader->viewmode(), layout ? 0 : 1) << "the layout button switches the layout";

    // A reader that stops being active lets go of the controls.
    const auto first = pane->fBookViewController();
    // The pane now holds another reader; `first` keeps the replaced one alive so that it can still
    // try to reach the bar.
    pane->setBookViewController(std::make_shared<BookViewController>());
    // Coming from the active reader this call would act on the pane's slider. The slider staying
    // enabled shows that the replaced reader is cut off from it.
    first->pageSlider().showSlider(false);
    EXPECT_TRUE(pane->fToolBar()->slider()->isEnabled()) << "only the active reader drives the slider";
    // TearDown closes only the reader the pane holds at the end, so the replaced one has to be
    // closed here.
    first->closeBook();
}

TEST_F(ReaderPaneTest, HiddenBarsGiveTheirRoomToTheReader)
{
    pane->goToItem(addBook(QStringLiteral("bars.pdf"), 1)->md5real(), QStringLiteral("T1"), {});
    const auto reader = pane->fBookViewController();
    // The bars are shown at first, so one toggle hides them.
    pane->toggleBar();
    EXPECT_FALSE(pane->barsShown());
    EXPECT_TRUE(pane->fToolBar()->isHidden());
    // With both bars gone the reader covers the full 800 by 1000 of the pane.
    EXPECT_EQ(reader->view()->frame(), QRectF(0, 0, 800, 1000));
    pane->showBar(true);
    EXPECT_FALSE(pane->fToolBar()->isHidden());
    // The frame is compared with the pane's own calculation, so the layout in use and the one the
    // pane reports must agree.
    EXPECT_EQ(reader->view()->frame(), pane->frameForBookViewController(reader.get()));
    EXPECT_EQ(pane->frameForBookViewController(nullptr), QRectF()) << "not a reader of this pane";
}

TEST_F(ReaderPaneTest, ARefreshOfTheNotebookReopensTheBookWhereItsNotebookChangedOrWhenForced)
{
    const auto book = addBook(QStringLiteral("again.pdf"), 1);
    insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T2") } });
    auto post = [](const QVariantMap &info) {
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshCurrentTopic, nullptr, info);
    };
    // Even a forced refresh needs a book opened before. The wait of 300 goes past the 0.2 s delay,
    // so a late reopening would show up here.
    post({ { QStringLiteral("force_reopen"), true } });
    fnd::Clock::advance(300);
    EXPECT_EQ(pane->fBookViewController(), nullptr) << "nothing was opened before";
    pane->goToItem(book->md5real(), QStringLiteral("T1"), {});
    // Held here, the document first opened keeps its address: a reopening shows another.
    const auto first = pane->fBookViewController()->document().document();
    ASSERT_TRUE(first);
    // Neither forced nor changed: the book is shown in T1 and still belongs there, so the wait
    // must leave the same document in place.
    post({});
    fnd::Clock::advance(300);
    EXPECT_EQ(pane->fBookViewController()->document().document(), first)
        << "the book's notebook is the one shown: nothing to switch";

    post({ { QStringLiteral("force_reopen"), true } });
    // The delay is 200 ms, checked from both sides: after 100 the old document is still there, and
    // after another 100 the new one has taken its place.
    fnd::Clock::advance(100);
    EXPECT_EQ(pane->fBookViewController()->document().document(), first) << "0.2 s later";
    fnd::Clock::advance(100);
    const auto second = pane->fBookViewController()->document().document();
    ASSERT_TRUE(second);
    // Held in `first`, the old document cannot free its address for the new one, so different
    // pointers do mean a fresh opening.
    EXPECT_NE(second, first);
    EXPECT_EQ(pane->fBookViewController()->currBook(), book);

    // The book's notebook changed elsewhere (a sync): the reader follows it.
    book->setString(attr::kCurrenttopicid, QStringLiteral("T2"));
    // No force here. The book's current notebook is now T2 while the reader shows T1, and this
    // difference alone brings the reopening.
    post({});
    fnd::Clock::advance(200);
    EXPECT_EQ(pane->fBookViewController()->currTopicId(), QStringLiteral("T2"));
    EXPECT_NE(pane->fBookViewController()->document().document(), second);
}

// The cards' connector lines reach left of the column, over the reader: a closed column shows
// none of its cards, an opened one shows them again.
TEST_F(ReaderPaneTest, AClosedNoteLineShowsNoCards)
{
    pane->goToItem(addBook(QStringLiteral("cards.pdf"), 1)->md5real(), QStringLiteral("T1"), {});
    // The view belongs to the note line controller, so the pointer is good for as long as the pane
    // is.
    ui::View *cards = pane->fNoteLineController->notelineView();
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(cards->isHidden()) << "the pane starts with the column closed";
    auto post = [](const QVariantMap &info) {
        fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, info);
    };
    // The steps build on each other and their order matters. A notemode in the info sets the
    // column outright; an empty info flips whatever the step before left. The third step therefore
    // opens the column only because the second closed it, and the fourth closes it again.
    const struct
    {
        const char *why;
        QVariantMap info;
        bool open;
    } steps[] = {
        { "opened", { { "notemode", 1 } }, true },
        { "closed", { { "notemode", 0 } }, false },
        { "toggled open", {}, true },
        { "toggled closed", {}, false },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.why);
        post(step.info);
        // Any notemode other than 0 counts as open, and the cards' visibility has to match it
        // after each step.
        EXPECT_EQ(pane->notemode() != 0, step.open);
        EXPECT_EQ(cards->isHidden(), !step.open);
    }
}

TEST_F(ReaderPaneTest, OpeningTheNoteLineShowsTheCardsOfThePagesOnScreen)
{
    const auto book = addBook(QStringLiteral("opened.pdf"), 2);
    // The note shares the book's key and the notebook T1 with the opening below and lies on page
    // 1, the page first on screen. These are what tie it to a card in the column.
    const auto note = store::recordCast<CvBookNote>(insert(entity::kBookNote,
        { { attr::kNoteid, QStringLiteral("N1") }, { attr::kTopicid, QStringLiteral("T1") },
            { attr::kBookmd5, book->md5real() }, { attr::kStartpage, 1 }, { attr::kEndpage, 1 },
            { attr::kStartpos, QStringLiteral("100,500") }, { attr::kEndpos, QStringLiteral("100,500") },
            { attr::kNotetitle, QStringLiteral("A kept thought") } }));
    pane->goToItem(book->md5real(), QStringLiteral("T1"), {});
    NoteLineViewController &line = *pane->fNoteLineController;
    // Checked before opening, so that the card found afterwards must have come from opening the
    // column.
    ASSERT_EQ(line.findFootNoteView(*note), nullptr) << "a closed column holds no card";

    // The reader keeps its frame under the column: no layout change brings the cards.
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    const FootNoteView *card = line.findFootNoteView(*note);
    ASSERT_NE(card, nullptr) << "the opened column shows the card of the note on the page";
    EXPECT_FALSE(card->isHidden());
}

TEST_F(ReaderPaneTest, TheNoteLineOpensAsTheUserLeftIt)
{
    // `post` is sent to the old pane; `open` is what a new pane, which has received nothing, has
    // to show.
    struct Case
    {
        const char *why;
        QVariantMap post; // SwitchNoteLine before the window closed
        bool open;
    };
    const Case cases[] = {
        { "left open", { { "notemode", 1 } }, true },
        { "left closed", { { "notemode", 0 } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The second case starts with the column restored open by the first. Finding it closed
        // afterwards shows that closing is stored as well, not merely the starting state of a new
        // pane.
        fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, c.post);
        // Reset first on purpose: assigning the new pane directly would build it while the old one
        // still existed.
        pane.reset(); // the window closes
        pane = std::make_shared<CvUIDetailViewController>();
        // A new pane starts without the fixture's size, so the frame is set again.
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        EXPECT_EQ(pane->notemode() != 0, c.open);
        EXPECT_EQ(pane->fNoteLineController->notelineView()->isHidden(), !c.open);
    }
}

TEST_F(ReaderPaneTest, ItsSettingsStartFromTheStoredDefaults)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    const QString pencilKey = QStringLiteral("corvane_applepencilmode");
    const QString summaryKey = QStringLiteral("FullscreenSummary");
    const QString charactersKey = QStringLiteral("corvane_nonwholeword");
    // Without a value the key is removed rather than set to false, so the pane really meets a
    // missing entry and has to use its own default.
    const auto store = [&defaults](const std::optional<bool> &value, const QString &key) {
        if (value)
            defaults.setBool(*value, key);
        else
            defaults.removeObjectForKey(key);
    };
    // The two optionals are what is stored before the pane is made, the plain flags what it should
    // then report. The stylus setting is passed on as stored, while the character setting is
    // turned round: a stored true means that whole words are off.
    struct Case
    {
        const char *why;
        std::optional<bool> pencil;
        bool applePencil;
        std::optional<bool> characters;
        bool wholeWord;
    };
    // A missing entry and a stored false lead to the same answers, as the first and last cases
    // show. Only the middle one, with both stored as true, gives stylus drawing and selection by
    // characters.
    const Case cases[] = {
        { "nothing stored: any pointer draws, selections snap to words", {}, false, {}, true },
        { "drawing with the stylus only, selecting characters", true, true, true, false },
        { "any pointer chosen, words chosen", false, false, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        store(c.pencil, pencilKey);
        store(c.characters, charactersKey);
        // Stored as false so that the true found below can only have been written by the new pane.
        defaults.setBool(false, summaryKey);
        // The pane is replaced for each case because these checks are about what it takes up when
        // it is made.
        pane.reset();
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        EXPECT_EQ(pane->applePencilMode(), c.applePencil);
        EXPECT_EQ(pane->wholeWord(), c.wholeWord);
        EXPECT_TRUE(pane->fullScreenSummary()) << "the notebook always starts full size";
        EXPECT_TRUE(defaults.boolForKey(summaryKey)) << "and the notebook pane reads it so";
        EXPECT_EQ(pane->contentsMode(), 0);
        EXPECT_FALSE(pane->needsInitBookSearch());
        EXPECT_TRUE(pane->refBooksMap().isEmpty());
    }
    // A choice stored while the pane shows holds for its next selection.
    defaults.setBool(true, charactersKey);
    // No new pane is made here: wholeWord() changes its answer with the stored value, so it is not
    // a copy taken at the start.
    EXPECT_FALSE(pane->wholeWord());
    defaults.setBool(false, charactersKey);
    EXPECT_TRUE(pane->wholeWord());
    // The defaults are shared, so the keys are removed to let later tests meet the untouched state
    // again.
    for (const QString &key : { pencilKey, summaryKey, charactersKey })
        defaults.removeObjectForKey(key);
}

TEST_F(ReaderPaneTest, SavingKeepsThePageAndTheLayout)
{
    const auto book = addBook(QStringLiteral("save.pdf"), 4);
    pane->goToItem(book->md5real(), QStringLiteral("T1"), {});
    const auto reader = pane->fBookViewController();
    // The layout counts pages from 0 and the saved position from 1: index 2 is stored as page 3.
    reader->layout().setPageAtIndex(2);
    reader->setViewmode(1);
    pane->saveBookViewStatus();
    EXPECT_EQ(tool()->getBookConfigFromMd5(book->md5real())->intValue(attr::kCurrpage), 3);
    // The layout goes to the general UI status, not to the book's configuration as the page does.
    // With no status saved, the empty map would give 0 and the check would fail.
    EXPECT_EQ(tool()->getUiStatus().value_or(QVariantMap()).value("bookviewmode").toInt(), 1);
    EXPECT_FALSE(main()->hasChanges()) << "saved to the store";
}

// The workspace lies over the library: whatever the library shows along its lower edge (its own
// tool bar) must not show through the pane, with the bars shown or hidden.
TEST_F(ReaderPaneTest, ThePaneCoversWhatLiesUnderItAndTheLayoutButtonFitsItsTitle)
{
    pane->goToItem(addBook(QStringLiteral("cover.pdf"), 1)->md5real(), QStringLiteral("T1"), {});
    const auto under = std::make_shared<ui::View>(QRectF(0, 0, 800, 1000));
    // A strip along the lowest 44 of the 1000, where the pane's own tool bar lies and where hidden
    // bars would leave a gap.
    auto strip = std::make_shared<ui::View>(QRectF(0, 1000 - 44, 800, 44));
    strip->setBackgroundColor(Qt::red);
    under->addSubview(strip);
    // Added after the strip and therefore drawn over it.
    under->addSubview(pane->sharedView());
    // Draws the whole stack and counts the pixels that have exactly the strip's red. Each
    // comparison adds 1 or 0, so 0 means that nothing of the strip is left uncovered.
    const auto redPixels = [&under] {
        const QImage shot = ui::ViewRenderer().renderToImage(*under);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y) == QColor(Qt::red);
        return n;
    };
    for (const bool shown : { true, false }) {
        SCOPED_TRACE(shown ? "bars shown" : "bars hidden");
        pane->showBar(shown);
        EXPECT_EQ(redPixels(), 0);
    }
    // The loop ends with the bars hidden, so they are shown again before the button is measured.
    pane->showBar(true);
    // Settles any pending layout first, so that the frames compared below are the current ones.
    pane->fToolBar()->layoutIfNeeded();
    const ui::Button &layout = *pane->fToolBar()->layoutButton();
    // The button has to be wider than the size its content asks for, not just equal to it.
    EXPECT_GT(layout.frame().width(), layout.sizeThatFits({}).width()) << "the title is not cut short";
    EXPECT_EQ(layout.frame().right(), pane->fToolBar()->controls().gobackBtn->frame().x())
        << "it ends where the history buttons begin";
    // `under` is local to this test, so the pane's view leaves it before both are taken down.
    pane->view()->removeFromSuperview();
}

} // namespace

// The unnamed namespace is closed above, but its names remain visible in the rest of this source
// file, so the fixture is still found.
TEST_F(ReaderPaneTest, ToolButtonsAndTheDrawingSwitchSetTheReadersTool)
{
    pane->goToItem(addBook(QStringLiteral("tools.pdf"), 2)->md5real(), QStringLiteral("T1"), {});
    const auto reader = pane->fBookViewController();
    // The tool is a number in which the pen adds 4. Drawing on turns 2 into 2 + 4 = 6, drawing off
    // turns 7 into 7 - 4 = 3, and choosing tool 3 replaces what was there. `closes` is 1 where the
    // drawing editor has to be gone afterwards and 0 where it has to stay.
    const struct
    {
        const char *why;
        std::function<void()> act;
        qint64 before, after;
        int closes; // of the drawing editor
    } cases[] = {
        { "a tool button closes the drawing editor and takes its tool", [&] { pane->setHighlightTool(3); }, 0,
            3, 1 },
        { "drawing on adds the pen to the tool", [&] { pane->pencilHighlight(); }, 2, 6, 0 },
        { "drawing off keeps the tool under the pen", [&] { pane->doneDraw(); }, 7, 3, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setHighlightMode(c.before);
        // Each case gets a fresh editor, so a missing one afterwards was closed by this case and
        // not by an earlier one.
        reader->drawingEditor().setEditor(std::make_shared<HighlightViewController>());
        c.act();
        EXPECT_EQ(reader->highlightMode(), c.after);
        // Checks both directions: an editor left open where it should close fails, and so does one
        // closed where it should stay.
        EXPECT_EQ(reader->highlightViewController() == nullptr, c.closes == 1) << "the drawing editor";
    }

    reader->setHighlightMode(1);
    // Gives the reader a focused note, so that the null found after the pen starts is a real
    // change.
    reader->focus().setNote(
        store::recordCast<CvBookNote>(insert(entity::kBookNote, { { attr::kNoteid, "N1" } })));
    pane->pencilHighlight();
    EXPECT_EQ(reader->focusNote(), nullptr) << "the pen starts with no note focused";
    reader->closeBook();
    // Set again after closing so that the starting value is certain. Adding the pen would make it
    // 5, so a tool still at 1 shows that the call left it alone.
    reader->setHighlightMode(1);
    pane->pencilHighlight();
    EXPECT_EQ(reader->highlightMode(), 1) << "a reader showing no PDF keeps its tool";
}

// The note line drops an empty focus note it no longer edits: the page the note lies on stops
// showing it focused at once, rather than when something else happens to redraw the page.
TEST_F(ReaderPaneTest, DroppingAnEmptyFocusNoteTakesItsFocusOffThePage)
{
    const auto book = addBook(QStringLiteral("focus.pdf"), 2);
    pane->goToItem(book->md5real(), QStringLiteral("T1"), {});
    const auto reader = pane->fBookViewController();
    ASSERT_NE(reader, nullptr);
    // Pages are asked for by number, counted from 1. The view belongs to the reader.
    PDFPageView *page = reader->getPageViewByNo(1);
    ASSERT_NE(page, nullptr) << "the first page is on screen";
    const auto empty = store::recordCast<CvBookNote>(insert(entity::kBookNote,
        { { attr::kNoteid, "E1" }, { "topicid", "T1" }, { "bookmd5", book->md5real() }, { "startpage", 1 },
            { "endpage", 1 }, { "startpos", "100,500" }, { "endpos", "300,450" },
            { "highlight_style", "tarnel-annotation2" } }));
    // The note is handed to the page view directly and its layer redrawn, so that both pictures
    // compared below contain the note and differ by its focus alone.
    page->setBookNotes({ empty });
    page->refreshUserLayer();
    // The picture to return to, taken before the note gets the focus.
    const QImage unfocused = ui::ViewRenderer(1).renderToImage(*page);
    reader->setPdfFocusNote(empty);
    // Without a visible difference here, the last comparison would pass even if dropping the note
    // redrew nothing.
    ASSERT_NE(ui::ViewRenderer(1).renderToImage(*page), unfocused) << "the focused note shows its handles";

    // The page gave the area note its picture; the user then emptied the note.
    empty->clear(attr::kHighlightPic);
    // Called as the note line would call it. The picture had to be cleared first for the note to
    // count as empty.
    pane->noteLineDropEmptyFocusNote();
    EXPECT_EQ(reader->focusNote(), nullptr);
    EXPECT_EQ(ui::ViewRenderer(1).renderToImage(*page), unfocused) << "no handles left on the page";
}

// The pane's three queues each run one operation at a time, in the order they were added: a
// note card's lookup never overtakes the one asked before it.
TEST_F(ReaderPaneTest, ItsQueuesRunOneOperationAtATimeInOrder)
{
    // The same checks run on each queue in turn, with fresh counters for each.
    for (fnd::OperationQueue *queue : { &pane->queue(), &pane->queue_link(), &pane->queue_search() }) {
        std::atomic<int> running { 0 };
        std::atomic<int> most { 0 };
        QMutex orderLock;
        QList<int> order;
        // `i` is captured by value because an operation may run after the loop has moved on. The
        // counters, the lock and the list are captured by reference and shared by all eight.
        for (int i = 0; i < 8; ++i)
            queue->addOperation([&, i] {
                // The number of operations running at this moment, this one included: 1 on a
                // serial queue, 2 or more as soon as two overlap.
                const int now = ++running;
                int seen = most.load();
                // Raises `most` to `now` without losing another thread's update. If `most` is 1
                // and `now` is 2, the exchange stores 2. If another thread changed it first, the
                // exchange fails, reloads `seen` and tries again until `seen` is no longer below
                // `now`.
                while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                // Gives a second operation the chance to start, were the queue not serial.
                for (int turn = 0; turn < 100; ++turn)
                    QThread::yieldCurrentThread();
                {
                    // Were the queue not serial, two operations could append at once and damage
                    // the list, so the lock keeps even a failing run readable.
                    QMutexLocker lock(&orderLock);
                    order.append(i);
                }
                // Counted down last, so that the operation counts as running through the yields
                // and the append.
                --running;
            });
        // The operations use this round's local variables, so all of them must have finished
        // before the results are read and the variables go out of scope.
        queue->waitUntilAllOperationsAreFinished();
        // Exactly 1 also shows that the operations ran at all; with none run it would still be 0.
        EXPECT_EQ(most.load(), 1) << queue->name().toStdString();
        EXPECT_EQ(order, QList<int>({ 0, 1, 2, 3, 4, 5, 6, 7 })) << queue->name().toStdString();
    }
}
