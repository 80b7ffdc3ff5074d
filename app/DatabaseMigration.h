#pragma once
// Hands the note database and the books to the successor product: one consistent copy of the
// store and copies of the library's PDF and EPUB files go into the shared folder "Migration" of
// the application data folder, which the successor imports once it is opened with
// "vellorance3app://migrate_database/0".
//
// A second request replaces the store copy and keeps the book copies already there (a file of the
// same name stays). Stale "-wal"/"-shm" files in the folder are removed: the copy is one file.
// Failures of single files are logged and skipped; the caller closes its wait display in every
// case and opens the successor only when the desktop knows a program for its scheme.
// Thread contract: copyFiles() and hasSchemeHandler() block and belong on a worker thread (the
// background task thread); nothing here touches the store's contexts or the views.
#include <QString>

class DatabaseMigration
{
public:
    static const QString kFolderName; // "Migration"
    static const QString kSuccessorScheme; // "vellorance3app"
    static const QString kSuccessorUrl; // "vellorance3app://migrate_database/0"
    static constexpr int kQueryTimeoutMs = 5000;

    // "<application data folder>/Migration" (not created here).
    static QString folder();
    // Makes `migrationFolder` (with parents), copies the store at `storePath` into it as
    // "Vellorances.sqlite" and the top-level PDF and EPUB files of `documentsFolder`. Answers
    // whether the store copy was made.
    static bool copyFiles(
        const QString &storePath, const QString &documentsFolder, const QString &migrationFolder);
    // Whether the desktop has a default program for URLs of `scheme`: asks
    // `xdg-mime query default x-scheme-handler/<scheme>` (an argument list, no shell); a tool that
    // is missing, fails or does not answer in time counts as no.
    static bool hasSchemeHandler(const QString &scheme);
};
