#pragma once
// Counts the flashcards due today, off the main thread: the pending reviews of a notebook (every
// notebook for an empty id) due up to the end of today, counting each note that exists, has at
// least two question parts and is not hidden. The count goes to the receiver on the main thread,
// without waiting. The shelf's badge counts every notebook, the study board its notebook.
// Thread contract: constructed on the main thread, run by a queue on its thread; the receiver runs
// on the main thread. countDueCards runs on any thread, with that thread's store context.
#include "platform/foundation/Operation.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class CvModelTool;

class CalcReviewCountOperation : public fnd::Operation
{
public:
    using Receiver = std::function<void(int count)>;
    CalcReviewCountOperation(const QString &topicid, Receiver receiver);
    ~CalcReviewCountOperation() override;

    const QString &topicid() const { return m_topicid; }

    // The due cards of `topicid` (every notebook when empty) by the rule above.
    static int countDueCards(CvModelTool &tool, const QString &topicid);
    // The notes of `due` (a due set: note id -> due time) that count as due cards.
    static int countCards(CvModelTool &tool, const QVariantMap &due);

protected:
    void main() override;

private:
    QString m_topicid;
    Receiver m_receiver;
};

// What a review list appends to its search text to keep only due or queued notes, and only
// question-and-answer cards; each begins with one space.
namespace reviewtext {
inline const QString kOnlyDue = QStringLiteral(" #OnlyDue#");
inline const QString kOnlyQueue = QStringLiteral(" #OnlyQueue#");
inline const QString kOnlyDueCards = QStringLiteral(" #OnlyDue# #QA#");
inline const QString kOnlyQueueCards = QStringLiteral(" #OnlyQueue# #QA#");
} // namespace reviewtext
