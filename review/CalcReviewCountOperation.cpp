#include "review/CalcReviewCountOperation.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"

#include <QSet>

#include <memory>

namespace {

// Note ids asked for in one fetch.
constexpr qsizetype kFetchBatch = 500;

} // namespace

CalcReviewCountOperation::CalcReviewCountOperation(const QString &topicid, Receiver receiver)
    : m_topicid(topicid)
    , m_receiver(std::move(receiver))
{
}

CalcReviewCountOperation::~CalcReviewCountOperation() = default;

int CalcReviewCountOperation::countCards(CvModelTool &tool, const QVariantMap &due)
{
    // The notes are fetched in batches rather than one by one: thousands of due rows are common.
    const QStringList ids = due.keys();
    QSet<QString> counted;
    for (qsizetype start = 0; start < ids.size(); start += kFetchBatch) {
        for (const auto &note : tool.getNotesFromIds(ids.mid(start, kFetchBatch))) {
            if (note->qaPartCount() >= 2 && !note->hidden())
                counted.insert(note->noteid());
        }
    }
    return int(counted.size());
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
