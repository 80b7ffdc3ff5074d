// The reader's note line refresh: deferred requests with equal parameters collapse, a zero delay
// hands the entries over at once, and nothing is even scheduled while the pane hides the
// column or for a reader that is not the active one. Time runs on the manual clock.
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/BookViewController.h"
#include "reader/NoteLineRefresh.h"
#include "study/CvUIDetailViewController.h"
#include "support/FakeNoteLineLink.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

namespace {

class NoteLineRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the reader and the pane exist, so that delays run only when a test advances
        // the clock.
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        reader = std::make_shared<BookViewController>();
        pane = std::make_shared<CvUIDetailViewController>();
        pane->setBookViewController(reader);
        // Mode 1 shows the note line column; a test switches to 0 to hide it.
        pane->setNotemode(1);
        // In the pane's note line's place.
        line->installOn(*reader);
    }
    void TearDown() override
    {
        // The pane goes before the reader it was given, and both go before the system clock
        // returns.
        pane.reset();
        reader.reset();
        fnd::Clock::setSystem();
    }

    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<vltest::FakeNoteLineLink> line = std::make_shared<vltest::FakeNoteLineLink>();
    // Another name for the fake's own list, so clearing it empties the fake's record. It must be
    // declared after the fake, which its initialiser reads.
    QList<vltest::FakeNoteLineLink::Update> &posted = line->updates;
};

} // namespace

TEST_F(NoteLineRefreshTest, AZeroDelayPostsAtOnceWithTheParametersAsGiven)
{
    // The clock is not advanced, so an update that had only been scheduled would be missing below.
    reader->refreshNotelineAsync(QVariantMap { { "NotesDirty", true } }, 0);
    EXPECT_EQ(line->dirtyFlags(), QList<bool> { true }) << "at once, the cards to be made anew";
    // The next check compares the whole list of flags, so the first update must not remain in it.
    posted.clear();
    reader->refreshNotelineAsync(QVariant(), 0);
    EXPECT_EQ(line->dirtyFlags(), QList<bool> { false }) << "without parameters the cards move";
}

TEST_F(NoteLineRefreshTest, EqualRequestsWithinTheDelayPostOnceAndDifferentOnesSeparately)
{
    struct Case
    {
        const char *why;
        QVariantMap second;
        int posted;
    };
    const Case cases[] = {
        { "equal parameters: the later request replaces the pending one", { { "inScroll", true } }, 1 },
        { "parameters differing in one value: both run", { { "inScroll", false } }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        // The delay is in seconds and the clock advances in milliseconds: this request is due at
        // 50 ms.
        reader->refreshNotelineAsync(QVariantMap { { "inScroll", true } }, 0.05);
        fnd::Clock::advance(30);
        // Asked at 30 ms and so due at 80 ms. If its parameters equal the pending ones, the
        // request due at 50 ms is dropped.
        reader->refreshNotelineAsync(c.second, 0.05);
        fnd::Clock::advance(30);
        // The time is now 60 ms. Two different requests have posted once by now, while a replaced
        // request has posted nothing.
        EXPECT_EQ(posted.size(), c.posted - 1) << "the first of two different requests is due";
        fnd::Clock::advance(30);
        // At 90 ms both due times have passed, so nothing stays pending for the next case.
        EXPECT_EQ(posted.size(), c.posted);
    }
}

TEST_F(NoteLineRefreshTest, NothingIsScheduledWhileThePaneHidesTheColumnOrForAnotherReader)
{
    pane->setNotemode(0);
    reader->refreshNotelineAsync(QVariant(), 0.2);
    // Delayed calls are counted by the address of the refresh part. Zero shows that the hidden
    // column is checked when the request is made, not only when it falls due.
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(&reader->noteLineRefresh()), 0);
    reader->refreshNoteline(QVariant());
    EXPECT_TRUE(posted.isEmpty()) << "a direct refresh does nothing either";

    pane->setNotemode(1);
    // This reader knows the pane, but the pane still has the first reader as its own, so the
    // second one is not active.
    auto other = std::make_shared<BookViewController>();
    other->setReaderPane(pane);
    other->refreshNoteline(QVariant());
    EXPECT_TRUE(posted.isEmpty()) << "only the active reader posts entries";
    // The counterpart to the checks above: with the same pane and mode the active reader does
    // post, so the silence came from the other reader not being active.
    reader->refreshNoteline(QVariant());
    EXPECT_EQ(posted.size(), 1);
}

namespace {

// A reader with no pages as the refresh reads it: each answer as the test sets it.
struct BarePages : NoteLinePages
{
    bool noteLineShown() const override { return shown; }
    bool isActiveReader() const override { return active; }
    bool showsEpub() const override { return epub; }
    ReaderNoteLineLink *noteLine() const override { return line; }
    ui::View *readerView() const override { return view.get(); }
    ui::View *contentView() const override { return view.get(); }
    bool paged() const override { return true; }
    int currentPage() const override { return 1; }
    QList<PDFPageView *> visiblePageViews() const override { return {}; }

    // The defaults describe a reader that may hand over entries, except that it has no note line
    // until a test sets one.
    bool shown = true;
    bool active = true;
    bool epub = false;
    ReaderNoteLineLink *line = nullptr;
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
};

} // namespace

TEST(NoteLineRefreshPart, OnlyTheActiveReaderShowingTheColumnHandsAPdfsEntriesToItsHost)
{
    struct Case
    {
        const char *why;
        bool shown, active, epub, host;
        int handed;
    };
    // The first row meets every condition, and each of the others breaks exactly one, so a failure
    // points at the condition that was missed.
    const Case cases[] = {
        { "the active reader of a PDF with the column shown", true, true, false, true, 1 },
        { "the column hidden", false, true, false, true, 0 },
        { "another reader", true, false, false, true, 0 },
        { "an EPUB works out its own entries", true, true, true, true, 0 },
        { "no note line host", true, true, false, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::FakeNoteLineLink line;
        // Filled in before the move, because the refresh part owns the pages from then on.
        auto pages = std::make_unique<BarePages>();
        pages->shown = c.shown;
        pages->active = c.active;
        pages->epub = c.epub;
        // The fake is declared before the refresh part and so outlives it, which the plain pointer
        // kept in the pages needs.
        pages->line = c.host ? &line : nullptr;
        NoteLineRefresh refresh(std::move(pages));
        refresh.refresh(QVariantMap { { "NotesDirty", true } });
        ASSERT_EQ(line.updates.size(), c.handed);
        if (c.handed)
            EXPECT_EQ(line.dirtyFlags(), QList<bool> { true }) << "the cards are made anew";
    }
}

TEST(NoteLineRefreshPart, ThePendingRefreshesGoWithThePart)
{
    vltest::FakeNoteLineLink line;
    auto pages = std::make_unique<BarePages>();
    pages->line = &line;
    auto refresh = std::make_unique<NoteLineRefresh>(std::move(pages));
    // Taken while the part is alive, because the pointer can't be asked for after the reset. It
    // serves only as a key for counting and is not dereferenced.
    const void *key = refresh.get();
    refresh->refreshAsync(QVariant(), 0.2);
    // Its parameters differ from those of the first request. Equal ones would have replaced it and
    // left a single pending call.
    refresh->refreshAsync(QVariantMap { { "inScroll", true } }, 0.2);
    ASSERT_EQ(fnd::DelayedCalls::pendingCount(key), 2);
    // Destroying the part must cancel both calls; the clock has not moved, so neither can have
    // run.
    refresh.reset();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(key), 0) << "no call is left to reach a part that is gone";
}
