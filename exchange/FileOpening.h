#pragma once
// Opening files by their extension. Files reach the application four ways, each an ordered list:
// the import menu's file panel (importBooks), files handed to the application on its command line
// or by the desktop (openFiles: at launch, or to the running instance), files dropped on the library
// shelf (the "OpenMultipleFiles" notification, observed while this object lives) and the PDF
// preview's save (the reader's own). Each file is dispatched by its extension, compared in lower
// case:
//
//   pdf, epub              the book import; the identity of the last book imported is kept
//   mmap                   copied into the temporary folder, then "openMindmap" {url} (the panel
//                          posts at once, the other ways after 1.0 s)
//   vellorances, vellorapkg "openNotebook" {url}
//   vellorabackup          copied into the temporary folder, then "RestoreDB" {fileName}
//   anything else          nothing
//
// After the files: when a book was kept and exactly one file came, the book opens (back to the
// library, a notebook-only workspace shows the document, the library is rebuilt, the book opens);
// several files only rebuild the library.
//
// Failures: a book that cannot be imported, a copy into the temporary folder that fails, or a file
// that is gone is told to the user (FileOpeningHost::fileFailed) and goes no further: nothing is
// restored, imported or opened from a file that is not there.
//
// Files handed over while the application starts wait 2.0 s (and stop the reopening of the last
// book); any dispatch waits in steps of 0.2 s until the touch interface has a window.
// Thread contract: main thread only. Notifications carry `sender` as their object.
#include <QString>
#include <QStringList>

#include <vector>

class FileOpeningHost;

class FileOpening
{
public:
    static constexpr int kLaunchDelayMs = 2000;
    static constexpr int kWindowWaitMs = 200;
    static constexpr int kMindmapDelayMs = 1000;
    // The panel's types, in its order.
    static const QStringList kPanelTypes;

    // `host` outlives this object.
    FileOpening(FileOpeningHost &host, const void *sender);
    ~FileOpening();
    FileOpening(const FileOpening &) = delete;
    FileOpening &operator=(const FileOpening &) = delete;

    // The file panel (several files of kPanelTypes), then the panel variant of the dispatch.
    void importBooks();
    // Files from the command line or the desktop: dispatched now, or 2.0 s later at launch.
    void openFiles(const QStringList &paths);
    // The path variant of the dispatch, once the touch interface has a window.
    void delayOpenFiles(const QStringList &paths);
    // Posts "openMindmap" {url}.
    void delayOpenMindmap(const QString &path);

    // The copy of `path` in the temporary folder (an earlier file of that name replaced), or null
    // when the copy failed.
    static QString copyToTemporaryFolder(const QString &path);

private:
    enum class Variant { Panel, Path };
    void dispatch(const QStringList &paths, Variant variant);
    // Answers whether the file could be used.
    bool dispatchOne(const QString &path, Variant variant, QString &book);
    void followUp(const QString &book, int count, Variant variant);

    FileOpeningHost &m_host;
    const void *m_sender;
    std::vector<quint64> m_observers;
};
