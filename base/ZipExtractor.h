#pragma once
// Unpacks a zip archive (an EPUB book, a downloaded package) into one folder, treating the archive
// as hostile input: it decides only what is written inside that folder, never where else.
//
// Per entry, in archive order:
//   - refused (skipped, named in Result::refused): an absolute name ("/x", "\x", "C:x"), a name
//     with a ".." component or a NUL, a symbolic link (Unix mode bits of the entry), an encrypted
//     entry, and an entry whose declared or actual size passes Limits::maxEntryBytes (a partly
//     written file is removed);
//   - written: a file through O_NOFOLLOW into a parent folder whose canonical path lies inside the
//     destination, so a link already standing in the folder cannot redirect it. What happens to
//     something already standing at the entry's name is the caller's choice (Existing): an EPUB
//     book's own folder is overwritten; a package unpacked into the library keeps every other
//     file, and an entry that differs from the file of its name goes under the next free name
//     (base/FreeFileName.h) instead - only an identical file is replaced.
// The whole run stops (Status other than Ok) when the archive cannot be read, holds more than
// Limits::maxEntries entries (checked before anything is written), or the bytes written together
// pass Limits::maxTotalBytes. What was written before a stop stays; nothing is ever written
// outside the destination.
//
// readEntry() answers one entry's bytes in memory instead, looked up by its archive name in the
// index, under the same limits and refusals; it writes nothing anywhere.
//
// Thread contract: reentrant; no shared state. The caller keeps others from writing into the
// destination meanwhile.
#include <QString>
#include <QStringList>

class ZipExtractor
{
public:
    enum class Existing {
        Overwrite, // a file of the entry's name is overwritten
        KeepOthers, // a different file (or anything else) of that name stays; the entry takes a free name
    };
    struct Limits
    {
        qint64 maxEntryBytes = 256ll * 1024 * 1024;
        qint64 maxTotalBytes = 1024ll * 1024 * 1024;
        int maxEntries = 20000;
    };
    enum class Status {
        Ok,
        CannotOpenArchive, // missing, unreadable or not a zip archive
        BadDestination, // the folder cannot be made or resolved
        TooManyEntries,
        TooLarge, // the total cap was reached
        ReadError, // a corrupt entry ended the run
        WriteError,
        NotFound, // readEntry: no entry of that name
        Refused, // readEntry: the name or the entry is one extract() would refuse
    };
    struct Result
    {
        Status status = Status::Ok;
        int filesWritten = 0;
        QStringList written; // full paths of the files written, in archive order
        QStringList refused; // entry names as stored in the archive
    };

    // Unpacks `archivePath` into `destination`, which is made (with parents) when missing.
    static Result extract(const QString &archivePath, const QString &destination, const Limits &limits,
        Existing existing = Existing::Overwrite);
    static Result extract(const QString &archivePath, const QString &destination)
    {
        return extract(archivePath, destination, Limits());
    }

    struct EntryData
    {
        Status status = Status::Ok;
        QByteArray data; // empty unless status is Ok
    };
    // The bytes of the entry named `entryName` ("bin/a.png"; "." and empty components ignored, "\"
    // read as "/"). A name that is absolute or has a ".." component is Refused without opening the
    // archive; so is a matching link, encrypted or folder entry, or one whose declared or inflated
    // size passes Limits::maxEntryBytes (nothing past the cap is kept in memory). An archive with
    // more than Limits::maxEntries entries is TooManyEntries; the first matching entry counts.
    static EntryData readEntry(const QString &archivePath, const QString &entryName, const Limits &limits);
};
