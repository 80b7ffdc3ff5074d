#include "review/CalcReviewCountOperation.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"

#include <memory>

CalcReviewCountOperation::CalcReviewCountOperation(const QString &topicid, Receiver receiver)
    : m_topicid(topicid)
    , m_receiver(std::move(receiver))
{
}

CalcReviewCountOperation::~CalcReviewCountOperation() = default;

int CalcReviewCountOperation::countCards(CvModelTool &tool, const QVariantMap &due)
{
    int count = 0;
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        const std::shared_ptr<CvBookNote> note = tool.getNoteFromId(it.key());
        if (note && note->qaPartCount() >= 2 && !note->hidden())
            ++count;
    }
    return count;
}

int CalcReviewCountOperation::countDueCards(CvModelTool &tool, const QString &topicid)
{
    return countCards(tool, tool.getDueNotes(topicid));
}

void CalcReviewCountOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    int count = 0;
    if (tool) {
        // The queue's thread keeps its context between operations: what an earlier count loaded
        // may be stale by now.
        if (const auto context = tool->managedObjectContext())
            context->reset();
        count = countDueCards(*tool, m_topicid);
    }
    fnd::MainThread::async([receiver = m_receiver, count] {
        if (receiver)
            receiver(count);
    });
}
