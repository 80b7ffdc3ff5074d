#pragma once
// The one-time upgrade that gives older notes their comment marker hashtags: every note with a
// drawing or voice comment item gets its derived fields recomputed (CvBookNote::updateMediaList),
// so its `notes_text` carries "#vellorance_handwriting" or "#vellorance_voice" and its notebook
// lists them. Notes with other comments only are not touched. The work runs on the queue's
// thread with that thread's store context; its saves are merged into the main context on the
// main thread. Afterwards, also when the fetch failed or nothing changed, UpdateHashtags is
// posted on the main thread so that the list of known hashtags takes the markers in.
// Thread contract: made on the main thread, run by a queue on one of its threads.
#include "platform/foundation/Operation.h"

namespace store {
struct SaveEvent;
}

class CommentTagOperation : public fnd::Operation
{
public:
    CommentTagOperation() = default;

    // Did-save handler of the worker's context: hands the event to the main thread without
    // waiting, where mergeChangesOnMain merges it into the main context.
    static void mergeChangesToMain(const store::SaveEvent &event);
    static void mergeChangesOnMain(const store::SaveEvent &event);
    // Posts UpdateHashtags (main thread).
    static void result();

    // The notes the last run recomputed (-1 before it ran).
    int updatedNotes() const { return m_updated; }

protected:
    void main() override;

private:
    int m_updated = -1;
};
