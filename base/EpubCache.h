#pragma once
// The folder of unpacked EPUB books ("EPubCacheFiles" in the user's caches folder), one subfolder
// per book under two names: the library's, the book file's name with ".2" appended (older releases
// used the plain file name), and the reader's, "<md5real>_<file name>". Names are cut to
// kMaxFolderName characters; every one of them goes with the book.
// Names come from book records, which sync peers and packages can write, so only a plain file name
// (one path component, not "." or "..") and a hexadecimal md5real ever name an entry; anything
// else names none.
//
// The reader's unpack (unpackBook) never leaves a half-written folder under the final name: the
// package goes into a fresh hidden sibling (".~" and the name), renamed into place only when the
// whole archive came out; a stopped run leaves only that sibling, which the next unpack removes. A
// final folder holding the marker "~tempUnziping" (an older half-done unpack) is unpacked again.
// Thread contract: reentrant (file system calls only); one unpack of a book at a time.
#include "base/ZipExtractor.h"

#include <QString>

class EpubCache
{
public:
    static constexpr int kMaxFolderName = 250;
    static inline const QString kMarker = QStringLiteral("~tempUnziping");
    static inline const QString kContainer = QStringLiteral("META-INF/container.xml");

    // "<caches>/EPubCacheFiles" (tempEpubPath); not created here.
    static QString folder();
    // The unpack folder name of the book at `bookPath`: its last path component followed by ".2",
    // cut to kMaxFolderName characters. Empty when the path names no file.
    static QString folderNameFor(const QString &bookPath);
    // The reader's folder name of a book: "<md5real>_<last path component>", cut to kMaxFolderName
    // characters. Empty unless `md5real` is hexadecimal and the path names a file.
    static QString readerFolderNameFor(const QString &md5real, const QString &bookPath);
    // folder() + "/" + readerFolderNameFor(); empty when that name is.
    static QString readerFolderFor(const QString &md5real, const QString &bookPath);
    // Removes the entries `file`, `file` + ".2", folderNameFor(file) and, with an md5real,
    // readerFolderNameFor(md5real, file) (folders or files); failures are ignored.
    static void removeEntriesOf(const QString &file, const QString &md5real = {});

    // Whether `bookFolder` holds an unpacked package: its container and no marker.
    static bool isUnpacked(const QString &bookFolder);
    // Unpacks the archive `bookPath` into `bookFolder` unless it is unpacked already (see above).
    // True when the folder holds a package afterwards. `limits` cap the archive (entries, sizes).
    static bool unpackBook(const QString &bookPath, const QString &bookFolder,
        const ZipExtractor::Limits &limits = ZipExtractor::Limits());
};
