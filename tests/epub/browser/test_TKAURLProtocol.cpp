// The browser's request protocol: registration, the page tables and their lookups, the class lock
// taken again on one thread, trusted hosts, and which responses go to a page's download delegate.
#include "epub/TKAURLProtocol.h"

#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Notes each URL it is offered and answers with `take`, so a test can tell a delegate that
// declined from one that was not asked at all.
struct Delegate : TKAURLProtocolDelegate
{
    bool take = true;
    QList<QUrl> offered;
    bool presentDownloadDialog(const ui::WebDownloadCandidate &candidate) override
    {
        offered << candidate.url;
        return take;
    }
};

// The page tables belong to the class, not to a test, so an entry left behind would answer lookups
// in the next test. TearDown therefore removes one entry for each page noted in `pages`.
class TKAURLProtocolTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QUrl &page : pages)
            TKAURLProtocol::removePage(page);
    }
    // Registers the page with the fixture itself as the sender object. Tests that need another
    // sender call the protocol directly and must add to `pages` themselves.
    void addPage(Delegate *delegate, const QUrl &page)
    {
        TKAURLProtocol::addPage(delegate, this, page);
        pages << page;
    }
    // One element per table entry, not per address: a page added twice is listed twice, because
    // one removal takes out one entry.
    QList<QUrl> pages;
};

TEST_F(TKAURLProtocolTest, TwoRegistrationsAndOneUnregistrationLeaveTheClassRegistered)
{
    // The class may already be registered when this test starts, so the end state is compared with
    // this value and not with false.
    const bool before = TKAURLProtocol::isRegistered();
    TKAURLProtocol::registerProtocol();
    TKAURLProtocol::registerProtocol();
    TKAURLProtocol::unregisterProtocol();
    // Registrations are counted: two minus one leaves one, so the class stays registered until the
    // second call below.
    EXPECT_TRUE(TKAURLProtocol::isRegistered());
    TKAURLProtocol::unregisterProtocol();
    EXPECT_EQ(TKAURLProtocol::isRegistered(), before);
}

TEST_F(TKAURLProtocolTest, OnlyRegisteredPagesOverTheWebAreTakenOver)
{
    Delegate d;
    const QUrl page("http://127.0.0.1/page");
    addPage(&d, page);
    struct Case
    {
        const char *why;
        QUrl url;
        QUrl mainDocument;
        bool marked;
        bool taken;
    };
    // The picture's own address is not in the table; it is taken because its main document is. The
    // marked row has the same two addresses as the first, so the mark alone turns the answer
    // round.
    const Case kCases[] = {
        { "the page itself", page, page, false, true },
        { "a picture of the page", QUrl("http://127.0.0.1/a.png"), page, false, true },
        { "our own transfer, marked", page, page, true, false },
        { "another page", QUrl("http://127.0.0.1/other"), QUrl("http://127.0.0.1/other"), false, false },
        { "not the web", QUrl("ftp://127.0.0.1/page"), page, false, false },
        { "the fragment is no other page", QUrl("http://127.0.0.1/page#x"), QUrl("http://127.0.0.1/page#x"),
            false, true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TKAURLProtocol::canInitWithRequest(c.url, c.mainDocument, c.marked), c.taken);
    }
    // An observer or login entry alone takes nothing over.
    const QUrl watched("http://127.0.0.1/watched");
    TKAURLProtocol::addObserverDelegate(&d, watched);
    TKAURLProtocol::addLoginDelegate(&d, watched);
    EXPECT_FALSE(TKAURLProtocol::canInitWithRequest(watched, watched));
    TKAURLProtocol::removeObserverDelegateForRequest(watched);
    TKAURLProtocol::removeLoginDelegateForRequest(watched);
}

TEST_F(TKAURLProtocolTest, LookupsTakeTheFirstMatchAndTheSenderTheLast)
{
    Delegate first, second;
    const QUrl page("http://127.0.0.1/p");
    // The senders 1 and 2 are labels made into pointers, good only for comparing. They show which
    // of two entries for one page a lookup chose.
    TKAURLProtocol::addPage(&first, reinterpret_cast<const void *>(1), page);
    TKAURLProtocol::addPage(&second, reinterpret_cast<const void *>(2), page);
    pages << page << page;
    EXPECT_EQ(TKAURLProtocol::getDownloadDelegateForRequest(page), &first);
    EXPECT_EQ(TKAURLProtocol::getObserverDelegateForRequest(page), &first);
    EXPECT_EQ(TKAURLProtocol::getLoginDelegateForRequest(page), &first);
    EXPECT_EQ(TKAURLProtocol::getSenderObjectForRequest(page), reinterpret_cast<const void *>(2));
    // The earliest entry goes first, which leaves the one of `second`. TearDown still removes the
    // page twice; the extra removal finds nothing and changes nothing.
    TKAURLProtocol::removePage(page);
    EXPECT_EQ(TKAURLProtocol::getDownloadDelegateForRequest(page), &second) << "one removal, one entry";
    TKAURLProtocol::removePage(QUrl("http://127.0.0.1/never"));
    EXPECT_EQ(TKAURLProtocol::getDownloadDelegateForRequest(page), &second)
        << "an unknown page changes nothing";
    EXPECT_EQ(TKAURLProtocol::getDownloadDelegateForRequest(QUrl("http://127.0.0.1/q")), nullptr);
}

TEST_F(TKAURLProtocolTest, ResponsesGoToThePagesDownloadDelegateByKind)
{
    Delegate d;
    const QUrl page("http://127.0.0.1/b.pdf");
    addPage(&d, page);
    using R = TKAURLProtocol::Response;
    struct Case
    {
        const char *why;
        ui::WebDownloadCandidate candidate;
        QUrl mainDocument;
        bool take;
        R response;
        bool offered;
    };
    // The last row sets `take` to true, so its NotTaken cannot be the delegate's answer: the main
    // document differs from the response's address.
    const Case kCases[] = {
        { "a PDF of the page goes to its delegate", { page, "application/pdf", "b.pdf" }, page, true,
            R::Taken, true },
        { "the delegate may leave it", { page, "application/pdf", "b.pdf" }, page, false, R::NotTaken, true },
        { "HTML in capitals is a page", { page, "TEXT/HTML", "b.pdf" }, page, true, R::Page, false },
        { "a previewed book is a page",
            { QUrl("http://127.0.0.1/b.pdf?dl&preview"), "application/pdf", "b.pdf" },
            QUrl("http://127.0.0.1/b.pdf?dl&preview"), true, R::Page, false },
        { "no delegate for the page: taken", { QUrl("http://127.0.0.1/z.zip"), "application/zip", "z.zip" },
            QUrl("http://127.0.0.1/z.zip"), true, R::Taken, false },
        { "not the main document: never asked", { page, "application/pdf", "b.pdf" },
            QUrl("http://127.0.0.1/frame"), true, R::NotTaken, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // One delegate serves every row, so its answer and its list are set afresh; an old offer
        // would make a later row look asked.
        d.take = c.take;
        d.offered.clear();
        EXPECT_EQ(TKAURLProtocol::classifyResponse(c.candidate, c.mainDocument), c.response);
        // The response alone is not enough: Taken comes back both when the delegate accepts and
        // when the page has none.
        EXPECT_EQ(!d.offered.isEmpty(), c.offered);
    }
}

TEST_F(TKAURLProtocolTest, TrustedHostsAreRemovedIgnoringCaseAndMatchedExactly)
{
    TKAURLProtocol::addTrustedHost("Example.ORG");
    EXPECT_TRUE(TKAURLProtocol::isTrustedHost("Example.ORG"));
    EXPECT_FALSE(TKAURLProtocol::isTrustedHost("example.org")) << "the check compares exactly";
    TKAURLProtocol::removeTrustedHost("example.org");
    EXPECT_FALSE(TKAURLProtocol::isTrustedHost("Example.ORG")) << "removal ignores case";
}

TEST_F(TKAURLProtocolTest, TheChosenPersistenceIsTheNextDefault)
{
    // The default is shared by the whole class, so it is put back at the end for the tests that
    // follow.
    const auto before = TKAURLProtocol::defaultCredentialPersistence();
    TKAURLProtocol::setDefaultCredentialPersistence(ui::WebCredential::Persistence::Permanent);
    EXPECT_EQ(TKAURLProtocol::defaultCredentialPersistence(), ui::WebCredential::Persistence::Permanent);
    TKAURLProtocol::setDefaultCredentialPersistence(before);
}

TEST_F(TKAURLProtocolTest, TheLockNestsOnOneThreadAndKeepsOtherThreadsOut)
{
    TKAURLProtocol::lock();
    TKAURLProtocol::lock(); // again on this thread: no deadlock
    // Atomic because this thread reads it while the other may be writing it.
    std::atomic<bool> entered { false };
    std::thread other([&] {
        TKAURLProtocol::lock();
        entered = true;
        TKAURLProtocol::unlock();
    });
    TKAURLProtocol::unlock();
    // Still held once: the other thread waits. (It can only be seen not to enter.)
    EXPECT_FALSE(entered.load());
    // This has to come before the join: the other thread cannot finish without the lock, so
    // joining first would wait forever.
    TKAURLProtocol::unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    // Tables from many threads at once stay whole.
    Delegate d;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is copied since the loop goes on changing it; `d` may be a reference because it
        // outlives the joins below. Each thread uses its own addresses, 800 in all, so a removal
        // can only mean the entry just added.
        threads.emplace_back([t, &d] {
            for (int i = 0; i < 200; ++i) {
                const QUrl page(QStringLiteral("http://127.0.0.1/%1/%2").arg(t).arg(i));
                TKAURLProtocol::addPage(&d, nullptr, page);
                TKAURLProtocol::removePage(page);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_FALSE(TKAURLProtocol::hasDownloadDelegateForRequest(QUrl("http://127.0.0.1/0/0")));
}

} // namespace
