/*
 * Runs one count on the queue's thread: empties that thread's store context, walks the due notes
 * by id, and hands the total to the main thread.
 */
#include "study/CalcStudyDueCountOperation.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"

#include <memory>

CalcStudyDueCountOperation::CalcStudyDueCountOperation(const QString &topicid, Receiver receiver)
    : m_topicid(topicid)
    , m_receiver(std::move(receiver))
{
}

CalcStudyDueCountOperation::~CalcStudyDueCountOperation() = default;

void CalcStudyDueCountOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The queue's thread keeps its context between operations: what an earlier count loaded may be
    // stale by now.
    if (const auto context = tool->managedObjectContext())
        context->reset();
    int count = 0;
    const QVariantMap due = tool->getDueNotes(m_topicid);
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        // A due id whose note no longer exists gives null and is not counted.
        const std::shared_ptr<CvBookNote> note = tool->getNoteFromId(it.key());
        if (note && note->qaPartCount() >= 2 && !note->hidden())
            ++count;
    }
    // Receiver and count are captured by value, so the call still works when the operation is
    // already gone.
    fnd::MainThread::async([receiver = m_receiver, count] {
        if (receiver)
            receiver(count);
    });
}
