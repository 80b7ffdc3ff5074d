#pragma once
// One library populate pass: the documents folder's PDF and EPUB files become Book records, with
// their settings and a notebook each, and records whose file is gone are removed with their
// unpacked EPUB folder. The pass decides everything from the folder listing, the identity
// sidecars and the store; the root runs the completion (book information, home page refresh).
//
// Order of a pass: scan the folder (one level; names starting with "." skipped; "pdf" and "epub"
// in any case) and find each file's identity through its sidecar; fetch the records sorted by
// `file` and delete those sharing one `md5long` (the later one goes); match identities to records
// (a short record meeting its long identity gains `md5long`), repair a record whose notebook is
// gone, make records for new files; remove records whose identity was not found and whose
// `bookurl` names no file.
//
// Two files, one identity: the identity samples a file (its head, its middle and its end), so a
// copy cut short or changed past its head can share the short form, or even the whole identity,
// of a book already in the library, whose notes and peers know the book by it. Such a file is
// not taken for that book: when a record of the same short form names another file that is there
// and still holds that book, and the two differ in size or in their long identities, the new file
// gets no record, the book keeps its record, its file and its notes, and the file is answered in
// Outcome::clashes. A copy of the same size and the same long identity is the same book (no record
// of its own). A record whose file is gone, or is the very file found (changed in place), is left
// to the identity rule as before. Files are matched largest first, so of two new files that begin
// alike the whole one joins and the one cut short is refused.
//
// Failure modes: a folder that cannot be opened logs "open dir %s error!, errno=%d : %s" and
// changes nothing (Outcome::scanned false); an unreadable file (no identity) gets no record and
// keeps an existing one, whose `bookurl` still names it; a sidecar that cannot be written is
// computed again next time.
//
// Passes run one at a time, whichever threads ask: a pass waits for a running one, so two
// overlapping passes never make one book twice. The pass that waits must not be one the running
// pass waits for (the hooks below never wait for another thread).
// Thread contract: runs on the calling thread with that thread's store context (the main thread,
// or the background task thread, which then saves as it goes).
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class LibraryPopulate
{
public:
    struct Request
    {
        QString documentsFolder;
        // The library's tag filter when the pass was asked for (a tagid, "Uncategorized" or null):
        // a new file lands in that tag; under "Uncategorized" it keeps an empty tag list.
        QString currentTag;
    };
    struct Hooks
    {
        // The notebook waiting for this identity, taken from the pending table; null when none.
        std::function<QString(const QString &identity)> fetchPendingTopicId;
        // A file that is not a sample book was added (the coach's added-files counter).
        std::function<void()> fileAdded;
        // A notebook was made for a record whose notebook was gone: save 0.2 s later on the thread
        // of the pass.
        std::function<void()> scheduleSave;
    };
    // A file refused because it begins like a book of the library but is another file.
    struct Clash
    {
        QString file; // the refused file's name in the documents folder
        QString identity; // its identity, so a caller tells of one refusal once
        QString bookFile; // the file name of the book it clashes with
        QString bookTitle; // that book's title as the library shows it
    };
    struct Outcome
    {
        bool scanned = false; // false: the folder could not be opened and nothing changed
        // Book-info jobs {"file", "md5" (md5real), "bookurl"} of records without a cover.
        QVariantList bookInfoRequest;
        QList<Clash> clashes; // in the order the files were matched
    };

    static Outcome run(const Request &request, const Hooks &hooks);

    // One of the five books that ship with the application (they leave the counter alone).
    static bool isSampleBook(const QString &md5, const QString &md5real);
};
