#pragma once
// Opening notebook packages: a ".vellorances" file (one notebook's store) goes to the store's
// importer from a working copy in the temporary folder, and the workspace then switches to the
// imported notebook; a ".vellorapkg" file (a zip of such a package with its books) is unpacked
// into the documents folder, its books join the library with the next rebuild, and each package in
// it is imported 0.2 s later.
//
// The archive is outside input. Unpacking keeps every file of the library: entry names that are
// absolute, climb out with "..", are links or too large are refused (base/ZipExtractor.h), and an
// entry whose name is taken by a different file goes under the next free name instead of replacing
// it (only an identical file is replaced). Each book written has its stale identity sidecar removed.
//
// Failures are told to the user (FileOpeningHost::fileFailed) and go no further: a working copy
// that cannot be made, a package the store cannot read or that holds no notebook, an archive that
// is no readable zip. The wait display closes and the library is rebuilt whatever the unpacking did;
// what was unpacked before a failure stays (every such file is one of the archive's safe entries).
// A user who cancels the replace-or-merge question is not told anything more.
//
// Thread contract: main thread only.
#include <QString>

class FileOpeningHost;

class NotebookPackageOpening
{
public:
    static constexpr int kImportDelayMs = 200;

    // The id of the notebook the package at `path` holds; empty when it is no readable package or
    // holds none. Main thread (it reads the live store's model).
    static QString packageTopicId(const QString &path);

    // `host` outlives this object.
    explicit NotebookPackageOpening(FileOpeningHost &host);
    ~NotebookPackageOpening();
    NotebookPackageOpening(const NotebookPackageOpening &) = delete;
    NotebookPackageOpening &operator=(const NotebookPackageOpening &) = delete;

    // By extension (lower case): a notebook-only workspace for what comes, then one of the two below.
    void openNotebook(const QString &path);
    // Imports the ".vellorances" file; answers false when it could not be read as a package.
    bool openNotebookAtURL(const QString &path);
    // Shows the wait display, then unpacks the ".vellorapkg" file 0.2 s later.
    void openNotebookPkg(const QString &path);
    // Unpacks the ".vellorapkg" file into the documents folder at once.
    void openNotebookPkgAtURL(const QString &path);

private:
    FileOpeningHost &m_host;
};
