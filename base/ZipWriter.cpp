/*
 * Streams files and memory blocks into a new zip archive through minizip, and deletes the archive
 * unless finish() succeeds. Adding a file or a memory block goes through openEntry(), which checks
 * the name and starts the entry; the caller then writes the bytes in chunks and closes it.
 * Failures go through fail(), which keeps the first status and drops the partial archive. The
 * minizip handle is non-null exactly while the status is Ok, so the status check at the start of
 * each step also protects the handle.
 */
#include "base/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr unsigned kUtf8NameFlag = 0x800; // general purpose bit 11
// The high byte is the host system and the low byte the zip version: 3 << 8 | 30 is 798. The Unix
// host makes readers take the upper half of the external attributes as a file mode.
constexpr unsigned long kMadeByUnix = 3 << 8 | 30; // version made by: Unix, zip 3.0
constexpr unsigned long kFileMode = 0100644;
constexpr qint64 kZip64From = 0xffffffffLL;

zipFile zipOf(void *handle)
{
    return static_cast<zipFile>(handle);
}

} // namespace

ZipWriter::ZipWriter(const QString &archivePath, int level)
    : m_path(archivePath)
    , m_level(level)
{
    // An older archive of this name goes first, so a failed create does not leave it looking like
    // the new one.
    QFile::remove(m_path);
    m_zip = zipOpen64(QFile::encodeName(m_path).constData(), APPEND_STATUS_CREATE);
    if (!m_zip)
        fail(Status::CannotCreate);
}

ZipWriter::~ZipWriter()
{
    // The handle is already null after finish() or a failure, so this removes an archive that was
    // abandoned while still Ok.
    if (m_zip)
        discard();
}

bool ZipWriter::isPlainEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool ZipWriter::isSafeEntryPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')))
        return false;
    // split() keeps empty parts, so "/a", "a//b" and "a/" each yield an empty part and are refused
    // by the check below.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!isPlainEntryName(part))
            return false;
    }
    return true;
}

bool ZipWriter::addFolder(const QString &folder)
{
    // Depth first with an explicit stack: each folder's files, then its subfolders, by name.
    QList<QString> pending { QString() };
    while (!pending.isEmpty()) {
        // The empty relative path stands for `folder` itself, whose files get no prefix.
        const QString relative = pending.takeFirst();
        const QDir dir(relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative);
        if (!dir.exists())
            return fail(Status::CannotReadSource);
        const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
        const QFileInfoList files
            = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!addFile(prefix + file.fileName(), file.filePath()))
                return false;
        }
        const QFileInfoList folders = dir.entryInfoList(
            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        QList<QString> below;
        for (const QFileInfo &sub : folders)
            below.append(prefix + sub.fileName());
        // Subfolders go in front of the waiting ones, which makes the walk depth first: with a and
        // b pending, taking a that holds c leaves a/c, b.
        pending = below + pending;
    }
    // A folder without files never reaches addFile(), so an earlier failure has to be answered
    // here.
    return m_status == Status::Ok;
}

bool ZipWriter::fail(Status status)
{
    // A later failure does not overwrite the first one. A finished writer also keeps its status,
    // so addFolder() on a missing folder after finish() answers false and leaves the archive in
    // place.
    if (m_status == Status::Ok)
        m_status = status;
    discard();
    return false;
}

void ZipWriter::discard()
{
    if (m_zip) {
        // The file is closed before it is removed, and the handle is cleared so that a second call
        // does not close it again.
        zipClose(zipOf(m_zip), nullptr);
        m_zip = nullptr;
    }
    if (m_status != Status::Finished)
        QFile::remove(m_path);
}

bool ZipWriter::openEntry(const QString &entryName, const QDateTime &stamp, qint64 size)
{
    if (m_status != Status::Ok)
        return false;
    if (!isSafeEntryPath(entryName))
        return fail(Status::BadEntryName);
    // The comparison is exact, so "A.txt" and "a.txt" count as two entries.
    if (m_names.contains(entryName))
        return fail(Status::DuplicateEntry);
    zip_fileinfo info {};
    const QDateTime local = stamp.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // DOS dates start in 1980; earlier times are stamped with its first day.
    if (date.year() >= 1980) {
        info.tmz_date.tm_year = uInt(date.year());
        // minizip counts months from 0 while QDate counts from 1, so March is passed as 2. In the
        // branch for early dates the zeroed month already means January.
        info.tmz_date.tm_mon = uInt(date.month() - 1);
        info.tmz_date.tm_mday = uInt(date.day());
        info.tmz_date.tm_hour = uInt(time.hour());
        info.tmz_date.tm_min = uInt(time.minute());
        info.tmz_date.tm_sec = uInt(time.second());
    } else {
        info.tmz_date.tm_year = 1980;
        info.tmz_date.tm_mday = 1;
    }
    // The Unix mode sits in the upper 16 bits: a regular file, readable by everyone and writable
    // by its owner.
    info.external_fa = kFileMode << 16;
    const QByteArray name = entryName.toUtf8();
    // The choice must be made before any data is written, because it reserves room for 64-bit
    // sizes in the entry's local header. A size of 4294967295 already needs it, as that value is
    // the marker for "see the zip64 record".
    const int zip64 = size >= kZip64From ? 1 : 0;
    // Level 0 stores the bytes uncompressed. The negative window size asks zlib for bare deflate
    // data without its own header, as the zip format requires.
    if (zipOpenNewFileInZip4_64(zipOf(m_zip), name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
            m_level == 0 ? 0 : Z_DEFLATED, m_level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
            0, kMadeByUnix, kUtf8NameFlag, zip64)
        != ZIP_OK)
        return fail(Status::WriteError);
    // The name is recorded once the entry is open, so the set holds names that are in the archive.
    m_names.insert(entryName);
    return true;
}

bool ZipWriter::addFile(const QString &entryName, const QString &sourcePath)
{
    if (m_status != Status::Ok)
        return false;
    // The source is opened before the entry, so an unreadable file fails without starting one.
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(Status::CannotReadSource);
    const QDateTime stamp = source.fileTime(QFileDevice::FileModificationTime);
    if (!openEntry(entryName, stamp.isValid() ? stamp : QDateTime::currentDateTime(), source.size()))
        return false;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kChunk);
        if (n == 0)
            break;
        if (n < 0) {
            zipCloseFileInZip(zipOf(m_zip));
            return fail(Status::CannotReadSource);
        }
        if (zipWriteInFileInZip(zipOf(m_zip), buffer.constData(), unsigned(n)) != ZIP_OK) {
            zipCloseFileInZip(zipOf(m_zip));
            return fail(Status::WriteError);
        }
    }
    if (zipCloseFileInZip(zipOf(m_zip)) != ZIP_OK)
        return fail(Status::WriteError);
    return true;
}

bool ZipWriter::addData(const QString &entryName, const QByteArray &data)
{
    if (!openEntry(entryName, QDateTime::currentDateTime(), data.size()))
        return false;
    // Chunks keep each length within minizip's unsigned parameter, even for data past 4 GB. 600
    // KiB goes out as 256, 256 and 88 KiB; empty data skips the loop and leaves an entry of zero
    // bytes.
    for (qint64 offset = 0; offset < data.size(); offset += kChunk) {
        const qint64 n = qMin(kChunk, data.size() - offset);
        if (zipWriteInFileInZip(zipOf(m_zip), data.constData() + offset, unsigned(n)) != ZIP_OK) {
            zipCloseFileInZip(zipOf(m_zip));
            return fail(Status::WriteError);
        }
    }
    if (zipCloseFileInZip(zipOf(m_zip)) != ZIP_OK)
        return fail(Status::WriteError);
    return true;
}

bool ZipWriter::finish()
{
    if (m_status != Status::Ok)
        return false;
    const int closed = zipClose(zipOf(m_zip), nullptr);
    // zipClose() frees the handle even when it fails, so it is cleared before fail() can reach
    // discard() and close it twice.
    m_zip = nullptr;
    if (closed != ZIP_OK)
        return fail(Status::WriteError);
    // Set last: until the status is Finished, discard() deletes the file.
    m_status = Status::Finished;
    return true;
}
