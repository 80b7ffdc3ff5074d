#pragma once
// The folder of unpacked EPUB books ("EPubCacheFiles" in the user's caches folder): one subfolder
// per book, named after the book file with ".2" appended (older releases used the plain file name;
// both are removed with the book).
// Names come from book records, which sync peers and packages can write, so only a plain file name
// (one path component, not "." or "..") ever names an entry; anything else names none.
// Thread contract: reentrant (file system calls only).
#include <QString>

class EpubCache
{
public:
    static constexpr int kMaxFolderName = 250;

    // "<caches>/EPubCacheFiles" (tempEpubPath); not created here.
    static QString folder();
    // The unpack folder name of the book at `bookPath`: its last path component followed by ".2",
    // cut to kMaxFolderName characters. Empty when the path names no file.
    static QString folderNameFor(const QString &bookPath);
    // Removes the entries `file`, `file` + ".2" and folderNameFor(file) (folders or files);
    // failures are ignored.
    static void removeEntriesOf(const QString &file);
};
