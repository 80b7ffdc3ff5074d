// The position history and note links: what a jump records and reports, back and forward through
// the page slider, where a rectangle lands in the vertical layout, the reader that follows a note
// link, the rectangle and focus of a note, notes of other books, and links that name nothing usable.
#include "reader/HighlightFixture.h"
#include "reader/NoteCommands.h"

#include "model/CvModelTool.h"
#include "platform/uikit/Slider.h"
#include "reader/PageSlider.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"

using namespace vltest;

namespace {

// The pane as note links and history ask it: which reader follows a link, and its bars.
struct HistoryPane : HighlightPane
{
    std::shared_ptr<BookViewController> bestBookViewControllerForMd5(const QString &) override
    {
        // The book id is ignored: the answer is whatever the test has put in place.
        return best;
    }
    void showBar(bool show) override { bars << show; }

    // Null unless a test sets it, and with null the reader under test follows the link itself.
    // Another reader here makes it leave the link alone.
    std::shared_ptr<BookViewController> best;
    // Keeps each call in order, so a test can tell that no bar was asked for from a bar that was
    // shown or hidden.
    QList<bool> bars;
};

// The workspace with a card editor that opens and closes.
struct HistoryHost : HighlightHost
{
    // The test switches this answer to see whether a message may appear over an open card editor.
    bool notePopupShown() const override { return popup; }
    bool cardEditorOpenOutsideReview() const override { return false; }
    void closeCardEditor() override { }
    bool popup = false;
};

// Differs from the id of the fixture's book, so a note or record that carries it belongs to a book
// the reader does not have open.
const char *const kOtherBook = "fedcba9876543210fedcba9876543210";

} // namespace

// Puts a pane, a host and a page slider of its own under the fixture's reader and collects four
// notifications in the order they are posted. Jumps, turns and note links can then be checked by
// the page reached, the two history lists and what the reader announced.
class HistoryTest : public HighlightTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below hang their parts on the reader it
        // has made.
        HighlightTest::SetUp();
        historyHost.install(*reader);
        historyPane = std::make_shared<HistoryPane>();
        reader->setReaderPane(historyPane);
        slider = std::make_shared<ui::Slider>();
        slider->setMinimumValue(1);
        slider->setMaximumValue(6);
        // Back and forward turn pages through this slider. Its range of 1 to 6 takes in the pages
        // that the tests visit.
        reader->pageSlider().setFSlider(slider);
        for (const char *name : { "browseHistoryChanged", "ShowHUD", "openBookByNote", "openBookByInfo" })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                QString::fromLatin1(name), nullptr, [this](const fnd::Notification &n) {
                    // Keeps what this reader sends and nothing else. What the tests post
                    // themselves has no sender, and another reader's posts do not match either.
                    if (n.sender() == reader.get())
                        seen << n;
                });
        showPages(); // page 3
    }
    void TearDown() override
    {
        seen.clear(); // they hold notes, which must go before their store
        historyPane->best.reset(); // the reader goes before its document
        // The handlers capture this fixture, so they have to be removed before it is destroyed; a
        // later notification would otherwise call into a dead object.
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // Runs last, as the base set-up ran first, so the store and the document outlast the
        // references dropped above.
        HighlightTest::TearDown();
    }
    // browseHistoryChanged as "back/forward", in the order posted.
    QStringList counts() const
    {
        QStringList out;
        for (const auto &n : seen)
            if (n.name() == QLatin1String("browseHistoryChanged"))
                out << QStringLiteral("%1/%2")
                           .arg(n.value(QStringLiteral("count_back")).toInt())
                           .arg(n.value(QStringLiteral("count_forw")).toInt());
        return out;
    }
    QList<fnd::Notification> seenNamed(const char *name) const
    {
        QList<fnd::Notification> out;
        for (const auto &n : seen)
            if (n.name() == QLatin1String(name))
                out << n;
        return out;
    }
    // Lists the pages of a history list from the oldest record to the newest. A record without a
    // page would show up as 0.
    static QList<int> pagesOf(const QVariantList &records)
    {
        QList<int> pages;
        for (const QVariant &r : records)
            pages << r.toMap().value(QStringLiteral("page")).toInt();
        return pages;
    }
    static void post(const QString &name, const QVariantMap &info = {})
    {
        // Posted without a sender, as a request to whichever reader is concerned; the reader has
        // to decide for itself whether to act.
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    void followNote(const QString &noteid, const QVariantMap &flags = {})
    {
        QVariantMap info = flags;
        // Inserted after the flags are copied, so the id given here wins over one in the flags.
        info.insert(QStringLiteral("noteid"), noteid);
        post("openLinkWithNote", info);
    }
    // The vertical layout with page `page` at the top of the reader.
    void vertical(int page)
    {
        reader->layout().transLayoutDir();
        // Mode 1 is the vertical layout. The check stops a test that would otherwise measure
        // positions in the paged one.
        ASSERT_EQ(reader->viewmode(), 1);
        // Indexes count from 0 and pages from 1, so page 3 is index 2.
        reader->layout().setPageAtIndex(page - 1);
    }
    // Where a page point shows, in the coordinates the reader's frame is given in.
    QPointF shownAt(int pageNo, const QPointF &pagePoint) const
    {
        PDFPageView *page = pageView(pageNo);
        // The function returns a value, and Google Test's fatal assertions need a void function.
        // Hence the failure is recorded here and an empty point returned below.
        EXPECT_NE(page, nullptr);
        if (!page)
            return {};
        // Goes from page to view coordinates and then to the scroll view's superview. The scroll
        // view's frame is given there too, so the two can be compared directly.
        return page->convertPointTo(page->cvtToView(pagePoint), reader->pagingScrollView()->superview());
    }

    HistoryHost historyHost;
    std::shared_ptr<HistoryPane> historyPane;
    std::shared_ptr<ui::Slider> slider;
    QList<fnd::Notification> seen;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

// ---- History -------------------------------------------------------------------------------------

TEST_F(HistoryTest, TwoJumpsOneBackAndANewJumpLeaveTheForwardListEmpty)
{
    // Each jump first records the page being left: page 3 here, then page 5 on the next line,
    // while the reader ends on page 2.
    reader->positionHistory().openLinkWithPdfPageNo(5);
    reader->positionHistory().openLinkWithPdfPageNo(2);
    EXPECT_EQ(reader->currPage(), 2);
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorBack()), (QList<int> { 3, 5 }));

    // Going back takes the newest record, 5, off the back list and puts the page being left, 2, on
    // the forward list.
    post(notif::kGoBackAnchorHistory);
    EXPECT_EQ(reader->currPage(), 5) << "back to the place before the last jump";
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorBack()), QList<int> { 3 });
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorForward()), QList<int> { 2 });

    reader->positionHistory().openLinkWithPdfPageNo(4);
    EXPECT_TRUE(reader->positionHistory().bookAnchorForward().isEmpty())
        << "a new jump forgets the way forward";
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorBack()), (QList<int> { 3, 5 }));
    // One report for each of the four moves, as back/forward: two jumps, the step back that shifts
    // one record across, and the new jump that empties the forward side.
    EXPECT_EQ(counts(), (QStringList { "1/0", "2/0", "1/1", "2/0" }));

    post(notif::kGoForwardAnchorHistory);
    EXPECT_EQ(reader->currPage(), 4) << "forward with nothing ahead stays";
    // Page 4 joins 3 and 5, so the back count reaches 3 although the reader did not move.
    EXPECT_EQ(counts().last(), "3/0") << "but still records the place on the back list";

    // The first record is the oldest, made on page 3 before the first jump.
    const QVariantMap record = reader->positionHistory().bookAnchorBack().first().toMap();
    EXPECT_EQ(record.value("bookmd5").toString(), book->md5real());
    EXPECT_EQ(record.value("topicid").toString(), "T1");
    EXPECT_FALSE(record.contains("pageoff")) << "a PDF position has a page only";
}

// Recording and turning do not depend on being active, while reports and the answer to back and
// forward do. The second half repeats a jump and a clear as the active reader to show the reports
// coming back.
TEST_F(HistoryTest, AnInactiveReaderRecordsItsPlaceButPostsNothing)
{
    ActiveReader::setReader(nullptr);
    reader->positionHistory().openLinkWithPdfPageNo(5);
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorBack()), QList<int> { 3 });
    EXPECT_EQ(reader->currPage(), 5);
    post(notif::kGoBackAnchorHistory);
    EXPECT_EQ(reader->currPage(), 5) << "only the active reader goes back";
    // The ignored request must not use up a record either.
    EXPECT_EQ(reader->positionHistory().bookAnchorBack().size(), 1);
    // Clearing works without being active, but stays silent; the check on the counts below covers
    // it as well.
    reader->positionHistory().clearAnchorHistory();
    EXPECT_TRUE(reader->positionHistory().bookAnchorBack().isEmpty());
    EXPECT_TRUE(counts().isEmpty());

    ActiveReader::setReader(reader);
    reader->positionHistory().openLinkWithPdfPageNo(2);
    reader->positionHistory().clearAnchorHistory();
    // The jump from page 5 to page 2 reports 1/0 and the clear 0/0. Nothing from the inactive time
    // is delivered late.
    EXPECT_EQ(counts(), (QStringList { "1/0", "0/0" }));
}

// In the vertical layout a jump with a rectangle scrolls until the rectangle reaches the middle of
// the reader. The offset stops at 0, so near the start of the book the rectangle shows higher up.
TEST_F(HistoryTest, ARectangleComesToTheMiddleOfTheVerticalLayoutNeverAboveTheTop)
{
    vertical(3);
    const QRectF frame = reader->pagingScrollView()->frame();
    // The frame is given in the superview's coordinates, so its own y is part of the middle.
    const double middle = frame.y() + frame.height() / 2;
    struct Case
    {
        const char *why;
        int page;
        QRectF rect;
        bool clamped;
    };
    const Case cases[] = {
        { "the top edge's middle point lands in the reader's middle", 4, { 100, 400, 200, 50 }, false },
        { "a rectangle low on the page", 2, { 300, 120, 10, 10 }, false },
        { "near the book's top the offset stops at 0", 1, { 100, 790, 200, 50 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->positionHistory().openLinkWithPdfPageNo(c.page, c.rect);
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index. Each jump adds one record: 1, 2 and 3 in turn.
        EXPECT_EQ(reader->positionHistory().bookAnchorBack().size(), 1 + int(&c - cases));
        if (c.clamped) {
            EXPECT_EQ(reader->pagingScrollView()->contentOffset().y(), 0);
            // Centring this rectangle would need a negative offset. With the offset held at 0, it
            // stays above the middle, at a smaller y.
            EXPECT_LT(shownAt(c.page, c.rect.topLeft()).y(), middle);
        } else {
            // The point measured has the rectangle's centre x and its plain y: (200, 400) in the
            // first case, as 100 + 200 / 2 = 200. Half a point is allowed for rounding.
            EXPECT_NEAR(shownAt(c.page, QPointF(c.rect.center().x(), c.rect.y())).y(), middle, 0.5);
        }
    }
}

TEST_F(HistoryTest, ARectangleNeedsTheVerticalLayoutAndAPlacedPage)
{
    // The paged layout: the page fills the view whatever the rectangle.
    reader->positionHistory().openLinkWithPdfPageNo(5, QRectF(100, 400, 200, 50));
    // Page 5 has index 4 and each page takes a view width of 800, so the offset is 3200 with
    // nothing added for the rectangle.
    EXPECT_EQ(reader->pagingScrollView()->contentOffset(), QPointF(4 * 800, 0));

    // The vertical layout with the page's container gone: the page's top stays at the top.
    vertical(4);
    const QPointF top = reader->pagingScrollView()->contentOffset();
    // Without its container the page has no view in which the rectangle could be located, so the
    // offset of the page's top must come out unchanged.
    reader->layout().clearPages();
    reader->positionHistory().openLinkWithPdfPageNo(4, QRectF(100, 400, 200, 50));
    EXPECT_EQ(reader->pagingScrollView()->contentOffset(), top);
}

TEST_F(HistoryTest, WithNoBookOpenTheBackListKeepsItsLengthAndTheForwardListEmpties)
{
    reader->positionHistory().openLinkWithPdfPageNo(5);
    reader->positionHistory().openLinkWithPdfPageNo(2);
    post(notif::kGoBackAnchorHistory);
    // Jumps to 5 and 2 and one step back leave 3 on the back list and 2 on the forward list, so
    // both lists have something to lose.
    ASSERT_EQ(reader->positionHistory().bookAnchorForward().size(), 1);
    reader->setCurrBook(nullptr);
    // Without a book there is no place to record, so the back list stays at one entry. The forward
    // list is emptied all the same, as on any other new record.
    reader->positionHistory().addCurrToAnchorHistory();
    EXPECT_EQ(reader->positionHistory().bookAnchorBack().size(), 1);
    EXPECT_TRUE(reader->positionHistory().bookAnchorForward().isEmpty());
    EXPECT_EQ(counts().last(), "1/0") << "the active reader still reports";
    // Gives the reader its book back, so that teardown finds it as the fixture had set it up.
    reader->setCurrBook(book);
}

TEST_F(HistoryTest, GoingBackWithAnEmptyListStillRecordsThePlaceAhead)
{
    post(notif::kGoBackAnchorHistory);
    EXPECT_EQ(reader->currPage(), 3);
    // The current place goes on the forward list before it matters whether there is anything to go
    // back to, which gives the report 0/1.
    EXPECT_EQ(pagesOf(reader->positionHistory().bookAnchorForward()), QList<int> { 3 });
    EXPECT_EQ(counts(), QStringList { "0/1" });
    EXPECT_TRUE(historyPane->bars.isEmpty()) << "an empty list shows no bar";

    QVariantList empty;
    // Calls the turn directly with an empty list. It must return without turning and without
    // touching the bars.
    reader->positionHistory().goAnchorList(empty);
    EXPECT_EQ(reader->currPage(), 3);
    EXPECT_TRUE(historyPane->bars.isEmpty());

    // The forward list now holds page 3, recorded above. Turning to it counts as a turn and shows
    // the bars, even though the reader is already on that page.
    post(notif::kGoForwardAnchorHistory);
    EXPECT_EQ(historyPane->bars, QList<bool> { true }) << "a turn shows the bars";
}

TEST_F(HistoryTest, ARecordOfAnotherBookAsksTheApplicationToOpenIt)
{
    // Just the book id sets this record apart from one the reader could follow itself.
    QVariantList list { QVariantMap {
        { "page", 4 }, { "bookmd5", QString::fromLatin1(kOtherBook) }, { "topicid", "T1" } } };
    reader->positionHistory().goAnchorList(list);
    // The list is passed by reference and its record is used up, even though this reader does not
    // turn.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(reader->currPage(), 3);
    ASSERT_EQ(seenNamed("openBookByInfo").size(), 1);
    EXPECT_EQ(seenNamed("openBookByInfo")[0].value("page"), 4) << "the record is the user info";
    ASSERT_EQ(seenNamed("ShowHUD").size(), 1);
    EXPECT_EQ(seenNamed("ShowHUD")[0].value("message"), "SwitchBook");
}

// ---- Note links ----------------------------------------------------------------------------------

TEST_F(HistoryTest, ANoteTurnsToTheBoxOfItsEnds)
{
    struct Case
    {
        const char *why;
        int endPage;
        const char *start;
        const char *end;
        std::optional<QRectF> rect;
    };
    // For 100,700 and 300,650 the box takes x 100 and y 700, with the differences 200 and 50 as
    // its size. Ends on different pages have no common box, so a square of 10 at the start stands
    // in.
    const Case cases[] = {
        { "one page: x the smaller, y the larger", 5, "100,700", "300,650", QRectF(100, 700, 200, 50) },
        { "ends in either order", 5, "300,650", "100,700", QRectF(100, 700, 200, 50) },
        { "across pages: a square at the start", 6, "100,700", "300,650", QRectF(100, 700, 10, 10) },
        { "a lasso's path blocks after x,y are skipped", 5, "100,700,5,3,1,2", "300,650",
            QRectF(100, 700, 200, 50) },
        { "a start that is not x,y", 5, "not a point", "300,650", std::nullopt },
        { "an end with one number", 5, "100,700", "300", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto note = storedNote(5, 1,
            { { "endpage", c.endPage }, { "startpos", QString::fromLatin1(c.start) },
                { "endpos", QString::fromLatin1(c.end) } });
        // A position that cannot be read as x,y gives no rectangle at all, rather than one at 0,0.
        // The link still turns to the note's page.
        EXPECT_EQ(PositionHistory::noteLinkRect(*note), c.rect);
        // The flag leaves out the delayed selection, so none is pending when the next case begins.
        followNote(note->noteid(), { { "noselect", true } });
        EXPECT_EQ(reader->currPage(), 5) << "the start page in every case";
        // Sets page 3 directly in the layout, so each case has to turn to page 5 anew.
        reader->layout().setPageAtIndex(2);
    }
}

// The page turns at once, and selecting the note follows half a second later. Each of the three
// flags holds back a part of that second step, and without any of them both the focus and the menu
// come.
TEST_F(HistoryTest, TheLinkFlagsDecideFocusAndMenuHalfASecondLater)
{
    struct Case
    {
        const char *why;
        const char *flag;
        bool focused;
        bool menu;
    };
    const Case cases[] = {
        { "noselect only turns", "noselect", false, false },
        { "a click on the note selects without the menu", "NoteClick", true, false },
        { "nomenu selects without the menu", "nomenu", true, false },
        { "with none the menu opens", nullptr, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto note = storedNote(5, 1);
        // A menu left open by an earlier case would be taken for this one's.
        ui::PopupMenu::dismissShownMenu(false);
        followNote(note->noteid(), c.flag ? QVariantMap { { c.flag, true } } : QVariantMap {});
        EXPECT_EQ(reader->currPage(), 5);
        // 0.49 s and then 0.01 s bracket the delay: no note may have the focus before half a
        // second has passed.
        advance(0.49);
        EXPECT_EQ(reader->focusNote(), nullptr);
        advance(0.01);
        // Compares two truth values, so the check also fails when a note is focused that should
        // not be.
        EXPECT_EQ(reader->focusNote() == note, c.focused);
        const auto menu = ui::PopupMenu::shownMenu();
        EXPECT_EQ(menu != nullptr, c.menu) << "the note's menu";
        if (menu) {
            // The menu must offer as many entries as the reader's commands give for this note,
            // which ties it to the note and not to some other menu.
            EXPECT_EQ(menu->items().size(), reader->noteCommands().noteMenuItems(note).size());
        }
        reader->setPdfFocusNote(nullptr);
        reader->layout().setPageAtIndex(2);
        settle();
    }
}

// A note merged from others can lack a page of its own. Its link entries are then followed to a
// member that has one, and that member takes the focus in place of the note named by the link.
TEST_F(HistoryTest, ANoteWithoutAPageOpensAtItsMergedMembersPlace)
{
    const auto member = storedNote(5, 1);
    // An invalid QVariant stands for a page that is not set; the note's single link entry names
    // the member on page 5.
    const auto title = storedNote(5, 1,
        { { "startpage", QVariant() }, { "endpage", QVariant() },
            { "notes",
                QVariantList { QVariantMap { { "type", "LinkNote" }, { "noteid", member->noteid() } } } } });
    followNote(title->noteid(), { { "nomenu", true } });
    EXPECT_EQ(reader->currPage(), 5);
    advance(0.5);
    EXPECT_EQ(reader->focusNote(), member);

    // Nothing of it has a place: the focus goes and the reader stays.
    const auto bare = storedNote(5, 1, { { "startpage", QVariant() }, { "endpage", QVariant() } });
    // Back to page 3 without a jump, so the count taken next is not changed by the return.
    reader->layout().setPageAtIndex(2);
    const int before = int(reader->positionHistory().bookAnchorBack().size());
    followNote(bare->noteid());
    // Checked without advancing the clock: the member focused above loses the focus as soon as the
    // link turns out to lead nowhere.
    EXPECT_EQ(reader->focusNote(), nullptr);
    EXPECT_EQ(reader->currPage(), 3);
    EXPECT_EQ(reader->positionHistory().bookAnchorBack().size(), before);
}

// A note counts as foreign when either its book or its notebook differs from the reader's. The
// reader then keeps its page, records its place and asks for the book to be opened, with a message
// unless a card editor is open.
TEST_F(HistoryTest, ANoteOfAnotherBookShowsSwitchBookAndAsksForTheBook)
{
    struct Case
    {
        const char *why;
        const char *bookmd5;
        const char *topicid;
        bool popup;
        bool message;
    };
    const Case cases[] = {
        { "another book", kOtherBook, "T1", false, true },
        { "this book in another notebook", kBook, "T2", false, true },
        { "no message over an open card editor", kOtherBook, "T1", true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The notifications of the case before would otherwise be counted again.
        seen.clear();
        historyHost.popup = c.popup;
        const auto note = storedNote(5, 1,
            { { "bookmd5", QString::fromLatin1(c.bookmd5) }, { "topicid", QString::fromLatin1(c.topicid) } });
        // The back list grows by one with each case, so the check compares with the length just
        // before the link.
        const int before = int(reader->positionHistory().bookAnchorBack().size());
        followNote(note->noteid());
        EXPECT_EQ(reader->currPage(), 3) << "this reader does not turn";
        EXPECT_EQ(reader->positionHistory().bookAnchorBack().size(), before + 1)
            << "the place is kept for back";
        const auto huds = seenNamed("ShowHUD");
        // Fatal on purpose: the lines below index the first message and must not run on an empty
        // list.
        ASSERT_EQ(huds.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(huds[0].value("message"), "SwitchBook");
            EXPECT_EQ(huds[0].value("duration").toFloat(), 1.0f);
            // The message covers an area of 800 by 600, starting at 0,0.
            EXPECT_EQ(huds[0].value("frame").toRectF(), QRectF(0, 0, 800, 600));
        }
        const auto asks = seenNamed("openBookByNote");
        ASSERT_EQ(asks.size(), 1);
        EXPECT_EQ(asks[0].value("booknote").value<std::shared_ptr<CvBookNote>>(), note);
        // Lets the half second of a normal link pass, to show that no selection of the foreign
        // note comes after all.
        settle();
        EXPECT_EQ(reader->focusNote(), nullptr);
    }
}

// The pane is asked first, and a reader it does not pick neither turns nor records. Being picked
// is enough to follow the link, even while another reader is the active one.
TEST_F(HistoryTest, OnlyTheReaderThePanePicksFollowsTheLink)
{
    const auto note = storedNote(5, 1);
    auto other = std::make_shared<BookViewController>();
    historyPane->best = other;
    followNote(note->noteid());
    EXPECT_EQ(reader->currPage(), 3);
    EXPECT_TRUE(reader->positionHistory().bookAnchorBack().isEmpty());

    historyPane->best = reader;
    ActiveReader::setReader(other);
    followNote(note->noteid(), { { "noselect", true } });
    EXPECT_EQ(reader->currPage(), 5);
    // Checked with no time passing: a reader that follows a link makes this request at once,
    // unlike the 0.2 s wait after a change of focus.
    ASSERT_EQ(postedNamed(notif::kActiveBookViewController).size(), 1) << "it asks to become active";
    // Makes the fixture's reader active again before the local one is destroyed at the end of the
    // test.
    ActiveReader::setReader(reader);
}

TEST_F(HistoryTest, LinksThatNameNothingUsableAreIgnored)
{
    const auto gone = storedNote(5, 1);
    // The id is copied before the note is deleted, so the test does not read it from a deleted
    // note.
    const QString goneId = gone->noteid();
    CvModelTool::sharedInstance()->deleteBookNote(goneId, false, false);
    // Three ways to name nothing: a note that existed and was deleted, an id that no note has, and
    // no id at all.
    for (const QString &id : { goneId, QStringLiteral("no such note"), QString() }) {
        SCOPED_TRACE(id.toStdString());
        followNote(id);
        // Waits before checking, so that a selection arriving with the usual delay would be
        // noticed too.
        settle();
        EXPECT_EQ(reader->currPage(), 3);
        EXPECT_TRUE(reader->positionHistory().bookAnchorBack().isEmpty());
        EXPECT_EQ(reader->focusNote(), nullptr);
    }
}
