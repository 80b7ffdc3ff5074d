// The workspace's speech bar and the notebook pane's speech action over the shared speech
// manager, which speaks on the fake engine.
#include "model/ModelTestSupport.h"

#include "base/views/UIButtonUIEx.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookSpeech.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Puts a fake engine into the shared speech manager and builds a fresh workspace for each test, so
// the bar and the speech commands run without sound or real time. The manager outlives the tests,
// so its reading and its engine must be cleared after each one. Tests store notes first, attach a
// reader pane where the note line supplies the cards, then drive the manager directly or through
// the workspace.
class StudySpeechTest : public modeltest::StoreTest
{
protected:
    static inline const QString kBook = QString(32, QLatin1Char('a'));

    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        auto fake = std::make_unique<media::FakeSpeechEngine>();
        // The plain pointer is taken before ownership moves to the player. It stays usable only
        // until TearDown replaces the engine.
        engine = fake.get();
        SpeechManager::sharedInstance().player().setEngine(std::move(fake));
        workspace = std::make_shared<CvUIRidovezuzeController>();
    }
    void TearDown() override
    {
        // Reading stops while the fake engine is still in place; only then is the engine taken
        // away and the workspace released.
        SpeechManager::sharedInstance().stopSpeech();
        SpeechManager::sharedInstance().player().setEngine(nullptr);
        workspace.reset();
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }
    // Moves in steps of one millisecond, so advance(200) is 200 small moves and code driven by the
    // clock sees each of them instead of one jump.
    static void advance(int ms)
    {
        for (int i = 0; i < ms; ++i)
            fnd::Clock::advance(1);
    }

    void storeNotes(int count)
    {
        insert(
            QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
        // Notes are numbered from 1 and share page, position and z-index. They differ in id, title
        // and highlight date, which rises by one second per note: n1 gets 1700000001 and n3 gets
        // 1700000003.
        for (int i = 1; i <= count; ++i)
            insert(QStringLiteral("BookNote"),
                { { "noteid", QStringLiteral("n%1").arg(i) }, { "topicid", "T1" }, { "bookmd5", kBook },
                    { "zindex", 0 }, { "notetitle", QStringLiteral("Note %1").arg(i) }, { "startpage", 1 },
                    { "startpos", "10,10" },
                    { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000 + i) } });
    }
    // A reader pane whose note line lists notebook T1.
    std::shared_ptr<CvUIDetailViewController> paneOnT1()
    {
        auto pane = std::make_shared<CvUIDetailViewController>();
        workspace->setDetailController(pane);
        // The note line asks this callback which notebook to list. The answer is fixed to T1, the
        // topic the tests insert, so no notebook has to be opened by hand.
        pane->fNoteLineController->setNotebookPane([] {
            return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
        });
        // A width of 1000 is above the 640 points under which speech leaves the display mode
        // alone; a test that needs a narrow workspace sets the frame again afterwards.
        workspace->view()->setFrame(QRectF(0, 0, 1000, 800));
        return pane;
    }
    // Whether a label showing `text` is on screen in the window.
    bool shownLabel(const QString &text) const
    {
        // A named std::function captured by reference lets the lambda call itself on the subviews.
        // The search goes depth first and ends at the first label whose text matches exactly.
        std::function<bool(const ui::View &)> find = [&](const ui::View &view) {
            if (const auto *label = dynamic_cast<const ui::Label *>(&view);
                label && !label->isHidden() && label->text() == text)
                return true;
            for (const auto &child : view.subviews())
                if (find(*child))
                    return true;
            return false;
        };
        return find(*window);
    }

    // Label searches start here, so a test has to add the workspace's view to this window before
    // it can find anything shown there.
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    // Not owned: the player holds the engine, and this pointer only lets a test read what was
    // said.
    media::FakeSpeechEngine *engine = nullptr;
};

} // namespace

TEST_F(StudySpeechTest, TheSpeechBarShowsFromSpeechStartedToSpeechStoppedOfTheSharedManager)
{
    // Posted with no sender, unlike a start that comes from the manager, so a bar that listened to
    // the name alone would wrongly appear.
    fnd::NotificationCenter::defaultCenter().post(notif::kSpeechStarted, nullptr);
    EXPECT_FALSE(workspace->speechBar().isVisible()) << "only the speech manager starts the bar";

    storeNotes(1);
    const auto note = tool()->getNoteFromId(QStringLiteral("n1"));
    ASSERT_TRUE(note);
    SpeechManager &manager = SpeechManager::sharedInstance();
    manager.startSpeechNotes({ note });
    ASSERT_TRUE(manager.speaking());
    EXPECT_TRUE(workspace->speechBar().isVisible()) << "shown while the manager reads";
    manager.stopSpeech();
    EXPECT_FALSE(workspace->speechBar().isVisible()) << "gone when it stops";

    // An empty list must not leave the bar behind, which would happen if the start were announced
    // without a matching stop.
    manager.startSpeechNotes({});
    EXPECT_FALSE(manager.speaking());
    EXPECT_FALSE(workspace->speechBar().isVisible()) << "nothing to read: started and stopped at once";
}

TEST_F(StudySpeechTest, TheSpeechBarsButtonsPauseStepAndStopTheReadingWithThePlayOrPausePicture)
{
    storeNotes(3);
    // The toolbar's place depends on the size of the view, so the frame is set before the position
    // is checked.
    workspace->view()->setFrame(QRectF(0, 0, 1000, 800));
    const StudySpeechBar &bar = workspace->speechBar();
    ui::View *toolbar = bar.speechToolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->isHidden()) << "hidden until speech starts";
    // Worked out from the 1000 by 800 view: (1000 - 250) / 2 = 375 from the left and 800 - 120 =
    // 680 from the top. The 120 points are measured to the bar's upper edge; its lower edge is at
    // 730.
    EXPECT_EQ(toolbar->frame(), QRectF(375, 680, 250, 50)) << "centred, 120 points above the foot";
    // The picture a button shows for an image name, as the theme tints it.
    const auto picture = [](const char *name) {
        // A throwaway button is given the image by the same helper, so the comparison is between
        // finished pictures and holds whatever tint is applied.
        auto probe = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        setSimpleImage(*probe, QString::fromLatin1(name));
        return probe->imageForState(ui::ControlStateNormal);
    };
    SpeechManager &manager = SpeechManager::sharedInstance();
    QList<std::shared_ptr<CvBookNote>> notes;
    // The order of this list is the reading order, so n1 has index 0 and the previous button
    // starts out disabled.
    for (const char *id : { "n1", "n2", "n3" })
        notes << tool()->getNoteFromId(QString::fromLatin1(id));
    manager.startSpeechNotes(notes);
    ASSERT_TRUE(manager.speaking());
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_TRUE(bar.playBtn()->imageForState(ui::ControlStateNormal) == picture("pause50")) << "reading";
    EXPECT_FALSE(bar.prevBtn()->isEnabled()) << "at the first note";
    EXPECT_TRUE(bar.nextBtn()->isEnabled());

    // One button does both jobs: the first tap pauses and the second resumes, and its picture
    // shows what the next tap will do.
    bar.playBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(manager.paused());
    EXPECT_TRUE(bar.playBtn()->imageForState(ui::ControlStateNormal) == picture("play50")) << "paused";
    bar.playBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(manager.paused());
    EXPECT_TRUE(bar.playBtn()->imageForState(ui::ControlStateNormal) == picture("pause50"));

    // Stepping moves the index from 0 to 1, which enables the previous button; that button then
    // brings it back to 0.
    bar.nextBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(manager.speechIndex(), 1);
    EXPECT_TRUE(bar.prevBtn()->isEnabled());
    bar.prevBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(manager.speechIndex(), 0);

    bar.stopBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(manager.speaking());
    EXPECT_TRUE(toolbar->isHidden());
}

TEST_F(StudySpeechTest, TheNotebookSpeechActionReadsTheNoteLineListAndAgainStopsReading)
{
    storeNotes(2);
    auto pane = paneOnT1();

    NotebookSpeech::speech(*workspace);
    SpeechManager &manager = SpeechManager::sharedInstance();
    ASSERT_TRUE(manager.speaking());
    ASSERT_EQ(manager.speechNotes().size(), 2);
    EXPECT_TRUE(workspace->speechBar().isVisible());
    EXPECT_EQ(workspace->displayMode(), StudyDisplayMode::SideBySide)
        << "a wide workspace shows the document beside the notebook";
    // The title is taken from the manager's own list, so the test does not depend on how the note
    // line orders the two cards.
    const QString first = manager.speechNotes().first()->notetitle();
    // Speech follows the manual clock, so nothing is said until time moves. These 200 milliseconds
    // are enough for the first card, and the exact match below also shows the second has not
    // begun.
    advance(200);
    EXPECT_EQ(engine->saidTexts(), QStringList { first }) << "no card editor: from the first card";

    NotebookSpeech::speech(*workspace);
    EXPECT_FALSE(manager.speaking()) << "the same action stops reading";
    EXPECT_FALSE(workspace->speechBar().isVisible());
    pane.reset();
}

TEST_F(StudySpeechTest, WithNothingListedTheSpeechActionTellsHowANoteBecomesACard)
{
    // The topic exists but has no notes, so the note line has a valid notebook and still lists
    // nothing.
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    auto pane = paneOnT1();
    // The alert is looked for from the window down, so the workspace has to be part of that tree
    // before the action runs.
    window->addSubview(workspace->sharedView());

    NotebookSpeech::speech(*workspace);
    EXPECT_FALSE(SpeechManager::sharedInstance().speaking());
    EXPECT_TRUE(shownLabel(QStringLiteral("AddTitleCardFirst"))) << "the alert is on screen";
    workspace->view()->removeFromSuperview();
    pane.reset();
}

TEST_F(StudySpeechTest, ThePaneSpeechCommandReadsTheCardsOfItsFilterAndKeepsANarrowWorkspace)
{
    struct Case
    {
        const char *why;
        qreal width;
        QString filter;
        QStringList read;
        // The mode expected after reading starts; it must be the same after reading stops.
        StudyDisplayMode mode;
    };
    const Case cases[] = {
        { "the pane's filter picks the cards", 1000, "Note 2", { "Note 2" }, StudyDisplayMode::SideBySide },
        { "under 640 points the display mode stays", 600, "", { "Note 1", "Note 2" },
            StudyDisplayMode::NotebookOnly },
    };
    storeNotes(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto pane = paneOnT1();
        // Every round begins with the notebook alone. At width 1000 the change to side by side
        // must therefore come from the speech command, and at 600 the mode must be left as set
        // here.
        workspace->setDisplayMode(StudyDisplayMode::NotebookOnly);
        workspace->view()->setFrame(QRectF(0, 0, c.width, 800));
        NoteSearchViewController &notebook = *workspace->fSearchViewController;
        // The workspace is kept between rounds, so the filter is set each time and the previous
        // round's text cannot narrow this one's cards.
        notebook.setSearchText(c.filter);
        notebook.speech(nullptr);
        SpeechManager &manager = SpeechManager::sharedInstance();
        ASSERT_TRUE(manager.speaking());
        QStringList read;
        for (const auto &note : manager.speechNotes())
            read << note->notetitle();
        // Sorted because this test is about which cards are read, not their order.
        read.sort();
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(workspace->displayMode(), c.mode);
        // The same command stops reading, and does nothing else.
        notebook.speech(nullptr);
        // Each round has to end silent: speech is a toggle on a shared manager, so a reading left
        // running would make the next round's first call stop it instead of starting one.
        EXPECT_FALSE(manager.speaking());
        EXPECT_EQ(workspace->displayMode(), c.mode);
        pane.reset();
    }
}
