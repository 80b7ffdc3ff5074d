#pragma once
// What the sample import asks of the library: a sample notebook waits in the root's table of
// pending notebooks until the library rebuild makes its book's record (which then takes the
// notebook as its current one). Set by the launch; a fake in tests.
// Thread contract: main thread only.
#include <QString>

class SampleNotebookHost
{
public:
    virtual ~SampleNotebookHost() = default;
    virtual void topicSetPending(const QString &bookmd5, const QString &topicId) = 0;
};
