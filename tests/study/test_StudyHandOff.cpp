// What the study workspace hands to another device and takes from one: the activity's entries for
// the active reader's notebook, the notebook pane's positions kept per notebook in the UI status
// and carried as tagged JSON, the map's zoom fitted to the receiving screen, filling on the main
// thread; and the workspace's double-click gate.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/PdfBuilder.h"
#include "support/WaitUntil.h"

#include "base/JSONExtended.h"
#include "library/CvUIBookSwitchController.h"
#include "mindmap/MindMapNotifications.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/UserActivity.h"
#include "platform/uikit/AnimationClock.h"
#include "reader/BookViewController.h"
#include "reader/PageLayout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using services::UserActivity;

// Book ids of 32 hexadecimal digits, the length of an MD5 sum in text form.
const QString kBook = QString(32, QLatin1Char('b'));
const QString kOtherBook = QString(32, QLatin1Char('c'));

// SetUp stores two notebooks that share one book and gives only T1 a note, so the tests can
// compare a notebook that has a newest note with one that has none. Positions are checked through
// the UI status kept by the model, not through the views.
class StudyHandOffTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // These settings outlive a single test; a saved status or display mode from an earlier one
        // would change what the new board shows and sends. They have to go before makeBoard().
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_boardpanelratio" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        // The clock stands still until a test moves it, which the delay of the double-click gate
        // needs.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/handoff.pdf");
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(3, 400, 600)));
        // Both book rows point to the same three-page file. The tests tell the books apart by id
        // alone, so one PDF is enough.
        insert("Book", { { "md5", kBook }, { "file", "handoff.pdf" } });
        insert("Book", { { "md5", kOtherBook }, { "file", "handoff.pdf" } });
        // T1: its main book also listed, a book the library lacks, then another one it holds.
        insert("Topic",
            { { "topicid", "T1" }, { "localbookmd5", kBook },
                { "booklist", kBook + "|" + QString(32, QLatin1Char('f')) + "|" + kOtherBook } });
        // The forum id is what makes T2 a shared notebook: it is the case that must send
        // `sharetopic`.
        insert("Topic", { { "topicid", "T2" }, { "localbookmd5", kBook }, { "forumid", "F-9" } });
        insert("BookNote",
            { { "noteid", "N1" }, { "topicid", "T1" }, { "bookmd5", kBook }, { "notetitle", "cells" },
                { "note_date", QDateTime::fromSecsSinceEpoch(1690000000, Qt::UTC) } });
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
        pane->bookSwitchController = std::make_shared<CvUIBookSwitchController>();
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // Cancelling does not stop an operation that is already running, so the wait follows it.
        // Only then may the board and the store go away.
        pane->queue_search().cancelAllOperations();
        pane->queue_search().waitUntilAllOperationsAreFinished();
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Opens kBook for the notebook, lays out its pages at once and then points the notebook pane
    // at the same notebook. There is no way back to "no book open" within a test.
    void open(const QString &topicid)
    {
        pane->goToItem(kBook, topicid, {});
        ASSERT_TRUE(pane->fBookViewController());
        pane->fBookViewController()->layout().tilePages();
        board->fSearchViewController->setCurrTopic(topicid);
    }
    QVariantMap filled()
    {
        // A new activity on each call: filling adds to what is there, so a reused one would still
        // show the keys of the case before.
        auto activity = std::make_shared<UserActivity>(QStringLiteral("Tessaly.Vellorance.NotebookView"));
        board->updateUserActivityState(*activity);
        return activity->userInfo();
    }
    // The status is a map of maps: first the kind of position, then the notebook, then the
    // position itself. A missing level gives an empty map, not a failure.
    QVariantMap stored(const QString &statusKey, const QString &topicid)
    {
        return tool()->getUiStatus().value_or(QVariantMap()).value(statusKey).toMap().value(topicid).toMap();
    }
};

} // namespace

TEST_F(StudyHandOffTest, TheEntriesDescribeTheActiveReadersNotebook)
{
    struct Case
    {
        const char *topic; // opened in the reader; null: no book open
        QStringList keys;
        QStringList booklist;
        const char *why;
    };
    // Keys expected in each case, even without an open book.
    const QStringList always { "displaymode", "narrowdisplay", "scrollpos", "booklist" };
    // The case without a book must come first, as open() is not undone. For T1 the list is the
    // main book followed by the notebook's own list: kBook, then kBook again, the unknown id
    // dropped, then kOtherBook, which makes three entries.
    const Case cases[] = {
        { nullptr, always + QStringList { "bookmd5" }, {},
            "no book: the notebook pane's book, no page, no notebook" },
        { "T1",
            always
                + QStringList { "topicid", "bookmd5", "currpage", "currpagepercent", "notedate", "notehash",
                    "noteid" },
            { kBook, kBook, kOtherBook },
            "the main book also listed is named twice; a missing book leaves no gap" },
        { "T2", always + QStringList { "topicid", "bookmd5", "currpage", "currpagepercent", "sharetopic" },
            { kBook }, "a shared notebook without notes: sharetopic, no newest note" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.topic) {
            open(QString::fromLatin1(c.topic));
        } else {
            // With no reader open, the book id has to come from the notebook pane, so a book other
            // than kBook is set there to tell the two sources apart.
            board->fSearchViewController->setCurrBook(kOtherBook);
        }
        const QVariantMap info = filled();
        QStringList keys = info.keys();
        // Both lists are sorted so that only their content is compared; a key too many fails just
        // as a missing one does.
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(info.value("booklist").toStringList(), c.booklist);
        if (!c.topic) {
            EXPECT_EQ(info.value("bookmd5"), kOtherBook);
            continue;
        }
        EXPECT_EQ(info.value("topicid").toString(), QString::fromLatin1(c.topic));
        EXPECT_EQ(info.value("bookmd5"), kBook);
        EXPECT_EQ(info.value("currpage").toInt(), 1);
        EXPECT_EQ(info.value("displaymode").toInt(), int(board->displayMode()));
        EXPECT_EQ(info.value("narrowdisplay"), false);
        // This cannot pass by being skipped: the key comparison above has already required
        // `noteid` for T1.
        if (info.contains("noteid")) {
            const auto note = tool()->getNoteFromId("N1");
            EXPECT_EQ(info.value("noteid"), "N1");
            EXPECT_EQ(info.value("notehash"), note->hashOfDataCRCNoDate());
            EXPECT_EQ(info.value("notedate").toDateTime(), note->note_date());
        }
        if (info.contains("sharetopic"))
            EXPECT_EQ(info.value("sharetopic"), true);
    }
}

TEST_F(StudyHandOffTest, PositionsTravelAsTaggedJsonAndAreStoredForTheNotebook)
{
    open("T1");
    // What the pane keeps for T1 and another notebook.
    QVariantMap status;
    // T1 has an outline and a map position. T9 is there as a control: nothing below is sent or
    // received for it.
    status.insert("DigestViewScrollPos", QVariantMap { { "T1", QVariantMap { { "noteid", "N1" } } } });
    status.insert("MindMapScrollPosEx",
        QVariantMap { { "T1", QVariantMap { { "offset", QPointF(1.5, -2) }, { "scale", 0.75f } } },
            { "T9", QVariantMap { { "offset", QPointF(3, 3) }, { "scale", 2.0f } } } });
    ASSERT_TRUE(tool()->setUiStatus(status));

    // Sent: the stored positions and the board's size, with their JSON tags.
    auto sender = std::make_shared<UserActivity>(QStringLiteral("Tessaly.Vellorance.NotebookView"));
    // Nothing fills the activity here directly. The positions can only get into the continued
    // activity if handing it over runs this handler first.
    sender->setWillSaveHandler([this](UserActivity &a) { board->updateUserActivityState(a); });
    sender->becomeCurrent();
    const QVariantMap info = UserActivity::continuation(sender)->userInfo();
    // The positions travel as one block of JSON bytes. Points and sizes become objects with a type
    // tag, because plain JSON has no such types and the receiver needs to know what to build
    // again.
    const QByteArray json = info.value("scrollpos").toByteArray();
    const QJsonObject sent = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(sent.value("size").toObject().value("_jsonvalueType").toString(), "CGSize");
    // The width given to makeBoard() in SetUp.
    EXPECT_EQ(sent.value("size").toObject().value("w").toDouble(), 1000);
    const QJsonObject map = sent.value("mindMapScrollPos").toObject();
    EXPECT_EQ(map.value("offset").toObject().value("_jsonvalueType").toString(), "CGPoint");
    EXPECT_EQ(map.value("offset").toObject().value("x").toDouble(), 1.5);
    EXPECT_EQ(sent.value("digestViewScrollPos").toObject().value("noteid").toString(), "N1");

    // Received for another notebook on a board of the same size: the same values, typed again.
    const QVariantMap received = JSONExtended::dictionaryFromJSONData(json).value_or(QVariantMap());
    // The size sent is this board's own, so the zoom factor is 1 and 0.75 arrives unchanged. T2
    // had no position before, so its entry is created here.
    board->setScrollPosOfTopic("T2", received);
    EXPECT_EQ(stored("MindMapScrollPosEx", "T2").value("offset").toPointF(), QPointF(1.5, -2));
    EXPECT_FLOAT_EQ(stored("MindMapScrollPosEx", "T2").value("scale").toFloat(), 0.75f);
    EXPECT_EQ(stored("DigestViewScrollPos", "T2").value("noteid"), "N1");
    // Writing T2 must change one notebook's entry within the map; replacing the whole map would
    // lose T9.
    EXPECT_EQ(stored("MindMapScrollPosEx", "T9").value("scale").toFloat(), 2.0f) << "other notebooks stay";
    EXPECT_EQ(
        board->scrollPosOfTopic("T2").value("digestViewScrollPos"), received.value("digestViewScrollPos"));
}

TEST_F(StudyHandOffTest, TheMapsZoomFollowsTheAreaOfTheReceivingBoard)
{
    // The receiving board has an area of 800 x 500 = 400000, against which the sizes in the cases
    // are measured.
    board->view()->setFrame(QRectF(0, 0, 800, 500));
    // Differs from what the cases send, so a value that was not replaced, or replaced by mistake,
    // can be seen.
    const QVariantMap before { { "offset", QPointF(4, 5) }, { "scale", 1.25f } };
    struct Case
    {
        QVariant size; // the sender's board; invalid: none sent
        double scale;
        float expected;
        const char *why;
    };
    // The expected zoom is the one sent times the square root of the receiving area over the
    // sending area. For 1600 x 1000 that is 400000 / 1600000 = 0.25, root 0.5, so 1.0 becomes 0.5.
    // For 400 x 250 it is 4, root 2, so 2.0 becomes 4.0. A missing or zero size must not take part
    // in the division.
    const Case cases[] = {
        { QSizeF(1600, 1000), 1.0, 0.5f, "a screen of four times the area: half the zoom" },
        { QSizeF(800, 500), 1.0, 1.0f, "the same size: unchanged" },
        { QVariant(), 1.0, 1.0f, "no size: unscaled" },
        { QSizeF(0, 0), 1.5, 1.5f, "a zero size: unscaled" },
        { QSizeF(400, 250), 2.0, 4.0f, "a quarter of the area: twice the zoom" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The stored position is written anew for each case, so no case builds on the zoom left by
        // the one before.
        QVariantMap status;
        status.insert("MindMapScrollPosEx", QVariantMap { { "T1", before } });
        ASSERT_TRUE(tool()->setUiStatus(status));
        QVariantMap sent { { "mindMapScrollPos",
            QVariantMap { { "offset", QPointF(7, 8) }, { "scale", c.scale } } } };
        // An invalid variant means that the key is left out, as if the sender had given no size at
        // all.
        if (c.size.isValid())
            sent.insert("size", c.size);
        board->setScrollPosOfTopic("T1", sent);
        EXPECT_FLOAT_EQ(stored("MindMapScrollPosEx", "T1").value("scale").toFloat(), c.expected);
        // Only the zoom is fitted to the board; the offset is stored as it was sent.
        EXPECT_EQ(stored("MindMapScrollPosEx", "T1").value("offset").toPointF(), QPointF(7, 8));
    }

    // Without a map position the stored one stays, and the outline's is taken.
    QVariantMap status;
    status.insert("MindMapScrollPosEx", QVariantMap { { "T1", before } });
    ASSERT_TRUE(tool()->setUiStatus(status));
    // A size does come along here. Without a map position to go with it, it must not rescale the
    // stored 1.25.
    board->setScrollPosOfTopic("T1",
        { { "digestViewScrollPos", QVariantMap { { "noteid", "N1" } } }, { "size", QSizeF(1600, 1000) } });
    EXPECT_EQ(stored("MindMapScrollPosEx", "T1"), before);
    EXPECT_EQ(stored("DigestViewScrollPos", "T1").value("noteid"), "N1");
}

TEST_F(StudyHandOffTest, FillingAskedFromAnotherThreadRunsLaterOnTheMainThreadAndKeepsTheShellsEntries)
{
    open("T1");
    auto activity = std::make_shared<UserActivity>(QStringLiteral("Tessaly.Vellorance.NotebookView"));
    // One key that the board writes too and one that it does not, to show which entries filling
    // replaces.
    activity->setUserInfo({ { "topicid", "from the shell" }, { "shellkey", 1 } });
    // The main thread is blocked until the worker's call returns, so a fill queued for the main
    // thread cannot have run yet when the next line looks.
    modeltest::runOnThreadBlocking([&] { board->updateUserActivityState(*activity); });
    EXPECT_EQ(activity->userInfo().value("topicid"), "from the shell") << "the worker did not wait for it";
    // `booklist` is not among the shell's entries, so its arrival marks the fill. The wait lets
    // the main thread's events run; `activity` is still held here when that happens.
    ASSERT_TRUE(vltest::waitUntil([&] { return activity->userInfo().contains("booklist"); }, 10000));
    EXPECT_EQ(activity->userInfo().value("topicid"), "T1") << "the board's key replaces the shell's";
    EXPECT_EQ(activity->userInfo().value("shellkey"), 1) << "the shell's other entries stay";
}

TEST_F(StudyHandOffTest, TheDoubleClickIsReportedOnlyWhileTheGateIsOpenAndItClosesHalfASecondLate)
{
    QList<QPointF> clicks;
    // Only posts sent by this board are heard, and each adds the position it carries.
    fnd::NotificationCenter::defaultCenter().addObserver(this, mindmap::kDoubleClickRidovezuze, board.get(),
        [&](const fnd::Notification &n) { clicks.append(n.userInfo().value("pos").toPointF()); });
    // Touch times in seconds, moved on by hand and separate from the manual clock that drives the
    // gate's delay.
    double t = 100;
    const auto doubleClick = [&](QPointF at) {
        // Two taps 0.1 s apart, each held for 0.02 s: the first pair runs from 100.1 to 100.22.
        // The extra second afterwards keeps the next pair from being joined to this one.
        for (int i = 0; i < 2; ++i) {
            t += 0.1;
            const int id = window->beginTouch(at, t);
            window->endTouch(id, at, t + 0.02);
        }
        t += 1;
    };
    const QPointF at(300, 400);

    EXPECT_FALSE(board->enableDoubleClickCheck()) << "closed at first";
    doubleClick(at);
    EXPECT_TRUE(clicks.isEmpty());

    board->setEnableDoubleClickCheck(true);
    doubleClick(at);
    ASSERT_EQ(clicks.size(), 1);
    // The touch is given in window coordinates while the post carries a point of the board's view,
    // so the expected value is converted from the window (null).
    EXPECT_EQ(clicks.first(), board->view()->convertPointFrom(at, nullptr));

    // NO, then YES within 0.5 s: it never closes.
    board->setEnableDoubleClickCheck(false);
    // 300 ms is still inside the 500 ms delay.
    fnd::Clock::advance(300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->enableDoubleClickCheck()) << "open until the delay is over";
    board->setEnableDoubleClickCheck(true);
    // Well past the time at which the first request would have closed the gate; still open means
    // that opening it again dropped that request.
    fnd::Clock::advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->enableDoubleClickCheck());

    // NO alone: closed 0.5 s later.
    board->setEnableDoubleClickCheck(false);
    // 499 ms is the last moment before the delay ends, and the 2 ms below go past it to 501.
    // Events are processed after each step so that work which has come due is carried out before
    // the check.
    fnd::Clock::advance(499);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->enableDoubleClickCheck());
    fnd::Clock::advance(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(board->enableDoubleClickCheck());
    // The click reported while the gate was open is dropped, or the last check would find it.
    clicks.clear();
    doubleClick(at);
    EXPECT_TRUE(clicks.isEmpty());
}
