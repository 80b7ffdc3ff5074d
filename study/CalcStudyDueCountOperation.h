#pragma once
// Counts the flashcards of a notebook that are due today, off the main thread: the notebook's
// pending reviews due up to the end of today, counting each note that exists, has at least two
// question parts and is not hidden. An empty notebook id counts every notebook. The count goes to
// the main thread without waiting, to the receiver.
// Thread contract: constructed on the main thread, run by a queue on its thread; the receiver runs
// on the main thread.
#include "platform/foundation/Operation.h"

#include <QString>

#include <functional>

class CalcStudyDueCountOperation : public fnd::Operation
{
public:
    using Receiver = std::function<void(int count)>;
    CalcStudyDueCountOperation(const QString &topicid, Receiver receiver);
    ~CalcStudyDueCountOperation() override;

    const QString &topicid() const { return m_topicid; }

protected:
    void main() override;

private:
    QString m_topicid;
    Receiver m_receiver;
};
