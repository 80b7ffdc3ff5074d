// The hand-off of the open notebook in-process, through the activity stand-in's test entry
// (services::UserActivity::continuation with in-memory streams): what the sender advertises and
// writes, and what the receiver does with an activity: display mode, reading position, the
// notebook opened, the download decision and the sender's address.
#include "LaunchedApp.h"
#include "app/AppHandOff.h"
#include "app/CvUIRootViewController.h"
#include "app/CvUIWebView.h"
#include "app/CvWindow.h"
#include "app/RootLibraryPage.h"
#include "app/RootSharing.h"
#include "base/views/GetLocalIPAddress.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ContinuationStream.h"
#include "platform/services/UserActivity.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookScrollView.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/CallRecorder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using launchedapp::Bus;
using launchedapp::kWaitMs;
using services::ContinuationStream;
using services::UserActivity;

// The fixture stores a record for this book only. `kOtherBook` never gets one, so it serves as the
// book the receiver is missing.
const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherBook = QStringLiteral("fedcba9876543210fedcba9876543210");

// The other device: an activity of our type whose stream end writes `address` (nothing when
// null) and closes unless told not to.
struct Sender
{
    std::shared_ptr<UserActivity> activity;
    std::shared_ptr<ContinuationStream> input; // what the receiver sends back (it closes it)

    // A null `address` and an empty one differ: null skips the write, while empty bytes are still
    // passed to it. With `closes` false the stream stays open, so the receiver has to find the end
    // of the address in another way.
    Sender(const QVariantMap &userInfo, const QByteArray &address, bool closes = true)
        : activity(std::make_shared<UserActivity>(AppHandOff::kActivityType))
    {
        activity->setTitle("Biology");
        activity->setUserInfo(userInfo);
        activity->setSupportsContinuationStreams(true);
        // The handler captures `this`, so a `Sender` must stay where it was built, neither copied
        // nor moved, while its activity can still open streams.
        activity->setStreamsReceivedHandler(
            [this, address, closes](UserActivity &, std::shared_ptr<ContinuationStream> in,
                std::shared_ptr<ContinuationStream> out) {
                input = in;
                if (!address.isNull())
                    out->write(address);
                if (closes)
                    out->close();
            });
        activity->becomeCurrent();
    }
    // The receiver read the address and let go of the streams.
    bool finished() const { return input && input->isClosed(); }
};

class HandOffFixture : public launchedapp::Fixture
{
protected:
    void SetUp() override
    {
        // The transfer site of this instance on a loopback port of its own.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is closed again before the
        // application starts, so that the transfer site can bind the same number.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        qputenv("VL_SHARE_ADDRESS", "127.0.0.1");
        qputenv("VL_SHARE_PORT", QByteArray::number(probe.serverPort()));
        probe.close();
        // Runs after the environment is set, because the application started here has to find the
        // address and port already in place.
        launchedapp::Fixture::SetUp();
        insert("Topic", { { "topicid", "T1" }, { "title", "Biology" }, { "localbookmd5", kBook } });
        insert("Topic", { { "topicid", "T2" }, { "title", "Chemistry" } });
        insert("Book", { { "md5", kBook }, { "file", "bio.pdf" } });
        // The only note of T1, and so its newest one: the download decision compares this note's
        // id and hash with what the sender names.
        note = store::recordCast<CvBookNote>(insert("BookNote",
            { { "noteid", "N1" }, { "topicid", "T1" }, { "bookmd5", kBook }, { "notetitle", "cells" },
                { "note_date", QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC) } }));
        ASSERT_TRUE(note);
        context().save();
        waitForTouchLaunch();
        // These are borrowed pointers into objects the delegate keeps, fetched only once the
        // launch is over. They must not be deleted or used after the delegate is gone.
        study = delegate->rovudozevApp()->ridovezuzeController();
        pane = delegate->rovudozevApp()->readerController();
        root = delegate->rovudozevApp()->rootController();
        handOff = &delegate->handOff();
        // Keeps the one row short whose sender neither closes its stream nor writes a zero byte,
        // since only this timeout ends that read.
        handOff->setReadTimeoutMs(200);
    }
    // Opens a reader on `bookmd5` in notebook `topicid`.
    std::shared_ptr<BookViewController> openReader(const QString &bookmd5, const QString &topicid)
    {
        auto reader = std::make_shared<BookViewController>();
        // The book and notebook are set before the pane gets the reader, so the pane never holds
        // one without a book.
        reader->setCurrentBook(bookmd5, topicid);
        pane->setBookViewController(reader);
        return reader;
    }
    // Continues `sender`'s activity here and waits until its stream exchange is over.
    bool continueFrom(Sender &sender)
    {
        const bool accepted = handOff->continueUserActivity(UserActivity::continuation(sender.activity));
        // A refused activity opens no streams, so waiting for them would only run into the time
        // limit.
        if (accepted) {
            // The closed stream ends only the reading. What follows from the address is handed to
            // the main thread, so the events still have to be processed before a caller may look
            // at the result.
            EXPECT_TRUE(vltest::waitUntil([&sender] { return sender.finished(); }, kWaitMs));
            QCoreApplication::processEvents(); // the decision, sent back to the main thread
        }
        return accepted;
    }
    // Only the width matters to the narrow and wide rule; the tests use 600 for narrow and 1000
    // for wide.
    void setStudyWidth(double width) { study->view()->setFrame(QRectF(0, 0, width, 700)); }

    std::shared_ptr<CvBookNote> note;
    CvUIRidovezuzeController *study = nullptr;
    CvUIDetailViewController *pane = nullptr;
    CvUIRootViewController *root = nullptr;
    AppHandOff *handOff = nullptr;
};

// Text that is not valid JSON gives an empty object, so a bad message fails the caller's
// comparison.
QJsonObject parse(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

TEST_F(HandOffFixture, OnlyOurActivityTypeIsContinued)
{
    // Written out and not taken from `kActivityType`, so that a changed constant fails here: the
    // other device sends this exact text. The second name shares the prefix, which shows that the
    // whole type is compared.
    EXPECT_TRUE(handOff->willContinueUserActivityWithType("Tessaly.Vellorance.NotebookView"));
    EXPECT_FALSE(handOff->willContinueUserActivityWithType("Tessaly.Vellorance.Other"));
    EXPECT_FALSE(handOff->willContinueUserActivityWithType(""));
}

TEST_F(HandOffFixture, DisplayModeFollowsTheNarrowAndWideRule)
{
    struct Case
    {
        double receiverWidth;
        int receiverMode;
        bool senderNarrow;
        int senderMode;
        int expected;
        const char *why;
    };
    // The modes are 0 for the notebook only, 1 for both and 2 for the document only. When both
    // sides are narrow or both are wide, the sender's mode is taken. A narrow receiver cannot take
    // over "both" from a wide sender, so 1 becomes 2. A wide receiver already showing both stays
    // at 1, so a narrow sender's 2 changes nothing there, but the same receiver at mode 0 goes to
    // 2.
    const Case cases[] = {
        { 600, 1, false, 1, 2, "narrow receiver, wide sender showing both: document only" },
        { 600, 1, false, 2, 2, "narrow receiver, wide sender with the document only" },
        { 600, 2, false, 0, 0, "narrow receiver, wide sender with the notebook only" },
        { 600, 1, true, 0, 0, "both narrow: the sender's mode" },
        { 600, 0, true, 2, 2, "both narrow: the sender's mode (2)" },
        { 1000, 1, true, 2, 1, "wide receiver showing both keeps them for a narrow sender" },
        { 1000, 0, true, 2, 2, "wide receiver on one side takes the narrow sender's mode" },
        { 1000, 2, false, 1, 1, "both wide: the sender's mode" },
        { 1000, 1, false, 0, 0, "both wide: the sender's mode (0)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // All rows share one study controller, so width and mode are set afresh each time;
        // otherwise the mode taken over in the row before would be the starting point.
        setStudyWidth(c.receiverWidth);
        study->setDisplayMode(StudyDisplayMode(c.receiverMode));
        // `sharetopic` rules out a download request, so the activity can be accepted without an
        // address and only the display mode is at stake.
        Sender sender({ { "topicid", "T1" }, { "narrowdisplay", c.senderNarrow },
                          { "displaymode", c.senderMode }, { "sharetopic", true } },
            {});
        ASSERT_TRUE(continueFrom(sender));
        EXPECT_EQ(int(study->displayMode()), c.expected);
    }
}

TEST_F(HandOffFixture, TheOpenNotebookAndBookMoveToThePageOtherwiseTheNotebookOpens)
{
    struct Case
    {
        QString readerBook;
        QString readerTopic;
        bool epub;
        QString sentBook;
        bool movesReader; // the open reader turns to the sent page
        bool changesTopic;
        const char *why;
        // Defaults to false and is given only in the row where the position is used up at once.
        bool positionUsed = false; // the notebook opened at once and took the sent position
    };
    const Case cases[] = {
        { kBook, "T1", false, kBook, true, false,
            "same notebook and PDF: page index currpage - 1, no notebook change" },
        { kBook, "T1", true, kBook, true, false, "same notebook and EPUB: page and percent" },
        { kBook, "T2", false, kBook, true, true,
            "another notebook open: the notebook opens in the reader at the sent page", true },
        { kOtherBook, "T1", false, kBook, false, true,
            "another book of the notebook: the notebook opens on the book" },
        { "", "", false, kBook, false, true, "no reader: the notebook opens" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Positions kept by the row before would otherwise be read as this row's, and its reader
        // would still count as open.
        pane->handoffBookLocationMap().clear();
        pane->setBookViewController(nullptr);
        std::shared_ptr<BookViewController> reader;
        const auto pages = std::make_shared<CvUIBookScrollView>(QRectF(0, 0, 400, 600));
        // Ten view widths of content, so that the page with index 6 has room to be scrolled to.
        pages->setContentSize({ 4000, 600 });
        if (!c.readerBook.isEmpty()) {
            reader = openReader(c.readerBook, c.readerTopic);
            reader->setEpub(c.epub);
            reader->setPagingScrollView(pages);
        }
        // Created after the reader was opened, so that it records only what the hand-off itself
        // posts.
        Bus bus({ "ChangeCurrentTopic" });
        Sender sender({ { "topicid", "T1" }, { "bookmd5", c.sentBook }, { "currpage", 7 },
                          { "currpagepercent", 0.25 }, { "sharetopic", true } },
            {});
        ASSERT_TRUE(continueFrom(sender));
        // A position that was already used is gone from the map, and looking it up gives an empty
        // location that reads as page 0 and 0 percent. Otherwise the sent page 7 and 0.25 stay
        // here until the book opens.
        const BookLocation kept = pane->handoffBookLocationMap().value(c.sentBook);
        EXPECT_EQ(kept.currpage.toInt(), c.positionUsed ? 0 : 7) << "the position waits for the book to open";
        EXPECT_EQ(kept.currpagepercent.toDouble(), c.positionUsed ? 0 : 0.25);
        if (reader && !c.epub) {
            // `currpage` counts from 1 and the layout from 0, so the sent page 7 is the frame with
            // index 6. A reader that must not move stays at offset (0, 0).
            EXPECT_EQ(pages->contentOffset(),
                c.movesReader ? reader->layout().frameForPageAtIndex(6).topLeft() : QPointF())
                << "the reader shows page 7";
        } else if (reader) {
            // An EPUB is checked by its page number and percent, not by a scroll offset, so here
            // the page is 7 itself and not an index.
            EXPECT_EQ(reader->currPage(), c.movesReader ? 7 : 0);
            EXPECT_EQ(reader->currPagePercent(), c.movesReader ? 0.25 : 0);
        }
        if (c.changesTopic) {
            ASSERT_EQ(bus.names(), QStringList { "ChangeCurrentTopic" });
            // The whole map is compared: the notification has to name the sent book along with the
            // notebook, even when the open reader shows a different book.
            EXPECT_EQ(bus.posted.front().info, (QVariantMap { { "topicid", "T1" }, { "bookmd5", kBook } }));
        } else {
            EXPECT_TRUE(bus.names().isEmpty());
        }
    }
}

TEST_F(HandOffFixture, DownloadDecisionAndTheRequestText)
{
    // Taken from the stored note, so a sender that advertises this value has the same content,
    // while "other" stands for a note that was changed there.
    const QString hash = note->hashOfDataCRCNoDate();
    ASSERT_FALSE(hash.isEmpty());
    struct Case
    {
        QVariantMap info;
        bool request;
        bool booksOnly;
        const char *why;
    };
    const QVariantMap base { { "topicid", "T1" }, { "noteid", "N1" }, { "notehash", hash },
        { "booklist", QStringList { kBook } } };
    // Inserting an existing key replaces its value, so a row names only what differs from the
    // up-to-date state in `base`.
    auto with = [&base](const QVariantMap &more) {
        QVariantMap m = base;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // The note is weighed before the books. If its hash differs or its id is unknown, the whole
    // notebook is requested, even when a book is missing too. Books alone are requested only when
    // the note matches: `base` with `kOtherBook` added to the list gives a request with
    // `booksonly`. A shared notebook makes no request although its hash differs.
    const Case cases[] = {
        { base, false, false, "notebook and books up to date: no request" },
        { with({ { "booklist", QStringList { kBook, kOtherBook } } }), true, true,
            "a missing book: books only" },
        { with({ { "notehash", "other" } }), true, false, "a differing note: the whole notebook" },
        { with({ { "notehash", "other" }, { "booklist", QStringList { kOtherBook } } }), true, false,
            "a differing note and a missing book: the whole notebook" },
        { with({ { "noteid", "N-unknown" } }), true, false,
            "the newest note is not here: the whole notebook" },
        { with({ { "notehash", "other" }, { "sharetopic", true } }), false, false,
            "a shared notebook: never" },
        { QVariantMap { { "topicid", "T1" } }, false, false, "no note on either side, no books: nothing" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::CallRecorder calls;
        // The length is given because the array would otherwise end before the zero byte: eight
        // characters of address and the terminator make 9.
        Sender sender(c.info, QByteArray("10.0.0.2\0", 9));
        ASSERT_TRUE(continueFrom(sender));
        const auto shares = calls.named("CvUIRootViewController::processShareNotebook:");
        // Has to be an ASSERT, since the first recorded call is read below and there is none when
        // the count is wrong.
        ASSERT_EQ(shares.size(), c.request ? 1 : 0);
        if (!c.request)
            continue;
        const QJsonObject message = parse(shares.first().value("messageBody").toString());
        QJsonObject expected { { "notebooks", QJsonArray { "T1" } }, { "sharename", "Biology" },
            { "message", "handoff_notebooks" } };
        if (c.booksOnly)
            expected.insert("booksonly", true);
        // Comparing the whole object also catches a key too many, such as `booksonly` in a request
        // for the whole notebook.
        EXPECT_EQ(message, expected) << "exactly the message's keys";
    }
}

TEST_F(HandOffFixture, TheSendersAddressIsUsedOnlyAsAnIpLiteral)
{
    struct Case
    {
        QByteArray bytes;
        bool closes;
        QString used; // the address the download goes to; empty: no request
        const char *why;
    };
    const Case cases[] = {
        { QByteArray("10.0.0.2\0", 9), true, "10.0.0.2", "an IPv4 address ending in a zero byte" },
        { QByteArray("10.0.0.2\0junk", 13), true, "10.0.0.2", "the text ends at the first zero byte" },
        { QByteArray("192.168.1.7"), true, "192.168.1.7", "no zero byte: the end of the stream ends it" },
        { QByteArray("10.0.0.3\0", 9), false, "10.0.0.3",
            "a sender that never closes: the zero byte ends it" },
        { QByteArray("10.0.0.4"), false, "10.0.0.4", "nor a zero byte: the read gives up after its timeout" },
        { QByteArray("evil/x\0", 7), true, "", "a path is no address" },
        { QByteArray("example.org\0", 12), true, "", "a host name is no address" },
        { QByteArray("10.0.0.2:8080/x\0", 16), true, "", "nor an address with more" },
        { QByteArray("http://10.0.0.2/\0", 17), true, "", "nor a URL" },
        { QByteArray(""), true, "", "an empty stream" },
        { QByteArray(), true, "", "a stream with nothing written" },
        { QByteArray(600, '1'), true, "", "only 512 bytes are read" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::CallRecorder calls;
        // The differing hash makes a download due in every row, so whether one is requested
        // depends on the address alone.
        Sender sender(
            { { "topicid", "T1" }, { "noteid", "N1" }, { "notehash", "other" } }, c.bytes, c.closes);
        // The activity is accepted even when its address turns out to be unusable: the answer is
        // given without waiting for the stream, and only the download is dropped.
        ASSERT_TRUE(continueFrom(sender));
        const auto shares = calls.named("CvUIRootViewController::processShareNotebook:");
        EXPECT_EQ(shares.size(), c.used.isEmpty() ? 0 : 1);
        // The address is compared only if the library page has a web view; without one, the row
        // checks just the number of requests.
        if (!c.used.isEmpty() && root->libraryPage().webView()) {
            EXPECT_EQ(root->libraryPage().webView()->friendsIP(), c.used);
        }
    }
}

TEST_F(HandOffFixture, AnActivityWithoutNotebookIsRefusedAndAFailureIsShownForTwoSeconds)
{
    Bus bus({ "ChangeCurrentTopic", "ShowHUD" });
    // Book and page are there but no `topicid`, and without a notebook to open the activity cannot
    // be continued.
    Sender sender({ { "bookmd5", kBook }, { "currpage", 3 } }, QByteArray("10.0.0.2\0", 9));
    EXPECT_FALSE(handOff->continueUserActivity(UserActivity::continuation(sender.activity)));
    // Also makes sure that the same recorder is still empty when the failure below is posted, so
    // its exact list can be checked.
    EXPECT_TRUE(bus.names().isEmpty());
    EXPECT_FALSE(sender.input) << "a refused activity asks for no streams";

    handOff->didFailToContinueUserActivityWithType(AppHandOff::kActivityType, "timed out");
    ASSERT_EQ(bus.names(), QStringList { "ShowHUD" });
    const QVariantMap hud = bus.posted.front().info;
    EXPECT_EQ(
        hud.value("message").toString(), "The work from your other device could not be continued here.");
    EXPECT_EQ(hud.value("duration").toDouble(), 2.0);
    EXPECT_EQ(hud.value("frame").toRectF(), delegate->window()->bounds());
}

TEST_F(HandOffFixture, TheLoadedNotebookIsAdvertisedWithItsStateAndTheSenderWritesItsAddress)
{
    auto reader = openReader(kBook, "T1");
    // Page 12 is advertised below as 12, counted from 1 as the receiver expects it.
    reader->position().setReadingPosition(12, 0);
    // The card editor shows N1, listed in the notebook the notebook pane shows.
    note->setValue("zindex", 0);
    study->fSearchViewController->setCurrTopic("T1");
    fnd::NotificationCenter::defaultCenter().post(
        notif::kPopupEditNote, nullptr, { { "note", QVariant::fromValue(note) } });
    // The editor has to be open already, because `editingnoteid` is checked against the note it
    // shows.
    ASSERT_TRUE(pane->fNoteLineController->noteEditView());
    // Scroll position, width and display mode are all set before `loadTopic`, which brings the
    // activity into being, so that they are part of the state it advertises.
    study->setScrollPosOfTopic("T1", { { "digestViewScrollPos", QVariantMap { { "noteid", "N1" } } } });
    setStudyWidth(600);
    study->setDisplayMode(StudyDisplayMode::DocumentOnly);
    vltest::CallRecorder calls;
    study->loadTopic("T1", kBook);
    const auto activity = handOff->userActivity();
    ASSERT_TRUE(activity);
    EXPECT_TRUE(activity->isCurrent());
    EXPECT_EQ(activity->activityType(), "Tessaly.Vellorance.NotebookView");
    EXPECT_EQ(activity->title(), "Biology");
    EXPECT_TRUE(activity->supportsContinuationStreams());

    const auto continued = UserActivity::continuation(activity);
    const QVariantMap info = continued->userInfo();
    QStringList keys = info.keys();
    keys.sort();
    // The exact set of keys is what the two devices agree on, so a key added or dropped by the
    // sender has to be changed here as well.
    EXPECT_EQ(keys,
        (QStringList { "booklist", "bookmd5", "currpage", "currpagepercent", "displaymode", "editingnoteid",
            "narrowdisplay", "notedate", "notehash", "noteid", "scrollpos", "topicid" }));
    EXPECT_EQ(info.value("topicid"), "T1");
    EXPECT_EQ(info.value("bookmd5"), kBook);
    EXPECT_EQ(info.value("currpage").toInt(), 12);
    EXPECT_EQ(info.value("displaymode").toInt(), 2);
    EXPECT_EQ(info.value("narrowdisplay").toBool(), true);
    EXPECT_EQ(info.value("noteid"), "N1");
    EXPECT_EQ(info.value("notehash"), note->hashOfDataCRCNoDate());
    EXPECT_EQ(info.value("editingnoteid"), "N1");
    EXPECT_FALSE(info.contains("sharetopic")) << "a notebook of one's own";
    EXPECT_EQ(info.value("booklist").toStringList(), QStringList { kBook });
    // The scroll positions travel as JSON bytes inside the map, so they are parsed again before
    // the note id can be compared.
    EXPECT_EQ(QJsonDocument::fromJson(info.value("scrollpos").toByteArray())
                  .object()
                  .value("digestViewScrollPos")
                  .toObject()
                  .value("noteid")
                  .toString(),
        "N1");

    // The other device opens the streams: this one starts its transfer site and writes its address.
    const auto [input, output] = activity->openStreams();
    ASSERT_TRUE(input);
    // The site must be running once the streams are open, because the other device may start its
    // download as soon as it has read the address.
    EXPECT_TRUE(root->sharing().connection().site().isRunning());
    // The address is followed by exactly one zero byte, the terminator that lets a receiver stop
    // reading even if the stream were to stay open.
    EXPECT_EQ(input->read(512, 1000), GetLocalIPAddress().toUtf8() + QByteArray(1, '\0'));
    EXPECT_TRUE(input->isClosed());

    // The next notebook replaces the activity; back in the library nothing is advertised.
    study->loadTopic("T2", {});
    // `activity` is still held by this test, so the replaced object can be asked for its state; it
    // is marked invalid and not merely released.
    EXPECT_FALSE(activity->isValid());
    const auto next = handOff->userActivity();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title(), "Chemistry");
    study->goRoot();
    EXPECT_FALSE(next->isValid());
    EXPECT_FALSE(handOff->userActivity());
}

TEST_F(HandOffFixture, ScrollPositionsAreKeptForTheNotebookAndTheEditedNoteIsFocused)
{
    // The card editor shows N1, listed in the notebook the notebook pane shows.
    note->setValue("zindex", 0);
    // The note has to be listed in the notebook the pane shows, or there would be nothing to
    // focus.
    study->fSearchViewController->setCurrTopic("T1");
    Bus bus({ "OpenBookDigestView" });
    Sender sender({ { "topicid", "T1" },
                      { "scrollpos",
                          QByteArray(R"({"digestViewScrollPos":{"noteid":"N1"},)"
                                     R"("size":{"_jsonvalueType":"CGSize","w":800,"h":600}})") },
                      { "editingnoteid", "N1" }, { "sharetopic", true } },
        {});
    ASSERT_TRUE(continueFrom(sender));
    EXPECT_EQ(
        study->scrollPosOfTopic("T1").value("digestViewScrollPos"), (QVariantMap { { "noteid", "N1" } }));
    ASSERT_EQ(bus.names(), QStringList { "OpenBookDigestView" });
    // The exact map is compared, so the flags that focus the note without opening its menu, and
    // the delay of 0.8, are fixed here too.
    EXPECT_EQ(bus.posted.front().info,
        (QVariantMap { { "noteid", "N1" }, { "topicid", "T1" }, { "noselect", false }, { "focus", true },
            { "delay", 0.8 }, { "checkBook", true }, { "NoteClick", true }, { "nomenu", true } }));

    // A note that is not here is not focused.
    study->fSearchViewController->setCurrTopic("T2");
    // A fresh recorder, because the first one already holds the notification of N1.
    Bus none({ "OpenBookDigestView" });
    Sender other({ { "topicid", "T1" }, { "editingnoteid", "N-missing" }, { "sharetopic", true } }, {});
    ASSERT_TRUE(continueFrom(other));
    EXPECT_TRUE(none.names().isEmpty());
}

TEST_F(HandOffFixture, AScrollOfTheNotebookPaneRefreshesTheActivityWithItsPositions)
{
    openReader(kBook, "T1");
    study->loadTopic("T1", kBook);
    study->setDisplayMode(StudyDisplayMode::NotebookOnly);
    NoteSearchViewController &notebook = *study->fSearchViewController;
    ASSERT_TRUE(notebook.noteTableView()) << "the notebook alone shows its outline";
    const auto activity = handOff->userActivity();
    ASSERT_TRUE(activity);
    // Saving clears the mark, which the next line confirms, so that finding it set again below can
    // only come from the scroll.
    activity->save();
    ASSERT_FALSE(activity->needsSave());

    notebook.updateScrollPos();
    EXPECT_TRUE(activity->isCurrent());
    EXPECT_TRUE(activity->needsSave()) << "filled again before it is handed on";
    // Without this check the comparison below could pass with the position missing on both sides,
    // as two empty values are equal.
    ASSERT_TRUE(notebook.scrollPos().contains("digestViewScrollPos"));
    // Taking the continuation hands the activity on, which is when the marked activity is filled
    // with the current positions.
    const QVariantMap info = UserActivity::continuation(activity)->userInfo();
    const QJsonObject sent = QJsonDocument::fromJson(info.value("scrollpos").toByteArray()).object();
    EXPECT_EQ(
        sent.value("digestViewScrollPos").toVariant(), notebook.scrollPos().value("digestViewScrollPos"))
        << "the pane's live outline position";
}
