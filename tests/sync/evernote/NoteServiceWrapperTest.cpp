// The service wrapper against the test service on loopback: which store and token each call
// reaches, the linked notebooks' stores (public, shared, refused), and the addresses refused.
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "sync/evernote/Evernote.h"

#include <gtest/gtest.h>

#include <algorithm>

using vltest::FakeNoteService;

namespace {

// Runs the Evernote wrapper against a fake service and judges it by the calls the service
// recorded, with their shard and token, as well as by the values returned. callsNamed() picks the
// calls of one name out of that record. In these tests the account's own store is on shard "s1"
// and the linked stores that answer are on "s2". A test first fills the service, then builds a
// wrapper for its account, and reads the record after the calls it wants to judge.
std::vector<FakeNoteService::Served> callsNamed(const FakeNoteService &service, const std::string &call)
{
    std::vector<FakeNoteService::Served> out;
    // Goes through the record from front to back, so the retry test can compare the tokens it
    // finds as a sequence.
    for (const auto &served : service.served())
        if (served.call == call)
            out.push_back(served);
    return out;
}

} // namespace

TEST(NoteServiceWrapper, OwnTargetUsesTheAccountsStoreAndToken)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    const std::string notebook = service.addNotebook("Reading", "Vellorance");
    const std::string note = service.addNote(notebook, "A note", "<en-note>hello</en-note>");
    Evernote wrapper(vltest::accountOf(service));
    const auto notebooks = wrapper.listNotebooks();
    ASSERT_EQ(notebooks.size(), 1u);
    EXPECT_EQ(notebooks[0].name, "Reading");
    const edam::Note read = wrapper.getNote(wrapper.ownTarget(), note, true, false);
    EXPECT_EQ(read.content, "<en-note>hello</en-note>");
    // Covers the listing and the note fetch made so far. userName() is asked after this loop, so a
    // call it might make is not held to this shard and token.
    for (const auto &served : service.served()) {
        EXPECT_EQ(served.shard, "s1") << served.call;
        EXPECT_EQ(served.token, FakeNoteService::kToken) << served.call;
    }
    EXPECT_EQ(wrapper.userName(), QString::fromLatin1(FakeNoteService::kUserName));
}

TEST(NoteServiceWrapper, ContentAndRecognitionNoFetchNoData)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    const std::string note
        = service.addNote(service.addNotebook("Reading", "Vellorance"), "Picture", "<en-note/>");
    service.addResource(note, "image/png", "PNGBYTES");
    Evernote wrapper(vltest::accountOf(service));
    // The first two flags go to getNote(); the other three say which parts of the answer must be
    // filled.
    struct Case
    {
        bool content, recognition;
        bool hasContent, hasData, hasRecognition;
    };
    // All four combinations of the two flags. The resource bytes follow the content flag: { true,
    // false } brings the text and the image bytes but leaves the recognition empty.
    for (const Case &c :
        { Case { false, false, false, false, false }, Case { true, false, true, true, false },
            Case { false, true, false, false, true }, Case { true, true, true, true, true } }) {
        const edam::Note read = wrapper.getNote(wrapper.ownTarget(), note, c.content, c.recognition);
        // The resource is listed even when both flags are off; what the flags change is whether
        // its bodies are filled.
        ASSERT_EQ(read.resources.size(), 1u);
        EXPECT_EQ(!read.content.empty(), c.hasContent) << c.content << c.recognition;
        EXPECT_EQ(!read.resources[0].data.body.empty(), c.hasData) << c.content << c.recognition;
        EXPECT_EQ(!read.resources[0].recognition.body.empty(), c.hasRecognition)
            << c.content << c.recognition;
    }
}

TEST(NoteServiceWrapper, PublicLinkedNotebookGivesTheEmptyToken)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    service.addPublicNotebook("open-shelf", "public-notebook-guid");
    // The share key is left empty and the name given to addPublicNotebook() is passed instead,
    // which sends the wrapper down the public route.
    const std::string linked = service.addLinkedNotebook("Open shelf", {}, "open-shelf");
    Evernote wrapper(vltest::accountOf(service));
    const auto store = wrapper.setLinkedNotestore(linked);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->notebookGuid, "public-notebook-guid");
    EXPECT_EQ(store->target.token, "") << "a public notebook is read with the empty token, not the account's";
    const auto publicCalls = callsNamed(service, "getPublicNotebook");
    ASSERT_EQ(publicCalls.size(), 1u);
    EXPECT_EQ(publicCalls[0].shard, "s2");
}

TEST(NoteServiceWrapper, RefusedShareIsRetriedOnceWithTheEmptyToken)
{
    // acceptsAccount decides whether the share takes the account's token; tokensTried is the exact
    // sequence of tokens the service must then have seen.
    struct Case
    {
        bool acceptsAccount;
        std::vector<std::string> tokensTried;
    };
    for (const Case &c :
        { Case { true, { FakeNoteService::kToken } }, Case { false, { FakeNoteService::kToken, "" } } }) {
        // A new service for each case, so the calls of the first case are not counted in the
        // second.
        FakeNoteService service;
        ASSERT_TRUE(service.isRunning());
        FakeNoteService::Share share;
        share.notebookGuid = "shared-notebook-guid";
        share.acceptsAccountToken = c.acceptsAccount;
        service.addShare("key-1", share);
        const std::string linked = service.addLinkedNotebook("Shared", "key-1");
        Evernote wrapper(vltest::accountOf(service));
        const auto store = wrapper.setLinkedNotestore(linked);
        ASSERT_TRUE(store.has_value());
        EXPECT_EQ(store->notebookGuid, "shared-notebook-guid");
        // Both cases end with the same notebook and token, so the list of tokens tried below is
        // what tells a direct success from a retry.
        EXPECT_EQ(store->target.token, "share-token");
        std::vector<std::string> tried;
        for (const auto &served : callsNamed(service, "authenticateToSharedNotebook"))
            tried.push_back(served.token);
        EXPECT_EQ(tried, c.tokensTried);
        // The linked store answers with the share's token, and the account's store is untouched.
        const auto tags = callsNamed(service, "getSharedNotebookByAuth");
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].token, "share-token");
        EXPECT_EQ(tags[0].shard, "s2");
    }
}

// Two misses come before the hit, yet one listing is recorded: a guid that is not found must also
// be answered from the list already fetched.
TEST(NoteServiceWrapper, GetLinkedNotebookListsAtMostOnce)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    const std::string linked = service.addLinkedNotebook("Shared", "key-1");
    Evernote wrapper(vltest::accountOf(service));
    EXPECT_FALSE(wrapper.getLinkedNotebook("no-such-guid").has_value());
    EXPECT_FALSE(wrapper.getLinkedNotebook("no-such-guid").has_value());
    const auto found = wrapper.getLinkedNotebook(linked);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->shareName, "Shared");
    EXPECT_EQ(callsNamed(service, "listLinkedNotebooks").size(), 1u);
}

TEST(NoteServiceWrapper, LinkedStoreOffTheServiceIsRefusedAndGetsNoToken)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    FakeNoteService::Share share;
    share.notebookGuid = "shared-notebook-guid";
    service.addShare("key-1", share);
    // Plain HTTP to another host, HTTPS to a host that is not the service's, another loopback port.
    for (const std::string &url : { std::string("http://notes.example.org/shard/s2/notestore"),
             std::string("https://notes.example.org/shard/s2/notestore"),
             std::string("http://127.0.0.1:1/shard/s2/notestore") }) {
        // Empties the record so that the check for no authentication call speaks of this address
        // alone.
        service.clearServed();
        const std::string linked = service.addLinkedNotebook("Elsewhere", "key-1", {}, url);
        // A wrapper lists the linked notebooks at most once, so one kept from the previous turn
        // could miss the record just added.
        Evernote wrapper(vltest::accountOf(service));
        EXPECT_FALSE(wrapper.setLinkedNotestore(linked).has_value()) << url;
        // The same refusal shows in two ways: setLinkedNotestore() answers with nothing, while
        // getLinkedSyncState() throws. The dereference relies on the linked record having been
        // added above.
        EXPECT_THROW(wrapper.getLinkedSyncState(*wrapper.getLinkedNotebook(linked)), edam::EDAMUserException)
            << url;
        EXPECT_TRUE(callsNamed(service, "authenticateToSharedNotebook").empty()) << url;
        service.removeLinkedNotebook(linked);
    }
}

TEST(NoteServiceWrapper, ScriptedFailuresReachTheCaller)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    Evernote wrapper(vltest::accountOf(service));
    // Code 19 must arrive as RATE_LIMIT_REACHED and 42 as its rateLimitDuration.
    FakeNoteService::Failure rate { FakeNoteService::Failure::SystemError, 19, 42 };
    service.failNext("getSyncState", rate);
    try {
        wrapper.getSyncState();
        // Reached when getSyncState() returns normally; without it a swallowed error would let the
        // test pass.
        FAIL() << "the rate limit reaches the caller";
    } catch (const edam::EDAMSystemException &e) {
        EXPECT_EQ(e.errorCode, edam::EDAMErrorCode::RATE_LIMIT_REACHED);
        EXPECT_EQ(e.rateLimitDuration, 42);
    }
    service.failNext("listNotebooks", { FakeNoteService::Failure::Dropped });
    EXPECT_THROW(wrapper.listNotebooks(), apache::thrift::TException);
    // Made after the dropped call, so this answer does not depend on the connection that broke.
    Evernote again(vltest::accountOf(service));
    EXPECT_EQ(again.getSyncState().updateCount, service.updateCount()) << "a new connection answers again";
}
