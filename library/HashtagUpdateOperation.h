#pragma once
// Rebuilds the user default corvane_hashtags from the hashtags of all notebooks and the four
// localised default hashtags, on its own store context.
// A stand-in until the library's upkeep is built: it records that it ran (CallTrace) and changes
// nothing.
// Thread contract: made on the main thread, run by a queue on one of its threads.
#include "platform/foundation/Operation.h"

class HashtagUpdateOperation : public fnd::Operation
{
public:
    HashtagUpdateOperation();

protected:
    void main() override;
};
