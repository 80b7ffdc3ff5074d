#pragma once
// What the home shelf asks of the shell and the study workspace, which this folder cannot
// include: the queue its backups, restores and review counts run on. Installed by the start-up;
// with none installed the shelf starts no operation.
// Thread contract: main thread only.
namespace fnd {
class OperationQueue;
}

class ShelfHost
{
public:
    virtual ~ShelfHost() = default;

    // The reader pane's search queue (one operation at a time); null before it exists.
    virtual fnd::OperationQueue *searchQueue() = 0;
};
