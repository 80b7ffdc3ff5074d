#pragma once
// The clean-up that frees disk space on request: everything in our cache folder (the unpacked
// EPUB books and the media image cache with it), everything in our private temporary folder,
// package and export files anywhere in the library folder, everything waiting in the library's
// "Inbox"; then, while iCloud is idle, the media records no note uses. It answers the bytes freed:
// the sizes of the files it removed plus what the store file shrank.
//
// Safety rules of every walk: a symbolic link is removed as a link and never followed (nothing
// outside these folders is touched, whatever a link points at); a folder that cannot be opened or
// an entry that cannot be read is skipped; a failed deletion is ignored and not counted. Only the
// folders given here are walked: never the user's whole cache folder or the shared temporary
// folder. Sizes are read (without following links) right before each deletion; folders themselves
// count 0 (their size is file-system bookkeeping that differs between file systems).
// Folders nested deeper than the process can hold open folders are skipped below that depth.
// Thread contract: any one thread at a time; it blocks for the whole walk.
#include <QString>
#include <QStringList>
#include <functional>

class iCloudSyncManager;

class CvTempStorageCleaner
{
public:
    static constexpr qint64 kMebibyte = 1048576;
    // Package and export extensions removed from the library folder, compared lower-cased. Book
    // files are never among them.
    static const QStringList kRemovedExtensions;
    static const QString kInboxName; // "Inbox"

    struct Places
    {
        QString cacheFolder;
        // Called after the cache folder was emptied (the temporary folder may lie inside it and is
        // made again, private, by the call); "" skips the step.
        std::function<QString()> temporaryFolder;
        QString documentsFolder;
        QString storeFile;
    };
    struct Media
    {
        // True while the media must stay (iCloud syncing or reporting a status).
        std::function<bool()> busy;
        std::function<void()> clearUnused;
    };

    CvTempStorageCleaner(Places places, Media media);

    // Runs the whole clean-up; answers the bytes freed (can be negative when the store grew).
    qint64 clean();

    // The walks, each answering the bytes of the files it removed. A missing folder gives 0.
    // Everything below `folder` (the folder itself stays).
    static qint64 removeContents(const QString &folder);
    // Entries below `folder`, at any depth, whose extension is one of `extensions` (lower-case).
    static qint64 removeWithExtensions(const QString &folder, const QStringList &extensions);
    // Lists every sub-path of `folder` before deleting any, then removes them deepest first.
    static qint64 removeListedContents(const QString &folder);

    // The freed amount as the message shows it: whole mebibytes, rounded toward zero.
    static qint64 wholeMebibytes(qint64 bytes) { return bytes / kMebibyte; }
    static QString freedText(qint64 bytes);
    // Media stay while the iCloud engine syncs or has a status line to show (it may still need
    // them); without an engine nothing syncs.
    static bool iCloudKeepsMedia(const iCloudSyncManager *engine);

private:
    Places m_places;
    Media m_media;
};
