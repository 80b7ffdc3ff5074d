// The note pass of one notebook against the test service: what the service and the store hold
// after it (every note once, merged field by field, deletions carried both ways, links between
// notes), what an unchanged pass asks of the service, and how failures leave both sides (the rate
// limit, a refused body, a read-only shared notebook, a pass that fails halfway).
#include "sync/evernote/NoteSyncOperation.h"

#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Context.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"
#include "sync/evernote/NoteEnmlEncoder.h"
#include "sync/evernote/NoteTransfer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using vltest::FakeNoteService;

namespace {

// Runs NoteSyncOperation between a local store in a temporary folder and a fake service, then
// reads both sides back. The fixture makes that store the current one for the process; addTopic()
// and addNote() fill and save it, pass() runs one operation to its end, and remote() finds the
// service's version of a note through the id kept on the local one. A mark reported by one pass is
// kept in m_reports for the next, so the number and order of passes in a test matter. Several
// tests script a failure and expect a later pass to catch up.
const QString kPassBook = QStringLiteral("fedcba9876543210fedcba9876543210");

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// std::count_if answers in the iterators' difference type; the cast lets the checks compare it
// with plain int numbers.
int countCalls(const std::vector<FakeNoteService::Served> &served, const std::string &call)
{
    return int(
        std::count_if(served.begin(), served.end(), [&call](const auto &s) { return s.call == call; }));
}

} // namespace

// GoogleTest builds a new fixture object for each test, so the service, the folder and the reports
// start afresh, and no test can rely on a pass run by another.
class NoteSyncPassTest : public ::testing::Test
{
protected:
    // The services are made current before the shared model tool is fetched. A failed ASSERT in
    // here makes GoogleTest skip the test body, but TearDown() still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        const QString home = QString::fromStdString(vltest::makeTempDir("noteservice-pass"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        AppStoreServices::setCurrent(m_services.get());
        m_tool = CvModelTool::sharedInstance();
    }
    void TearDown() override
    {
        // The process-wide pointer is cleared before the object it points to is destroyed, so it
        // is not left dangling. After a failed SetUp() m_services may be null, and reset() accepts
        // that.
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
    }
    NoteServiceAccount account() const { return vltest::accountOf(m_service); }
    store::Context &context() { return *m_tool->managedObjectContext(); }
    // The new topic has no service id, so it is unbound until a pass makes a notebook for it or
    // the test sets an id itself.
    std::shared_ptr<CvTopic> addTopic(const QString &id)
    {
        auto topic = store::recordCast<CvTopic>(context().insertNewObject(entity::kTopic));
        topic->setTopicid(id);
        topic->setTitle(QStringLiteral("Optics ") + id);
        // addNote() uses the same book, and a note taken over from the service is expected to
        // receive it too.
        topic->setLocalbookmd5(kPassBook);
        topic->setValue(attr::kSyncmode, 2);
        save();
        return topic;
    }
    // The comment becomes the first item of the note's list, which is where tests read it back.
    // The note is saved before it is returned, so a later change to it needs its own save().
    std::shared_ptr<CvBookNote> addNote(const QString &topicid, const QString &id, const QString &comment)
    {
        auto note = store::recordCast<CvBookNote>(context().insertNewObject(entity::kBookNote));
        note->setNoteid(id);
        note->setTopicid(topicid);
        note->setBookmd5(kPassBook);
        note->setNotetitle(QStringLiteral("Note ") + id);
        note->setStartpage(4);
        note->setStartpos(QStringLiteral("1.0,2.0"));
        note->setHighlight_text(QStringLiteral("Excerpt of ") + id);
        note->setNotesAndUpdateMediaList(
            { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", comment } } });
        save();
        return note;
    }
    // A failed ASSERT returns from save() alone: the failure is recorded, but the calling test
    // carries on.
    void save() { ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored()); }
    // Runs one pass and answers what it reported at its end (empty when it reported nothing).
    QVariantMap pass(const QString &topicid)
    {
        // Remembered so that a report from an earlier pass is not taken for this one's. With two
        // reports before and two after, the answer is an empty map.
        const int before = int(m_reports.passes.size());
        fnd::OperationQueue queue;
        auto operation = std::make_shared<NoteSyncOperation>(topicid, m_reports, account());
        queue.addOperation(operation);
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // After a timeout the queue is still waited for below.
        EXPECT_TRUE(vltest::waitUntil([&] { return operation->isFinished(); }, 60000));
        queue.waitUntilAllOperationsAreFinished();
        // Delivers events still queued for this thread before the reports are counted.
        QCoreApplication::processEvents();
        if (int(m_reports.passes.size()) == before)
            return {};
        const QVariantMap last = m_reports.passes.last();
        // A pass that reports no mark leaves the previous one in place, so the next pass starts
        // from the last mark that was reported.
        if (last.contains("mark"))
            m_reports.marks.insert(topicid,
                QVariantMap {
                    { "mark", last.value("mark") }, { "notebookGuid", last.value("notebookGuid") } });
        return last;
    }
    // For notes that a pass created here: the test does not know their local ids and picks them
    // out by their service id.
    QList<std::shared_ptr<CvBookNote>> notesOf(const QString &topicid)
    {
        return StoreQuery(
            m_tool->managedObjectContext(), entity::kBookNote, QStringLiteral("topicid = %@"), { topicid })
            .as<CvBookNote>();
    }
    std::shared_ptr<CvBookNote> local(const QString &id) { return m_tool->getNoteFromId(id); }
    // Empty while the topic is unbound. The topic itself must exist, since the result of the
    // lookup is dereferenced at once.
    std::string notebookOf(const QString &topicid)
    {
        return m_tool->getTopicFromId(topicid)->string(attr::kEvernoteid).toStdString();
    }
    // The service note of a local note.
    edam::Note remote(const QString &noteid)
    {
        const auto note = local(noteid);
        const std::string guid = note ? note->evernoteid().toStdString() : std::string();
        for (const edam::Note &n : m_service.notes(notebookOf(note->topicid()), true))
            if (n.guid == guid)
                return n;
        // No match gives a default note with an empty guid, so a test that goes on to use the guid
        // should check it first.
        return {};
    }
    // Compares the two hashes stored on the note with those computed from its present values, and
    // also asks for a service id. A note that was edited but not sent fails on a hash; one that
    // was never sent fails on the empty id.
    bool inStep(const QString &noteid)
    {
        const auto note = local(noteid);
        return note && note->synchash() == note->contentHash() && note->syncapphash() == note->appHash()
            && !note->evernoteid().isEmpty();
    }
    // The name under which the app data of a note is stored on the service, and also the first
    // part of the content classes checked below.
    std::string appKey() const { return FakeNoteService::kConsumerKey; }
    const std::string m_stackName = localized("AppName").toStdString();

    FakeNoteService m_service;
    vltest::RecordedReports m_reports;
    std::unique_ptr<AppStoreServices> m_services;
    CvModelTool *m_tool = nullptr;
};

TEST_F(NoteSyncPassTest, AFirstPassMakesTheNotebookAndSendsEveryNoteOnce)
{
    addTopic("T1");
    // The "#exam_2" in the comment must reach the service as the tag "exam_2", without the "#".
    addNote("T1", "A", "first #exam_2");
    addNote("T1", "B", "second");
    const QVariantMap done = pass("T1");
    // Two, although the cover note is created as well: the cover is not counted as an upload.
    EXPECT_EQ(done.value("upload").toInt(), 2);
    const std::string guid = notebookOf("T1");
    ASSERT_FALSE(guid.empty());
    const auto notebook = m_service.notebook(guid);
    ASSERT_TRUE(notebook.has_value());
    EXPECT_EQ(notebook->name, "Optics T1");
    EXPECT_EQ(notebook->stack, localized("AppName").toStdString());
    // Notes without a content class are the user's own. Any other note must be the cover, so a
    // note sent twice would bring this to 3 and an unexpected class would fail in the loop.
    int ordinary = 0;
    for (const edam::Note &n : m_service.notes(guid)) {
        if (n.attributes.contentClass.empty())
            ++ordinary;
        else
            EXPECT_EQ(n.attributes.contentClass, appKey() + ".Corvane.Cov");
    }
    EXPECT_EQ(ordinary, 2) << "each note once, beside the cover note";
    const edam::Note a = remote("A");
    EXPECT_EQ(a.title, "Note A");
    EXPECT_NE(a.content.find("Excerpt of A"), std::string::npos);
    EXPECT_EQ(a.tagNames, std::vector<std::string> { "exam_2" });
    // The app data carries the local id, which ties the service note to the one here.
    const auto entry = m_service.appDataEntry(a.guid, appKey());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(NoteTransfer::appDataFromJson(*entry).value("noteid").toString(), QStringLiteral("A"));
    EXPECT_TRUE(inStep("A") && inStep("B"));
    EXPECT_TRUE(m_tool->getNoteSyncFromId("A")) << "a last-synced copy is kept";
}

TEST_F(NoteSyncPassTest, AnUnchangedPassListsOnePageEachAndFetchesOneNote)
{
    addTopic("T2");
    addNote("T2", "A", "one");
    addNote("T2", "B", "two");
    pass("T2");
    // The first pass creates the notes and the second meets the service as the first left it. The
    // third alone is measured, once the record has been cleared.
    pass("T2");
    m_service.clearServed();
    const QVariantMap done = pass("T2");
    EXPECT_EQ(done.value("upload").toInt(), 0);
    EXPECT_EQ(done.value("download").toInt(), 0);
    const auto served = m_service.served();
    EXPECT_EQ(countCalls(served, "findNotesMetadata"), 2) << "one page of the trash, one of the active notes";
    // Not zero: one note is still fetched in full when nothing has changed. Fetching both A and B
    // again would give at least two.
    EXPECT_EQ(countCalls(served, "getNote"), 1);
    for (const char *write : { "createNote", "updateNote", "setNoteApplicationDataEntry", "deleteNote" })
        EXPECT_EQ(countCalls(served, write), 0) << write;
}

// No field is changed on both sides, so there is a single right result. Taking either side whole
// would lose the new comment, or the new title and style.
TEST_F(NoteSyncPassTest, ChangesOnBothSidesMergeFieldByField)
{
    addTopic("T3");
    addNote("T3", "A", "comment");
    pass("T3");
    // The service changes the title and the style; here the comment changes.
    const edam::Note sent = remote("A");
    // The generated setter also marks the optional field as present, which a plain assignment to
    // n.title would not do.
    m_service.editNote(sent.guid, [](edam::Note &n) { n.__set_title("Renamed there"); });
    // The stored entry is read, one key is replaced and the whole map is written back, so that the
    // other keys, such as the note id, survive.
    QVariantMap app = NoteTransfer::appDataFromJson(*m_service.appDataEntry(sent.guid, appKey()));
    app.insert("highlight_style", "3");
    m_service.setAppDataEntry(sent.guid, appKey(), NoteTransfer::appDataJson(app).toStdString());
    auto note = local("A");
    note->setNotesAndUpdateMediaList(
        { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "changed here" } } });
    save();

    pass("T3");
    // Looked up again, so that the checks read what the pass left in the store.
    note = local("A");
    EXPECT_EQ(note->notetitle(), QStringLiteral("Renamed there"));
    EXPECT_EQ(note->highlight_style(), QStringLiteral("3"));
    EXPECT_EQ(CvBookNote::itemText(note->notes().first().toMap()), QStringLiteral("changed here"));
    EXPECT_TRUE(inStep("A"));
    const edam::Note merged = remote("A");
    EXPECT_NE(merged.content.find("changed here"), std::string::npos) << "the merged note went up";
    EXPECT_EQ(merged.title, "Renamed there");
}

// Three notes cover the three ways of disappearing, and "Kept" shows that a pass with deletions
// leaves the others alone.
TEST_F(NoteSyncPassTest, DeletionsTravelBothWays)
{
    addTopic("T4");
    addNote("T4", "Gone-there", "x");
    addNote("T4", "Gone-here", "y");
    addNote("T4", "Changed-there-gone-here", "z");
    addNote("T4", "Kept", "k");
    pass("T4");
    // The ids are read while the local notes exist: remote() goes through the local note and could
    // not find them after the deletions below.
    const std::string goneThere = remote("Gone-there").guid;
    const std::string goneHere = remote("Gone-here").guid;
    const std::string changedThere = remote("Changed-there-gone-here").guid;
    // Trashed on the service; deleted here; changed there but deleted here.
    m_service.editNote(goneThere, [](edam::Note &n) { n.__set_active(false); });
    // This edit competes with the local deletion of the same note. The deletion has to win on both
    // sides.
    m_service.editNote(changedThere, [](edam::Note &n) { n.__set_title("edited there"); });
    m_tool->deleteBookNote("Gone-here");
    m_tool->deleteBookNote("Changed-there-gone-here");
    save();

    pass("T4");
    EXPECT_FALSE(local("Gone-there")) << "trashed there: deleted here";
    EXPECT_FALSE(local("Changed-there-gone-here")) << "deleted here: not brought back";
    EXPECT_TRUE(local("Kept"));
    for (const edam::Note &n : m_service.notes(notebookOf("T4"), true)) {
        if (n.guid == goneHere || n.guid == changedThere)
            EXPECT_FALSE(n.active) << "moved to the service's trash";
    }
}

// The counterpart of "Gone-there" in the deletion test: the note is trashed on the service in the
// same way, but with no last-synced copy here the local note stays.
TEST_F(NoteSyncPassTest, ABoundNoteWithoutCopyIsNotDeletedWhenTrashedRemotely)
{
    addTopic("T5");
    addNote("T5", "A", "a");
    pass("T5");
    // Sent by a pass that did not get to write its copy.
    context().deleteObject(m_tool->getNoteSyncFromId("A"));
    save();
    // Removing the copy leaves the service id on the note itself, so remote() still finds it.
    m_service.editNote(remote("A").guid, [](edam::Note &n) { n.__set_active(false); });
    pass("T5");
    EXPECT_TRUE(local("A"));
}

// The topic has no notes to send, so the pass leaves it unbound, and with no mark reported pass()
// has nothing to keep for a next one.
TEST_F(NoteSyncPassTest, AnUnboundEmptyNotebookEndsWithoutNotes)
{
    addTopic("T6");
    const QVariantMap done = pass("T6");
    EXPECT_EQ(done.value("usn").toInt(), 0);
    EXPECT_FALSE(done.contains("mark"));
    EXPECT_TRUE(notebookOf("T6").empty()) << "nothing made on the service";
}

TEST_F(NoteSyncPassTest, ANoteOfAnotherClientIsTakenOverWithANewIdentity)
{
    addTopic("T7");
    addNote("T7", "A", "a");
    // Binds the topic first; before that there is no notebook on the service to put the foreign
    // note into.
    pass("T7");
    // The "[web] " prefix must disappear from the title, and the rule between the two parts must
    // split the body into two items, "first" and "second".
    const std::string guid = m_service.addNote(notebookOf("T7"), "[web] Written elsewhere",
        NoteEnmlEncoder::header().toStdString() + "<div>first</div><div><hr/></div>second" + "</en-note>");
    pass("T7");
    const auto notes = notesOf("T7");
    std::shared_ptr<CvBookNote> other;
    for (const auto &n : notes)
        if (n->evernoteid() == qs(guid))
            other = n;
    ASSERT_TRUE(other);
    EXPECT_EQ(other->notetitle(), QStringLiteral("Written elsewhere"));
    EXPECT_EQ(other->bookmd5(), kPassBook);
    // The note gets time 0 as its highlight date, not the time at which it was fetched.
    EXPECT_EQ(other->highlight_date().toMSecsSinceEpoch(), 0);
    QStringList texts;
    for (const QVariant &item : other->notes())
        texts << CvBookNote::itemText(item.toMap());
    EXPECT_EQ(texts, (QStringList { "first", "second" }));
}

// The local note stays in its topic although its service note has left the notebook. Once it
// changes, the pass creates a second service note and binds the local one to that.
TEST_F(NoteSyncPassTest, ANoteMovedToAnotherNotebookIsSentAnewAtItsNextChange)
{
    addTopic("T8");
    addNote("T8", "A", "a");
    pass("T8");
    // Kept from before the move, to show later that the local note is bound to a different one.
    const std::string moved = remote("A").guid;
    const std::string elsewhere = m_service.addNotebook("Elsewhere", "");
    m_service.editNote(moved, [&](edam::Note &n) { n.__set_notebookGuid(elsewhere); });
    auto note = local("A");
    note->setNotetitle(QStringLiteral("changed"));
    save();
    pass("T8");
    EXPECT_NE(local("A")->evernoteid().toStdString(), moved);
    // remote() searches the topic's own notebook, so finding the new title also proves where the
    // new note was made.
    EXPECT_EQ(remote("A").title, "changed");
    EXPECT_EQ(m_service.notes(elsewhere).size(), 1u) << "the moved note is left alone";
}

TEST_F(NoteSyncPassTest, ParentsLinkTheirChildrenCreatedInTheSamePass)
{
    addTopic("T9");
    auto parent = addNote("T9", "P", "parent");
    addNote("T9", "C", "child");
    // The link is stored as the child's local id, while the service needs the child's guid. That
    // guid does not exist until the child has been created, which is what makes the order of the
    // two notes matter.
    parent->setMindlinks(QStringLiteral("C"));
    parent->setValue(attr::kUsn, 5); // listed before its child
    save();
    pass("T9");
    const std::string child = remote("C").guid;
    ASSERT_FALSE(child.empty());
    // The link holds the user id, the shard and then the child's guid twice.
    EXPECT_NE(
        remote("P").content.find("evernote:///view/42/s1/" + child + "/" + child + "/"), std::string::npos);
    // Filling in the link must not leave the parent looking changed, or the next pass would send
    // it again.
    EXPECT_TRUE(inStep("P"));

    // The service's parent drops its link: the child list here follows.
    m_service.editNote(remote("P").guid, [](edam::Note &n) {
        n.__set_content(NoteEnmlEncoder::header().toStdString() + "parent" + "</en-note>");
    });
    pass("T9");
    EXPECT_TRUE(local("P")->mindlinks().isEmpty());
}

TEST_F(NoteSyncPassTest, ARefusedBodyStaysDirtyAndIsReported)
{
    addTopic("T10");
    addNote("T10", "A", "a");
    addNote("T10", "B", "b");
    // The last value lets one createNote call through before the failure. The cover takes that
    // call, so the first ordinary note is the one refused.
    m_service.failNext(
        "createNote", { FakeNoteService::Failure::UserError, 11, 0, 1 }); // the cover goes first
    pass("T10");
    ASSERT_EQ(m_reports.errors.size(), 1);
    // The test does not assume whether A or B was refused; it takes the id from the report.
    const QString refused = m_reports.errors.first().value("noteid").toString();
    EXPECT_EQ(m_reports.errors.first().value("code").toInt(), 11);
    EXPECT_FALSE(inStep(refused));
    // The scripted failure is used up and the note is not touched in between, so it can be sent
    // now only because it was left out of step.
    pass("T10");
    EXPECT_TRUE(inStep(refused)) << "sent by the next pass";
}

TEST_F(NoteSyncPassTest, TheRateLimitFinishesLocallyAndHandsTheWaitOver)
{
    addTopic("T11");
    addNote("T11", "A", "a");
    pass("T11");
    // Gives the pass work in both directions: this note has to be fetched and B has to be sent.
    // The limit then strikes at the sending.
    const std::string guid = m_service.addNote(
        notebookOf("T11"), "from elsewhere", NoteEnmlEncoder::header().toStdString() + "text" + "</en-note>");
    addNote("T11", "B", "b");
    // Code 19 is the rate limit, and the 30 must come back unchanged as the reported wait.
    m_service.failNext("createNote", { FakeNoteService::Failure::SystemError, 19, 30 });
    const QVariantMap done = pass("T11");
    // Empty means that no report was added, so pass() also leaves the stored mark as it was.
    EXPECT_TRUE(done.isEmpty()) << "no end report";
    EXPECT_EQ(m_reports.rateLimit, 30);
    std::shared_ptr<CvBookNote> fetched;
    for (const auto &n : notesOf("T11"))
        if (n->evernoteid() == qs(guid))
            fetched = n;
    // What was fetched must be kept although the same pass could not send B.
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(m_tool->getNoteSyncFromId(fetched->noteid())) << "copies are written";
    pass("T11");
    EXPECT_TRUE(inStep("B"));
}

// Guards the mark kept between passes: it may not move past changes that were listed but not yet
// fetched.
TEST_F(NoteSyncPassTest, APassFailingHalfwayIsFollowedByOneThatFetchesTheOlderChanges)
{
    addTopic("T12");
    addNote("T12", "A", "a");
    pass("T12");
    const std::string nb = notebookOf("T12");
    std::vector<std::string> added;
    for (int i = 0; i < 3; ++i)
        added.push_back(m_service.addNote(nb, "remote " + std::to_string(i),
            NoteEnmlEncoder::header().toStdString() + "r" + std::to_string(i) + "</en-note>"));
    // The second full fetch breaks the connection.
    m_service.failNext("getNote", { FakeNoteService::Failure::Dropped, 0, 0, 1 });
    // One full fetch succeeds and the next one breaks, so some of the three notes are still
    // missing here.
    pass("T12");
    // Meanwhile this computer sends something new.
    addNote("T12", "B", "b");
    // Sending B gives the service a change newer than the notes still to be fetched. If the mark
    // jumped to that change, the older ones would be skipped for good.
    pass("T12");
    int found = 0;
    // Adds 1 for a local note bound to one of the three. A missing note would give 2 and a
    // duplicate 4.
    for (const auto &n : notesOf("T12"))
        found += std::count(added.begin(), added.end(), n->evernoteid().toStdString());
    EXPECT_EQ(found, 3) << "every remote note arrived once";
}

TEST_F(NoteSyncPassTest, AReadOnlySharedNotebookBringsTheServiceVersionsBack)
{
    const std::string theirs = m_service.addNotebook("Their notebook", "");
    FakeNoteService::Share share;
    share.notebookGuid = theirs;
    share.writable = false;
    m_service.addShare("ro-key", share);
    const std::string record = m_service.addLinkedNotebook("Shared", "ro-key");
    const std::string guid = m_service.addNote(
        theirs, "Their note", NoteEnmlEncoder::header().toStdString() + "their text" + "</en-note>");
    auto topic = addTopic("T13");
    // The topic is bound to the linked-notebook record, not to the notebook behind it, and the
    // link flag says how the id is to be read.
    topic->setString(attr::kEvernoteid, qs(record));
    topic->setValue(attr::kIslink, true);
    // Taken after the other fields are set, so the topic itself counts as unchanged and the pass
    // deals with the note alone.
    topic->setString(attr::kSynchash, topic->contentHash());
    save();
    pass("T13");
    std::shared_ptr<CvBookNote> note;
    for (const auto &n : notesOf("T13"))
        if (n->evernoteid() == qs(guid))
            note = n;
    ASSERT_TRUE(note);
    // Changed on both sides; the user may only read.
    note->setNotesAndUpdateMediaList(
        { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "mine" } } });
    save();
    m_service.editNote(guid, [](edam::Note &n) {
        n.__set_content(NoteEnmlEncoder::header().toStdString() + "their new text" + "</en-note>");
    });
    const QVariantMap done = pass("T13");
    EXPECT_TRUE(done.value("islink").toBool());
    // The id from the first pass is used to look the note up again, so the text comes from the
    // store after the conflict was settled.
    note = m_tool->getNoteFromId(note->noteid());
    EXPECT_EQ(CvBookNote::itemText(note->notes().first().toMap()), QStringLiteral("their new text"));
    // Read through the notebook's own guid, because notebookOf() would give the id of the linked
    // record.
    for (const edam::Note &n : m_service.notes(theirs))
        EXPECT_EQ(n.content.find("mine"), std::string::npos);
}

TEST_F(NoteSyncPassTest, MembersActivityBecomesRowsOnceEach)
{
    addTopic("T20");
    addNote("T20", "A", "a");
    pass("T20");
    // Activity lines name a note by the first 8 characters of its service id, so the prefix is cut
    // from the real one.
    const std::string prefix = remote("A").guid.substr(0, 8);
    // One activity line is a JSON array of strings, escaped because it sits inside XML text, and
    // closed with a line break element.
    const auto line = [](const QStringList &fields) {
        return NoteEnmlEncoder::escapeText(QString::fromUtf8(
                   QJsonDocument(QJsonArray::fromStringList(fields)).toJson(QJsonDocument::Compact)))
            + QStringLiteral("<br/>");
    };
    // Four lines that must give two rows: the second repeats the time of the first and is dropped,
    // the third has a time of its own, and the last is not JSON and is passed over.
    QString body = line({ "240101120000", "newnote", QString::fromStdString(prefix), "hello", "", "" })
        + line({ "240101120000", "edit", "", "the same time again", "", "" })
        + line({ "240102120000", "paint", "", "", "paint|abc|10", "" }) + QStringLiteral("not a line<br/>");
    // The part of the title before the dot becomes the author of the rows, here "sharer".
    const std::string activity = m_service.addNote(notebookOf("T20"), "sharer.activitystream",
        (NoteEnmlEncoder::header() + body + NoteEnmlEncoder::footer()).toStdString());
    // The content class is what marks this as an activity note. The setter inside attributes marks
    // the inner field alone, so the outer flag is set by hand for the attributes to count as
    // present.
    m_service.editNote(activity, [this](edam::Note &n) {
        n.attributes.__set_contentClass(appKey() + ".Corvane.Act");
        n.__isset.attributes = true;
    });
    pass("T20");
    auto rows = m_tool->searchActivities(QStringLiteral("T20"), 0, 0, false);
    ASSERT_EQ(rows.size(), 2) << "one row per time";
    // The rows are sorted by time first, so that at(0) and at(1) do not depend on the order in
    // which the search returns them.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a->value(attr::kTime).toDateTime() < b->value(attr::kTime).toDateTime();
    });
    EXPECT_EQ(rows.at(0)->string(attr::kNoteid), QStringLiteral("A"))
        << "an 8-character prefix finds the note";
    EXPECT_EQ(rows.at(0)->string(attr::kAuthor), QStringLiteral("sharer"));
    EXPECT_EQ(rows.at(0)->string(attr::kNewtext), QStringLiteral("hello"));
    EXPECT_TRUE(rows.at(1)->string(attr::kNoteid).isEmpty()) << "an empty id names no note";
    EXPECT_FALSE(rows.at(1)->value(attr::kNewmedia).isValid()) << "\"paint\" with three parts: no media";

    m_service.clearServed();
    // Nothing was added to the activity note, so the count must stay at 2; a second reading may
    // not repeat rows.
    pass("T20");
    EXPECT_EQ(m_tool->searchActivities(QStringLiteral("T20"), 0, 0, false).size(), 2);
    // The old lines are sent again together with one new time, so a total of 3 shows that just the
    // new line became a row.
    body += line({ "240103120000", "newnote", "", "later", "", "" });
    m_service.editNote(activity, [&](edam::Note &n) {
        n.__set_content((NoteEnmlEncoder::header() + body + NoteEnmlEncoder::footer()).toStdString());
    });
    pass("T20");
    EXPECT_EQ(m_tool->searchActivities(QStringLiteral("T20"), 0, 0, false).size(), 3)
        << "read again once it grew";
}

TEST_F(NoteSyncPassTest, LongTitlesMakeNamesWithinTheServicesLimit)
{
    const QString title = QString(120, QLatin1Char('x'));
    auto topic = addTopic("T21");
    topic->setTitle(title);
    save();
    // Occupies the name that cutting the 120-character title to 100 would give, which forces the
    // pass to pick another.
    m_service.addNotebook(std::string(100, 'x'), m_stackName);
    addNote("T21", "A", "a");
    pass("T21");
    const auto notebook = m_service.notebook(notebookOf("T21"));
    ASSERT_TRUE(notebook.has_value());
    // The suffix has to fit inside the limit: 98 characters of the title and "_2" make exactly
    // 100.
    EXPECT_EQ(notebook->name, std::string(98, 'x') + "_2");
    EXPECT_LE(notebook->name.size(), 100u);
}

TEST_F(NoteSyncPassTest, LinksReceivedByAFailedPassAreAppliedByTheNext)
{
    addTopic("T22");
    addNote("T22", "A", "a");
    pass("T22");
    const std::string nb = notebookOf("T22");
    const std::string child
        = m_service.addNote(nb, "Child", NoteEnmlEncoder::header().toStdString() + "c</en-note>");
    // The same user id and shard that the service's own links use, so the parent's body holds a
    // link the pass can recognise.
    NoteEnmlEncoder::LinkBase base { FakeNoteService::kUserId, QStringLiteral("s1") };
    const std::string parent = m_service.addNote(nb, "Parent",
        (NoteEnmlEncoder::header() + QStringLiteral("p")
            + NoteEnmlEncoder::linkElement({ QString::fromStdString(child), QStringLiteral("Child") }, base)
            + NoteEnmlEncoder::footer())
            .toStdString());
    // The parent arrives, then the connection breaks before the child.
    m_service.failNext("getNote", { FakeNoteService::Failure::Dropped, 0, 0, 1 });
    pass("T22");
    // Brings the child. The parent was already fetched and has not changed since, so its link has
    // to be remembered from the failed pass.
    pass("T22");
    std::shared_ptr<CvBookNote> p, c;
    for (const auto &n : notesOf("T22")) {
        if (n->evernoteid().toStdString() == parent)
            p = n;
        if (n->evernoteid().toStdString() == child)
            c = n;
    }
    ASSERT_TRUE(p && c);
    // The link must hold the child's local id, which did not exist when the parent arrived.
    EXPECT_EQ(p->mindlinks(), c->noteid());
}
