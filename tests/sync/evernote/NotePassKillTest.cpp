// A note pass SIGKILLed halfway through sending 300 notes loses nothing and doubles nothing: the
// next pass completes, and the service and the store each hold every note once.
#include "sync/evernote/NoteSyncOperation.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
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
#include "sync/evernote/NoteTransfer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using vltest::FakeNoteService;

namespace {

constexpr int kNotes = 300;

// The notes the service holds for the application, by the noteid of their application data.
std::multiset<QString> sentNoteids(const FakeNoteService &service, const std::string &notebook)
{
    // A multiset keeps repeated ids, so a note sent twice raises the total instead of vanishing.
    std::multiset<QString> ids;
    for (const edam::Note &note : service.notes(notebook)) {
        // Notes with a content class are left out of the count.
        if (!note.attributes.contentClass.empty())
            continue;
        const auto entry = service.appDataEntry(note.guid, FakeNoteService::kConsumerKey);
        // A note without application data is counted under an empty id, so it still shows up in
        // the totals.
        ids.insert(entry ? NoteTransfer::appDataFromJson(*entry).value("noteid").toString() : QString());
    }
    return ids;
}

// Runs one whole pass and returns only when the queue is empty, so the caller can read the reports
// and take down its services with nothing still running.
void runPass(vltest::RecordedReports &reports, const FakeNoteService &service)
{
    fnd::OperationQueue queue;
    auto operation = std::make_shared<NoteSyncOperation>("TK", reports, vltest::accountOf(service));
    queue.addOperation(operation);
    vltest::waitUntil([&] { return operation->isFinished(); }, 300000);
    queue.waitUntilAllOperationsAreFinished();
}

} // namespace

TEST(NotePassKill, APassKilledHalfwayIsCompletedByTheNextOne)
{
    FakeNoteService service;
    ASSERT_TRUE(service.isRunning());
    // The filling block, the child and the second pass all open this directory one after another,
    // and that is how the killed pass's state reaches the next.
    const QString data = QString::fromStdString(vltest::makeTempDir("noteservice-kill")) + "/data";
    {
        AppStoreServices services(data);
        AppStoreServices::setCurrent(&services);
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid("TK");
        topic->setTitle("Killed halfway");
        topic->setLocalbookmd5("0123456789abcdef0123456789abcdef");
        for (int i = 0; i < kNotes; ++i) {
            auto note = store::recordCast<CvBookNote>(
                tool.managedObjectContext()->insertNewObject(entity::kBookNote));
            // Padded to three digits, N000 to N299, so each note has its own id.
            note->setNoteid(QString("N%1").arg(i, 3, 10, QChar('0')));
            note->setTopicid("TK");
            // Pages run from 1 to 7 and start again: i = 6 gives 7 and i = 7 gives 1.
            note->setStartpage(i % 7 + 1);
            note->setStartpos("1.0,2.0");
            note->setHighlight_text(QString("passage %1 ").arg(i).repeated(20));
        }
        // The child reads the notes from disk, so they must really be stored before this block
        // ends.
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
        AppStoreServices::setCurrent(nullptr);
    } // the store is closed before the child opens it

    // The child opens its own services on the directory, while the parent keeps the service object
    // and counts what arrives.
    const pid_t child = fork();
    if (child == 0) {
        AppStoreServices services(data);
        AppStoreServices::setCurrent(&services);
        vltest::RecordedReports reports;
        runPass(reports, service);
        // Leaves without running destructors or exit handlers, which belong to the parent's test
        // run. An ordinary exit also fails the signal check below.
        _exit(3); // the pass ended before the kill: the test cannot show what it must
    }
    ASSERT_GT(child, 0);
    // The parent watches the service fill and kills the child halfway.
    const auto sent = [&service] {
        // Stays 0 until the child has made the notebook, so the wait can start before anything
        // exists.
        int count = 0;
        // The service's first guid is the notebook the child makes.
        for (const auto &notebook : { service.notebook("00000000-0000-4000-8000-000000000001") })
            if (notebook)
                count = int(service.notes(notebook->guid).size());
        return count;
    };
    ASSERT_TRUE(vltest::waitUntil([&] { return sent() >= kNotes / 2; }, 300000)) << "the child sends notes";
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that two processes never have the store open
    // together.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was killed mid-pass";
    ASSERT_LT(sent(), kNotes + 1) << "killed before the last note";

    AppStoreServices services(data);
    AppStoreServices::setCurrent(&services);
    vltest::RecordedReports reports;
    runPass(reports, service);
    ASSERT_FALSE(reports.passes.isEmpty());
    EXPECT_TRUE(reports.passes.last().contains("mark")) << "the pass completes";

    CvModelTool &tool = *CvModelTool::sharedInstance();
    // The notebook's guid is read from the local topic, so the notes are looked up where the store
    // believes they are.
    const std::string notebook = tool.getTopicFromId("TK")->string(attr::kEvernoteid).toStdString();
    const std::multiset<QString> ids = sentNoteids(service, notebook);
    // The two counts work together: a note sent twice would give 301 ids but 300 distinct ones,
    // and a lost note would lower both.
    EXPECT_EQ(int(ids.size()), kNotes) << "each note once on the service";
    EXPECT_EQ(int(std::set<QString>(ids.begin(), ids.end()).size()), kNotes);
    const auto notes = StoreQuery(tool.managedObjectContext(), entity::kBookNote, "topicid = %@", { "TK" })
                           .as<CvBookNote>();
    EXPECT_EQ(int(notes.size()), kNotes) << "each note once in the store";
    // Two notes bound to the same service note would leave 299 guids. An unbound note would add
    // one empty string, which the last check rules out.
    std::set<QString> guids;
    for (const auto &note : notes)
        guids.insert(note->evernoteid());
    EXPECT_EQ(int(guids.size()), kNotes) << "each bound to a service note of its own";
    EXPECT_FALSE(guids.count(QString()));
    AppStoreServices::setCurrent(nullptr);
}
