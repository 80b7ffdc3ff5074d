#pragma once
// Recomputes the derived comment fields of every note with a drawing or audio comment item on its
// own store context, saves and merges when any changed, then posts UpdateHashtags on the main
// thread.
// A stand-in until the library's upkeep is built: it records that it ran (CallTrace) and changes
// nothing.
// Thread contract: made on the main thread, run by a queue on one of its threads.
#include "platform/foundation/Operation.h"

class CommentTagOperation : public fnd::Operation
{
public:
    CommentTagOperation();

protected:
    void main() override;
};
