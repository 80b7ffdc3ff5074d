// The workspace's speech bar and the notebook pane's speech action over the shared speech
// manager, which speaks on the fake engine.
#include "model/ModelTestSupport.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/uikit/View.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookSpeech.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace {

class StudySpeechTest : public modeltest::StoreTest
{
protected:
    static inline const QString kBook = QString(32, QLatin1Char('a'));

    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        auto fake = std::make_unique<media::FakeSpeechEngine>();
        engine = fake.get();
        SpeechManager::sharedInstance().player().setEngine(std::move(fake));
        CallTrace::setSink([this](const QString &name, const QVariantMap &) {
            QMutexLocker lock(&m_mutex);
            if (name.contains(QLatin1String("speech"), Qt::CaseInsensitive))
                calls << name;
        });
        workspace = std::make_shared<CvUIRidovezuzeController>();
    }
    void TearDown() override
    {
        SpeechManager::sharedInstance().stopSpeech();
        SpeechManager::sharedInstance().player().setEngine(nullptr);
        workspace.reset();
        CallTrace::setSink({});
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }
    static void advance(int ms)
    {
        for (int i = 0; i < ms; ++i)
            fnd::Clock::advance(1);
    }

    std::shared_ptr<CvUIRidovezuzeController> workspace;
    media::FakeSpeechEngine *engine = nullptr;
    QStringList calls;

private:
    QMutex m_mutex;
};

} // namespace

TEST_F(StudySpeechTest, TheSpeechBarShowsFromSpeechStartedToSpeechStoppedOfTheSharedManager)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kSpeechStarted, nullptr);
    EXPECT_TRUE(calls.isEmpty()) << "only the speech manager starts the bar";

    SpeechManager::sharedInstance().startSpeechNotes({});
    EXPECT_EQ(calls,
        (QStringList {
            "CvUIRidovezuzeController::speechStarted:", "CvUIRidovezuzeController::speechStopped:" }));
    EXPECT_FALSE(workspace->speechBar().isVisible());
}

TEST_F(StudySpeechTest, TheNotebookSpeechActionReadsTheNoteLineListAndAgainStopsReading)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    for (int i = 1; i <= 2; ++i)
        insert(QStringLiteral("BookNote"),
            { { "noteid", QStringLiteral("n%1").arg(i) }, { "topicid", "T1" }, { "bookmd5", kBook },
                { "zindex", 0 }, { "notetitle", QStringLiteral("Note %1").arg(i) }, { "startpage", 1 },
                { "startpos", "10,10" },
                { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000 + i) } });
    auto pane = std::make_shared<CvUIDetailViewController>();
    workspace->detailController = pane;
    pane->fNoteLineController->setNotebookPane([] {
        return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
    });
    workspace->view()->setFrame(QRectF(0, 0, 1000, 800));

    NotebookSpeech::speech(*workspace);
    SpeechManager &manager = SpeechManager::sharedInstance();
    ASSERT_TRUE(manager.speaking());
    ASSERT_EQ(manager.speechNotes().size(), 2);
    EXPECT_EQ(workspace->displayMode(), 1) << "a wide workspace shows the document beside the notebook";
    const QString first = manager.speechNotes().first()->notetitle();
    advance(200);
    EXPECT_EQ(engine->saidTexts(), QStringList { first }) << "no card editor: from the first card";

    NotebookSpeech::speech(*workspace);
    EXPECT_FALSE(manager.speaking()) << "the same action stops reading";
    EXPECT_EQ(calls.filter("CvUIRidovezuzeController::speech").size(), 2);
    pane.reset();
}
