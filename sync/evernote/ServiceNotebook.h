#pragma once
// The service notebook of a bound notebook, inside a pass: created (named after the notebook's
// title, at most 100 characters, "_2" ... "_99" when the name is taken, in the application's
// stack), renamed when the notebook's own data changed here, or read back (its name, and the
// notebook's record from the cover note when that moved). The cover note carries the notebook's
// archived record, its picture and, in its application data, the book and the notebook key, so
// that another computer of the account can adopt the notebook.
//
// Thread contract: the pass's thread and store context.
#include "sync/evernote/NotePass.h"

class CvTopic;

class ServiceNotebook
{
public:
    static constexpr int kMaxNameLength = 100;
    static constexpr int kLastSuffix = 99;

    // syncTopic:notebook:linkedNotebook:. `remote` is the service notebook read by the pass (own
    // notebooks), `linkedRecord` the linked notebook record (linked ones).
    static void syncTopic(NotePass &pass, CvTopic &topic, const std::optional<edam::Notebook> &remote,
        const std::optional<edam::LinkedNotebook> &linkedRecord);
    // Creates or rewrites the cover note (createTopicCover:notebook:).
    static void createTopicCover(NotePass &pass, CvTopic &topic);
    // The first cover note of the service notebook (without content), or nullopt.
    static std::optional<edam::Note> findCover(NotePass &pass, const std::string &notebookGuid);
    // The notebook's name on the service: the title trimmed, cut to 100 characters, with "_n" for
    // n >= 2 cut further so the whole name stays within 100 characters.
    static QString serviceName(const QString &title, int n = 1);
};
