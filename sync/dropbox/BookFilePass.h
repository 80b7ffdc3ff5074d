#pragma once
// The book-file pass: brings the PDF and EPUB books and the notebook packages (".vellorances.opf",
// written by the notebook export) of the folders chosen for book sync, and the single items asked
// for, into the library's documents folder.
//
// Per file (key: its path lower-cased), with the tables of BookFileTables:
// - a file recorded with this modification time whose book or notebook the library has is left
//   alone, unopened;
// - a file a client still brings in (its version not yet settled, SyncedFolder) waits for a later
//   pass, 5 s away; at most BookFileTables::kMaxWaiting files wait, the others are not looked at
//   until one finishes;
// - a settled book is hashed: one the library has, one deleted here ("delbooks") or removed from
//   this computer ("corvane_filteredfiles") is only recorded; any other is copied into the
//   documents folder under a free name ("Book 3.pdf") and then recorded;
// - a settled notebook package is copied to a private temporary file, read read-only with its
//   schema and integrity checked, and its notebook id recorded; it lands in the documents folder
//   without ".opf" and the engine takes its notebook in. Packages that are no store are neither
//   recorded nor copied.
// Copies into the documents folder go through a hidden temporary and one link under the free name,
// so the library's folder watch never sees a half book; a file that changes or vanishes during its
// copy, or cannot be read, is dropped and tried again by the next pass, nothing recorded. Names that
// are no plain file name (isPlainName) are never copied.
//
// Thread contract: the engine's file thread (the test's thread in tests).
#include "sync/dropbox/SyncedFolder.h"

#include <QSet>
#include <QString>

#include <functional>

namespace fnd {
class UserDefaults;
}
class CvModelTool;

namespace dropbox {

class BookFileTables;

class BookFilePass
{
public:
    struct Setup
    {
        QString documentsFolder;
        QString temporaryFolder; // private: packages are read from copies here
        std::function<void()> askPassSoon; // files wait: the next pass in 5 s (any thread)
        std::function<void(const QString &path)> removeSyncPath; // a path that cannot be read
        std::function<void(const QString &documentsPath, const QString &topicId)> packageArrived;
        std::function<bool()> isCancelled;
    };

    BookFilePass(SyncedFolder &folder, BookFileTables &tables, CvModelTool &tool, fnd::UserDefaults &defaults,
        Setup setup);

    // The pass over the sync paths, then the temporary sync paths.
    void run();

    // "pdf", "epub", or "opf" after "vellorances" (any case).
    static bool isCandidate(const QString &name);
    static bool isNotebookFile(const QString &name);
    // The file of a folder path ("/Course/Book.pdf") inside the linked folder; empty when the path
    // would leave it ("..", ".").
    static QString absolutePath(const SyncedFolder &folder, const QString &path);
    // Whether a name from the folder may become a file of the documents folder as it stands: one
    // path component, not hidden, no control characters (line breaks, NUL).
    static bool isPlainName(const QString &name);

private:
    void search(const QString &path);
    void process(const QString &path, const FileRev &rev);
    // true: taken or deliberately left (recorded as needed); false: try again next pass.
    bool saveFile(const QString &path, const QString &file, const FileRev &rev);
    bool saveBook(const QString &key, const QString &file, const FileRev &rev);
    bool savePackage(const QString &key, const QString &file, const FileRev &rev);
    // Copies the folder's file (still of version `rev`) into the documents folder under a free
    // name made from `name`; the path placed, or empty.
    QString place(const QString &file, const FileRev &rev, const QString &name);
    QString placeLocal(const QString &source, const QString &name);
    bool isDeletedHere(const QString &md5);
    // Whether the library has the book (identity) or the notebook (id), as the pass began.
    bool libraryHas(const QString &hash, bool notebook);

    SyncedFolder &m_folder;
    BookFileTables &m_tables;
    CvModelTool &m_tool;
    fnd::UserDefaults &m_defaults;
    Setup m_setup;
    bool m_libraryRead = false;
    QSet<QString> m_libraryBooks; // md5 and md5long of every book
    QSet<QString> m_libraryTopics;
};

} // namespace dropbox
