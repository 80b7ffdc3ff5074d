/*
 * Unpacks a zip archive into a folder, or reads one of its entries into memory, through minizip.
 * Both ways check the entry count first, then walk the entries in archive order and share the
 * header reading and the name splitting. While unpacking, an entry that may not be written is
 * listed as refused and the walk goes on; a read, write or total-size failure ends it with a
 * status, and files finished before that stay. Sizes are checked twice, as declared and as
 * inflated.
 */
#include "base/ZipExtractor.h"

#include "base/FreeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kChunk = 64 * 1024;
constexpr unsigned kUtf8NameFlag = 0x800; // general purpose bit 11
// Zip tools on Unix keep the file mode in the upper 16 bits of the external attributes; these two
// pick out its type and recognise a symbolic link.
constexpr unsigned kModeTypeMask = 0170000;
constexpr unsigned kModeLink = 0120000;

// Closes the archive on every way out.
class Archive
{
public:
    explicit Archive(const QString &path)
        : m_file(unzOpen64(QFile::encodeName(path).constData()))
    {
    }
    ~Archive()
    {
        if (m_file)
            unzClose(m_file);
    }
    // A copy would close the same handle twice.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;
    unzFile get() const { return m_file; }

private:
    unzFile m_file;
};

// The components of an entry name, or empty when the name must not be written: absolute ("/",
// "\" or a drive letter), any ".." component, or a NUL byte. "." and empty components drop out.
QStringList safeComponents(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.contains(QChar(0)) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (part == QLatin1String(".."))
            return {};
        // "a\b/./c" gives a, b, c. A name such as "./" leaves an empty list, which callers treat
        // like a refused name.
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    }
    return parts;
}

// Makes the folders `parts` below `root` one at a time, refusing any step that exists as anything
// but a real folder (a link there could lead outside `root`). Answers the deepest folder, or null.
QString makeFoldersInside(const QString &root, const QStringList &parts)
{
    QString path = root;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        // lstat() looks at the link itself, so a link to a folder is not a directory here and is
        // refused; stat() would follow it and let it pass.
        if (::lstat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return {};
            continue;
        }
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return {};
    }
    // With no parts this is `root` itself, the case of a file at the top of the archive.
    return path;
}

// Written keeps the file, Refused drops it and goes on with the next entry, Stop ends the whole
// extraction.
enum class EntryOutcome { Written, Refused, Stop };

// Whether the regular files `a` and `b` hold the same bytes (false when either cannot be read).
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray chunk = fa.read(kChunk);
        // An empty read before the end is a read error and counts as different, which also keeps
        // the loop from running forever.
        if (chunk.isEmpty() || chunk != fb.read(kChunk))
            return false;
    }
    return true;
}

// Moves the finished file `written` to `folder`/`fileName` without replacing anything but an identical
// regular file; a different one (or a folder, a link) keeps its name and the file takes the next free
// one. Answers the final path, or null when no name could be taken (`written` is removed then).
QString placeKeepingOthers(const QString &written, const QString &folder, const QString &fileName)
{
    const QString target = folder + QLatin1Char('/') + fileName;
    const QByteArray from = QFile::encodeName(written);
    struct stat st;
    // Renaming over an identical file lets the same archive be unpacked again without numbered
    // copies piling up. If that rename fails, the loop below looks for a name instead.
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && sameBytes(written, target)) {
        if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
            return target;
    }
    QString candidate = target;
    for (int tries = 0; tries < 100; ++tries) {
        // RENAME_NOREPLACE makes the check and the move one step, so a file that appears under the
        // name in the meantime is not overwritten; the call then fails with EEXIST.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(candidate).constData(),
                RENAME_NOREPLACE)
            == 0)
            return candidate;
        // Another name would not cure any other error, so only a taken name leads to a new try.
        if (errno != EEXIST)
            break;
        // Taken meanwhile, or from the start: the next free name.
        candidate = freeFilePath(folder, fileName);
        if (candidate.isNull())
            break;
    }
    ::unlink(from.constData());
    return {};
}

// Reads the header of the archive's current entry: its info and its name, decoded as UTF-8 when the
// entry says so and as Latin-1 otherwise.
bool readCurrentEntryHeader(unzFile archive, unz_file_info64 &info, QString &name)
{
    // The first call learns the length of the name, the second fills a buffer of that size.
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray rawName(int(info.size_filename), Qt::Uninitialized);
    if (unzGetCurrentFileInfo64(archive, &info, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0)
        != UNZ_OK)
        return false;
    name = (info.flag & kUtf8NameFlag) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
    return true;
}

} // namespace

ZipExtractor::Result ZipExtractor::extract(
    const QString &archivePath, const QString &destination, const Limits &limits, Existing existing)
{
    Result result;
    Archive archive(archivePath);
    if (!archive.get()) {
        result.status = Status::CannotOpenArchive;
        return result;
    }
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        result.status = Status::CannotOpenArchive;
        return result;
    }
    // Checked before the destination is made, so an archive refused here leaves no new folder
    // behind.
    if (global.number_entry > quint64(limits.maxEntries)) {
        result.status = Status::TooManyEntries;
        return result;
    }
    if (!QDir().mkpath(destination)) {
        result.status = Status::BadDestination;
        return result;
    }
    // Links in the destination path are resolved once here. makeFoldersInside() then checks only
    // the steps below this root, so a destination that is itself reached through a link still
    // works.
    const QString root = QFileInfo(destination).canonicalFilePath();
    if (root.isEmpty()) {
        result.status = Status::BadDestination;
        return result;
    }

    // Inflated bytes of the entries so far, refused ones taken out again.
    qint64 total = 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    int step = unzGoToFirstFile(archive.get());
    while (step == UNZ_OK) {
        unz_file_info64 info {};
        QString name;
        if (!readCurrentEntryHeader(archive.get(), info, name)) {
            result.status = Status::ReadError;
            return result;
        }
        const bool isFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        const bool isLink = ((info.external_fa >> 16) & kModeTypeMask) == kModeLink;
        const bool encrypted = info.flag & 1;
        QStringList parts = safeComponents(name);

        // Records the name as the archive has it, not the split form.
        auto refuse = [&] { result.refused << name; };
        // Encrypted entries are refused because they are opened without a password. The declared
        // size turns away an entry that admits to being too large before anything is inflated.
        if (parts.isEmpty() || isLink || encrypted
            || (!isFolder && qint64(info.uncompressed_size) > limits.maxEntryBytes)) {
            refuse();
        } else if (isFolder) {
            if (makeFoldersInside(root, parts).isNull())
                refuse();
        } else {
            // `parts` is not empty here, so there is a last part to take; the rest, possibly
            // nothing, names the folders.
            const QString fileName = parts.takeLast();
            const QString folder = makeFoldersInside(root, parts);
            // Keeping others, the entry is written under a fresh name of its own and placed once whole.
            QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + fileName);
            int fd = -1;
            // The entry is opened before the file, so one that minizip can't open leaves no empty
            // file behind.
            if (!folder.isNull() && unzOpenCurrentFile(archive.get()) == UNZ_OK) {
                if (existing == Existing::KeepOthers) {
                    // mkostemp() writes the chosen name into `target`, which the later unlink and
                    // placing rely on. The file lies in its final folder because a rename can't
                    // cross file systems.
                    target = QFile::encodeName(folder + QStringLiteral("/.unpacking-XXXXXX"));
                    fd = ::mkostemp(target.data(), O_CLOEXEC);
                    // mkostemp() creates files readable by the owner alone; this gives the mode
                    // the other branch asks for.
                    if (fd >= 0)
                        ::fchmod(fd, 0644);
                } else {
                    // O_NOFOLLOW makes the open fail when the last part is a link, and the entry
                    // is then refused.
                    fd = ::open(
                        target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
                }
                if (fd < 0)
                    unzCloseCurrentFile(archive.get());
            }
            if (fd < 0) {
                refuse();
            } else {
                // Declared sizes can lie: the caps hold for the bytes actually inflated.
                qint64 written = 0;
                EntryOutcome outcome = EntryOutcome::Written;
                Status stop = Status::Ok;
                for (;;) {
                    const int n = unzReadCurrentFile(archive.get(), buffer.data(), unsigned(buffer.size()));
                    if (n == 0)
                        break;
                    if (n < 0) {
                        outcome = EntryOutcome::Stop;
                        stop = Status::ReadError;
                        break;
                    }
                    written += n;
                    total += n;
                    // Both caps are tested before the chunk is written, the total first, so an
                    // entry that breaks both stops the extraction. With an entry cap of 100000,
                    // the first 65536 bytes are written, a full second chunk brings the count to
                    // 131072, and the entry is refused and its file removed below.
                    if (total > limits.maxTotalBytes) {
                        outcome = EntryOutcome::Stop;
                        stop = Status::TooLarge;
                        break;
                    }
                    if (written > limits.maxEntryBytes) {
                        outcome = EntryOutcome::Refused;
                        break;
                    }
                    const char *p = buffer.constData();
                    qint64 left = n;
                    // write() may take fewer bytes than asked, so the rest is offered again; an
                    // interrupted call is simply repeated.
                    while (left > 0) {
                        const ssize_t w = ::write(fd, p, size_t(left));
                        if (w < 0 && errno == EINTR)
                            continue;
                        if (w <= 0) {
                            outcome = EntryOutcome::Stop;
                            stop = Status::WriteError;
                            break;
                        }
                        p += w;
                        left -= w;
                    }
                    if (outcome != EntryOutcome::Written)
                        break;
                }
                // minizip compares the checksum on closing, and only when the entry was read to
                // its end, so the answer matters just for the outcome Written.
                const bool crcOk = unzCloseCurrentFile(archive.get()) == UNZ_OK;
                // Some write errors show up only on closing. An earlier failure keeps its own
                // status.
                if (::close(fd) != 0 && outcome == EntryOutcome::Written) {
                    outcome = EntryOutcome::Stop;
                    stop = Status::WriteError;
                }
                if (outcome == EntryOutcome::Written && !crcOk) {
                    outcome = EntryOutcome::Stop;
                    stop = Status::ReadError;
                }
                // When keeping others this is still the temporary name; otherwise it is already
                // the final one.
                QString placed = QFile::decodeName(target);
                if (outcome == EntryOutcome::Written && existing == Existing::KeepOthers) {
                    placed = placeKeepingOthers(placed, folder, fileName);
                    // placeKeepingOthers() has already removed the temporary file, so there is
                    // nothing to clean up.
                    if (placed.isNull()) {
                        result.status = Status::WriteError;
                        return result;
                    }
                }
                if (outcome == EntryOutcome::Written) {
                    ++result.filesWritten;
                    result.written << placed;
                } else {
                    ::unlink(target.constData()); // no partial file stays behind
                    if (outcome == EntryOutcome::Refused) {
                        // Gives the bytes back, so a refused entry doesn't use up the total for
                        // the entries after it.
                        total -= written;
                        refuse();
                    } else {
                        result.status = stop;
                        return result;
                    }
                }
            }
        }
        step = unzGoToNextFile(archive.get());
    }
    // The walk also ends when the step to the next entry fails; only the end-of-list code means
    // that all entries were seen.
    if (step != UNZ_END_OF_LIST_OF_FILE)
        result.status = Status::ReadError;
    return result;
}

ZipExtractor::EntryData ZipExtractor::readEntry(
    const QString &archivePath, const QString &entryName, const Limits &limits)
{
    EntryData result;
    // The name asked for must pass the same rules as entry names, and is checked before the
    // archive is opened.
    const QStringList wanted = safeComponents(entryName);
    if (wanted.isEmpty()) {
        result.status = Status::Refused;
        return result;
    }
    Archive archive(archivePath);
    unz_global_info64 global {};
    if (!archive.get() || unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        result.status = Status::CannotOpenArchive;
        return result;
    }
    if (global.number_entry > quint64(limits.maxEntries)) {
        result.status = Status::TooManyEntries;
        return result;
    }

    int step = unzGoToFirstFile(archive.get());
    while (step == UNZ_OK) {
        unz_file_info64 info {};
        QString name;
        if (!readCurrentEntryHeader(archive.get(), info, name)) {
            result.status = Status::ReadError;
            return result;
        }
        // Comparing components lets "a/b" find an entry stored as "a\b" or "./a/b". An entry whose
        // name breaks the rules gives an empty list and can't match, since `wanted` is not empty.
        if (safeComponents(name) != wanted) {
            step = unzGoToNextFile(archive.get());
            continue;
        }
        const bool isFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        const bool isLink = ((info.external_fa >> 16) & kModeTypeMask) == kModeLink;
        const bool encrypted = info.flag & 1;
        // The first match decides: when it is refused, later entries of the same name are not
        // tried.
        if (isFolder || isLink || encrypted || qint64(info.uncompressed_size) > limits.maxEntryBytes) {
            result.status = Status::Refused;
            return result;
        }
        if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
            result.status = Status::ReadError;
            return result;
        }
        // Declared sizes can lie: the cap holds for the bytes actually inflated.
        QByteArray data;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const int n = unzReadCurrentFile(archive.get(), buffer.data(), unsigned(buffer.size()));
            if (n == 0)
                break;
            if (n < 0) {
                unzCloseCurrentFile(archive.get());
                result.status = Status::ReadError;
                return result;
            }
            // Tested before appending, so `data` does not grow past the cap.
            if (data.size() + n > limits.maxEntryBytes) {
                unzCloseCurrentFile(archive.get());
                result.status = Status::Refused;
                return result;
            }
            data.append(buffer.constData(), n);
        }
        if (unzCloseCurrentFile(archive.get()) != UNZ_OK) {
            result.status = Status::ReadError; // the data does not match its checksum
            return result;
        }
        // Handed over only after the checksum matched, so a failed read returns no partial data.
        result.data = std::move(data);
        return result;
    }
    // Reached only without a match: NotFound when the list was walked to its end, ReadError when a
    // step broke off.
    result.status = step == UNZ_END_OF_LIST_OF_FILE ? Status::NotFound : Status::ReadError;
    return result;
}
