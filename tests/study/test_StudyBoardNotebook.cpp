// Making a notebook current in the study workspace: the window takes the notebook's title, the
// reader pane takes the notebook's arrangement of readers, and a notebook shared with others
// lists its participants with their initials; loading the same notebook again asks nothing anew.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "library/CvUIBookShelfViewController.h"
#include "library/CvUITopicSelectController.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueText.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyNotifications.h"
#include "sync/iCloudSyncManager.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// An engine whose notebook "S" is shared with the participants given.
class SharingEngine : public iCloudSyncManager
{
public:
    // Answers before it returns, so the board's participant group can be checked right after
    // loadTopic.
    void fetchShareParticipants(
        const QString &topicid, std::function<void(const QVariantList &)> completion) override
    {
        // Counts every request, also those for notebooks that are not shared, which is how a test
        // sees whether the board asked again.
        ++asked;
        // Any notebook but "S" gets an empty list, even while participants is filled.
        completion(topicid == "S" ? participants : QVariantList());
    }
    QVariantList participants;
    int asked = 0;
};

// The email is built from the id, so an expected value can be told from the id alone.
QVariantMap person(const QString &id, const QString &name)
{
    return { { "id", id }, { "name", name }, { "email", id + "@example.org" } };
}

// Holds a board wired to the sharing engine and keeps the user info of each title notification.
class StudyBoardNotebookTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        board = std::make_shared<CvUIRidovezuzeController>();
        // Hands out the address of a fixture member, so the board must be gone before the engine
        // is; TearDown resets it while the members still exist.
        board->setCloudEngine([this] { return &engine; });
        // Keeps the user info even when it is empty, so a notebook without a title still adds an
        // entry to titles.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kUpdateTopicTitle, nullptr,
            [this](const fnd::Notification &n) { titles.append(n.userInfo()); });
    }
    void TearDown() override
    {
        // The notification centre is shared by the whole process and the observer captures this
        // fixture; left registered, it would write to titles after the fixture is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        board.reset();
        modeltest::StoreTest::TearDown();
    }

    vltest::FakeAppServices services;
    SharingEngine engine;
    std::shared_ptr<CvUIRidovezuzeController> board;
    QList<QVariantMap> titles;
};

TEST_F(StudyBoardNotebookTest, TheWindowTakesTheNotebooksTitleAndAnUntitledOneNone)
{
    insert(entity::kTopic, { { attr::kTopicid, "T1" }, { attr::kTitle, "Botany" } });
    insert(entity::kTopic, { { attr::kTopicid, "T2" } });
    board->loadTopic("T1", {});
    board->loadTopic("T2", {});
    // Two loads give two notifications: the untitled notebook is announced too, only without a
    // title.
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], QVariantMap({ { "title", "Botany" } }));
    EXPECT_TRUE(titles[1].isEmpty()) << "no user info without a title";
}

TEST_F(StudyBoardNotebookTest, ParticipantsAreListedWithTheirInitials)
{
    // The names cover the cases of the initials: a double space adds no empty initial, a second
    // "AB" becomes "AB(2)", an empty name gives "NN", and three words give three letters.
    engine.participants = { person("1", "Ann  Brown"), person("2", "Al Baker"), person("3", ""),
        person("4", "Nora Mae Lee") };
    board->loadTopic("S", {});
    const QVariantMap group = board->userGroupMap();
    ASSERT_EQ(group.size(), 4);
    EXPECT_EQ(group.value("1").toMap().value("shortName"), "AB");
    EXPECT_EQ(group.value("2").toMap().value("shortName"), "AB(2)");
    EXPECT_EQ(group.value("3").toMap().value("shortName"), "NN");
    EXPECT_EQ(group.value("4").toMap().value("shortName"), "NML");
    EXPECT_EQ(group.value("2").toMap().value("email"), "2@example.org");

    // The same notebook again: the group stays and nobody is asked.
    board->loadTopic("S", {});
    EXPECT_EQ(engine.asked, 1);
    EXPECT_EQ(board->userGroupMap().size(), 4);
    // Another notebook: a new, empty group (a share of one lists nobody).
    engine.participants = { person("1", "Ann Brown") };
    // The engine is asked a second time but answers with an empty list for T9, so an empty group
    // shows that the four people of "S" were dropped.
    board->loadTopic("T9", {});
    EXPECT_EQ(engine.asked, 2);
    EXPECT_TRUE(board->userGroupMap().isEmpty());
}

TEST_F(StudyBoardNotebookTest, AReaderPaneAtOneReaderTakesTheNotebooksArrangement)
{
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    board->setDetailController(pane);
    QVariantMap status;
    // The stored state is keyed by notebook id: three entries in booklocations ask for three
    // readers, and bookindex 1, counted from zero, makes the second one current.
    status.insert("BookViewStatus",
        QVariantMap { { "T3",
            QVariantMap { { "booklocations", QVariantList { QVariantMap(), QVariantMap(), QVariantMap() } },
                { "bookindex", 1 } } } });
    // Has to be in place before loadTopic, which reads the arrangement of T3 from it.
    CvModelTool::sharedInstance()->setUiStatus(status);
    board->loadTopic("T3", {});
    EXPECT_EQ(pane->bookViewControllerCount(), 3);
    EXPECT_EQ(pane->bookViewControllers().at(1), pane->fBookViewController());
    // T4 has no stored arrangement, and the pane keeps the three readers it has.
    board->loadTopic("T4", {});
    EXPECT_EQ(pane->bookViewControllerCount(), 3) << "several readers stay until the workspace goes home";
    // Gives each reader a book in T4, so that going home has three readers of that notebook to
    // store.
    for (const auto &reader : pane->bookViewControllers())
        reader->setCurrentBook(QString(32, QLatin1Char('a')), "T4");
    board->goRoot();
    EXPECT_EQ(pane->bookViewControllerCount(), 1);
    // Going home stored the three readers first: the notebook opens with them again.
    const QVariantMap saved = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
    // Three stored locations beside one remaining reader prove the order inside goRoot: storing
    // after the pane was cut down would have kept only one.
    EXPECT_EQ(
        saved.value("BookViewStatus").toMap().value("T4").toMap().value("booklocations").toList().size(), 3)
        << fnd::ValueText::text(saved).toStdString();
}

TEST_F(StudyBoardNotebookTest, OpeningANotebookTakesTheLibrarysNotebookChooserAway)
{
    insert(entity::kTopic, { { attr::kTopicid, "T1" }, { attr::kTitle, "Botany" } });
    auto shelf = std::make_shared<CvUIBookShelfViewController>();
    shelf->fTopicsController = std::make_shared<CvUITopicSelectController>();
    board->setBookShelf(shelf);
    const auto library = std::make_shared<ui::View>();
    // The same id twice: the second pass is a reload, which must clear the shelf although the
    // notebook does not change.
    for (const char *id : { "T1", "T1" }) {
        // Put back on each pass, because the load before took the chooser's view out of the
        // library.
        library->addSubview(shelf->fTopicsController->sharedView());
        ASSERT_EQ(shelf->fTopicsController->view()->superview(), library.get());
        board->loadTopic(id, {});
        EXPECT_EQ(shelf->fTopicsController->view()->superview(), nullptr)
            << "every load empties the shelf, the same notebook again too";
    }
    // A shelf that went leaves nothing to empty.
    shelf.reset();
    // No expectation follows; the load only has to get through after the test let go of its shelf.
    board->loadTopic("T1", {});
}

} // namespace
