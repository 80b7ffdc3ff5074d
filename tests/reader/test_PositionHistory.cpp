// The position history on its own, over a stand-in reader with a book open at a page and no view:
// a jump records where the reader was, back and forward only step in the active reader and turn
// there through the slider, and a record of another book asks the application to open it.
#include "reader/PositionHistory.h"

#include "model/CvBookNote.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/BookLocation.h"
#include "reader/ReaderHosts.h"

#include <gtest/gtest.h>

namespace {

// The state the stand-in reader shows; the test keeps it while the history owns the reader.
struct ReaderState
{
    // Read afresh through isActiveReader() at each call, so a test can switch the reader off and
    // on between steps.
    bool active = true;
    BookLocation location;
    QList<float> turnedTo; // pages the slider turned to
    int barsShown = 0;
};

struct StandInReader : PositionHistory::Reader
{
    // Only a reference is kept: the history takes the reader away, and the test goes on steering
    // and reading it through the shared state.
    explicit StandInReader(ReaderState &state)
        : s(state)
    {
    }
    bool hasBook() const override { return true; }
    QString bookMd5() const override { return QStringLiteral("0123456789abcdef0123456789abcdef"); }
    QString topicId() const override { return QStringLiteral("T1"); }
    const BookLocation *location() const override { return &s.location; }
    bool showsPdf() const override { return true; }
    bool showsEpub() const override { return false; }
    bool isVertical() const override { return false; }
    ui::ScrollView *scrollView() const override { return nullptr; }
    ui::View *view() const override { return nullptr; }
    // Takes an index from 0 and stores a page from 1, so index 8 makes page 9 current. It leaves
    // turnedTo alone, which lets the tests tell a jump from a turn through the slider.
    void setPageAtIndex(int index) override { s.location.currpage = index + 1; }
    PDFPageView *pageView(int) const override { return nullptr; }
    // Returns true for a turn that worked, and moves the current page too, so that the next step
    // records the right place to return to.
    bool turnWithSlider(float page) override
    {
        s.turnedTo << page;
        s.location.currpage = int(page);
        return true;
    }
    bool isActiveReader() const override { return s.active; }
    void becomeActive() override { }
    // With no other reader showing the book, a record of another book is left for the application
    // to open.
    bool anotherReaderShows(const QString &) const override { return false; }
    void showBars() override { ++s.barsShown; }
    void focusNote(const std::shared_ptr<CvBookNote> &, bool) override { }
    void refreshNoteLineLater(double) override { }

    ReaderState &s;
};

class PositionHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state.location.currpage = 3;
        // The empty name with &tag as sender collects messages of every name sent for this reader,
        // so the tests can check their order and that no others came.
        fnd::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void *>(this), {}, &tag, [this](const fnd::Notification &n) { posted << n; });
    }
    void TearDown() override
    {
        // The observer writes into this fixture's list and the centre outlives the fixture, so it
        // has to be removed here.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const fnd::Notification &n : posted)
            names << n.name();
        return names;
    }

    // Only the address matters: it is the sender the history posts under and the one the observer
    // listens for.
    const char tag = 0; // the reader
    ReaderState state;
    ReaderHosts hosts;
    // Members are built in the order they are declared, so state, hosts and tag have to stand
    // above the history that is built from them.
    PositionHistory history { std::make_unique<StandInReader>(state), hosts, &tag };
    QList<fnd::Notification> posted;
};

TEST_F(PositionHistoryTest, AJumpRecordsThePlaceLeftAndBackAndForwardTurnThereInTheActiveReaderOnly)
{
    // The reader stands at page 3. The jump puts a record of page 3 on the back list and makes
    // page 9 current, without using the slider.
    history.openLinkWithPdfPageNo(9);
    EXPECT_EQ(state.location.currpage, 9);
    ASSERT_EQ(history.bookAnchorBack().size(), 1);
    EXPECT_EQ(history.bookAnchorBack().first().toMap().value("page"), 3) << "the page left";
    EXPECT_EQ(history.bookAnchorBack().first().toMap().value("topicid"), "T1");
    EXPECT_EQ(postedNames(), QStringList { "browseHistoryChanged" });

    // The back list still holds page 3, so a step that does nothing here is due to the reader
    // being inactive and not to an empty list.
    state.active = false;
    posted.clear();
    history.stepAnchorHistory(AnchorDirection::Back);
    EXPECT_TRUE(state.turnedTo.isEmpty()) << "an inactive reader does not step";
    EXPECT_TRUE(posted.isEmpty());

    state.active = true;
    // The step takes page 3 off the back list and puts the place being left, page 9, on the
    // forward list. The forward step below does the reverse, so one record ends up behind and none
    // ahead.
    history.stepAnchorHistory(AnchorDirection::Back);
    EXPECT_EQ(state.turnedTo, QList<float> { 3 }) << "back through the slider";
    EXPECT_TRUE(history.bookAnchorBack().isEmpty());
    ASSERT_EQ(history.bookAnchorForward().size(), 1);
    EXPECT_EQ(history.bookAnchorForward().first().toMap().value("page"), 9) << "the way forward keeps page 9";
    history.stepAnchorHistory(AnchorDirection::Forward);
    EXPECT_EQ(state.turnedTo, (QList<float> { 3, 9 }));
    // One for each step that was carried out; the link jump and the ignored step showed no bars.
    EXPECT_EQ(state.barsShown, 2);
    EXPECT_EQ(posted.last().userInfo(), (QVariantMap { { "count_back", 1 }, { "count_forw", 0 } }));
}

TEST_F(PositionHistoryTest, ARecordOfAnotherBookAsksTheApplicationToOpenItAfterTheSwitchMessage)
{
    // The topic is the reader's own and only the book differs, so it is the book that sends the
    // record to the application.
    QVariantList list { QVariantMap {
        { "page", 4 }, { "bookmd5", "fedcba9876543210fedcba9876543210" }, { "topicid", "T1" } } };
    history.goAnchorList(list);
    EXPECT_TRUE(list.isEmpty()) << "the record leaves its list";
    EXPECT_TRUE(state.turnedTo.isEmpty()) << "not this book: no turning here";
    // Exactly these two, in this order.
    EXPECT_EQ(postedNames(), QStringList({ "ShowHUD", "openBookByInfo" }));
    EXPECT_EQ(posted.last().value("page"), 4) << "the record is the application's user info";
    EXPECT_EQ(state.barsShown, 1);
    // With no record to take, the call posts nothing and the count stays at the two messages from
    // before.
    QVariantList empty;
    history.goAnchorList(empty);
    EXPECT_EQ(posted.size(), 2) << "an empty list: nothing";
}

} // namespace
