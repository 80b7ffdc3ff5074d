/*
 * Reads, writes and lists files that another program may be changing at the same moment. read(),
 * copyTo() and write() compare looks taken by info() to decide whether the bytes belong to one
 * version. write() and writeFrom() both fill a hidden temporary and end in renameIntoPlace(),
 * which enters the new version in m_looks as ours. isSettled() consults that table, so a file just
 * written here counts as settled at once, while a foreign one has to be old enough or be seen
 * twice. The counters raised by Busy are what status() turns into bits.
 */
#include "sync/dropbox/SyncedFolder.h"

#include "base/BookIdentity.h"
#include "platform/foundation/Clock.h"
#include "sync/dropbox/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcFolder, "vellorance.sync.folder")

const QString kTempPrefix = QStringLiteral(".vl-");
// removeStaleTemporaries() deletes by this prefix and suffix, so temporaries left under an earlier
// pattern would no longer be swept after a change here.
const QString kTempSuffix = QStringLiteral(".tmp");
// Measured on the monotonic clock, so setting the system time cannot shorten or stretch the wait;
// the two limits below compare file times and need the wall clock.
constexpr qint64 kSettleMs = 1000; // two looks this far apart that agree: settled
constexpr qint64 kOldEnoughMs = 2000; // a version this much older than the clock: settled
constexpr qint64 kStaleTempMs = 60000;

// Counts a file operation in one of the status bits while it lives.
class Busy
{
public:
    explicit Busy(std::atomic<int> &counter)
        : m_counter(counter)
    {
        // A count, not a flag: several threads may copy at once, and the status bit must stay on
        // until the last one leaves.
        ++m_counter;
    }
    ~Busy() { --m_counter; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    std::atomic<int> &m_counter;
};

// A hidden name beside `path` for a write in progress.
QString temporaryFor(const QString &path)
{
    // The temporary sits in the target's own folder because a rename cannot cross file systems.
    // "topic.meta.opf" becomes ".vl-topic.meta.opf.", a random number in base 36, then ".tmp", so
    // two writers of one file do not share a temporary.
    const QFileInfo target(path);
    return target.absolutePath() + QLatin1Char('/') + kTempPrefix + target.fileName() + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate64(), 36) + kTempSuffix;
}

} // namespace

const QString SyncedFolder::kRootName = QStringLiteral("Vellorance");

qint32 FileRev::usn() const
{
    // The usn counts whole seconds while versions compare milliseconds: mtimeMs 1324512005900
    // gives usn 5, and so does 1324512005100, although sameVersion() tells the two apart.
    return SyncFiles::usnFromDate(QDateTime::fromMSecsSinceEpoch(mtimeMs, Qt::UTC));
}

// m_root is built from m_linked, so m_linked has to stay declared first. cleanPath() drops a
// trailing slash, which the join here and the comparisons in userName() rely on.
SyncedFolder::SyncedFolder(const QString &linkedFolder)
    : m_linked(QDir::cleanPath(linkedFolder))
    , m_root(m_linked + QLatin1Char('/') + kRootName)
{
}

QString SyncedFolder::userName() const
{
    const QString home = QDir::homePath();
    if (m_linked == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/ann2" from matching the home "/home/ann". "/home/ann/Sync"
    // becomes "~/Sync", as mid() keeps the slash.
    if (m_linked.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + m_linked.mid(home.size());
    return m_linked;
}

QString SyncedFolder::userId() const
{
    // canonicalFilePath() is empty while the folder does not exist; the cleaned path stands in
    // then.
    const QString canonical = QFileInfo(m_linked).canonicalFilePath();
    return canonical.isEmpty() ? m_linked : canonical;
}

bool SyncedFolder::isReachable() const
{
    return QFileInfo(m_linked).isDir();
}

FileRev SyncedFolder::info(const QString &path) const
{
    // One stat per look: a pass looks at every note file, most of which have not changed.
    struct stat st
    {
    };
    FileRev rev;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return rev;
    rev.exists = true;
    rev.isFolder = S_ISDIR(st.st_mode);
    rev.size = qint64(st.st_size);
    // Nanoseconds are cut down to milliseconds: 5 s and 1999999 ns give 5001.
    rev.mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return rev;
}

SyncedFolder::ReadResult SyncedFolder::read(const QString &path)
{
    Busy busy(m_reading);
    ReadResult result;
    // The attempts follow each other without a pause, so a file that a client keeps writing soon
    // answers Changing instead of holding up the pass.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const FileRev before = info(path);
        if (!before.exists)
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The file may vanish between the look and the open; that is Missing, not a failure.
            if (!QFileInfo::exists(path))
                return {};
            qCWarning(lcFolder, "cannot open a file of the synced folder (error %d)", int(file.error()));
            result.state = ReadResult::Failed;
            return result;
        }
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            qCWarning(lcFolder, "a file of the synced folder cannot be read (error %d)", int(file.error()));
            result.state = ReadResult::Failed;
            return result;
        }
        const FileRev after = info(path);
        // Equal looks on both sides show that the file stood still, and the byte count shows that
        // the read got all of it. The rev handed out is the one that write() later expects.
        if (after.sameVersion(before) && data.size() == before.size) {
            result.state = ReadResult::Done;
            result.data = std::move(data);
            result.rev = before;
            return result;
        }
    }
    // No data goes with Changing, only the newest look.
    result.state = ReadResult::Changing;
    result.rev = info(path);
    return result;
}

// Replaces the earlier look at the path, which restarts its wait. The lock is not recursive, so
// isSettled() leaves its locked block before calling this.
void SyncedFolder::remember(const QString &path, const FileRev &rev, bool ours)
{
    QMutexLocker lock(&m_lookLock);
    m_looks.insert(path, Look { rev, fnd::Clock::monotonicMs(), ours });
}

bool SyncedFolder::isSettled(const QString &path, const FileRev &rev)
{
    if (!rev.exists)
        return true;
    // A modification time ahead of the clock gives a negative age and falls through to the look
    // table. Our own stamps can lie ahead when the clock is behind.
    if (fnd::Clock::now().toMSecsSinceEpoch() - rev.mtimeMs >= kOldEnoughMs)
        return true;
    const qint64 now = fnd::Clock::monotonicMs();
    {
        QMutexLocker lock(&m_lookLock);
        const auto it = m_looks.constFind(path);
        // An unchanged look keeps its first time, so frequent polling still settles: first seen at
        // 5000 ms, a version is unsettled at 5400 and settled at 6000. A different version is
        // entered anew below and starts over.
        if (it != m_looks.cend() && it->rev.sameVersion(rev))
            return it->ours || now - it->seenMs >= kSettleMs;
    }
    remember(path, rev, false);
    return false;
}

SyncedFolder::WriteResult SyncedFolder::write(
    const QString &path, const QByteArray &bytes, const FileRev &expected)
{
    Busy busy(m_writing);
    WriteResult result;
    // Checked before any bytes are written, so a conflict that already exists costs one stat.
    const FileRev current = info(path);
    if (!current.sameVersion(expected)) {
        result.state = WriteResult::Changed;
        return result;
    }
    const QString temp = temporaryFor(path);
    // A missing file has no usn to surpass; the lowest value lets the clock's usn win. With an old
    // usn of 100 and a clock at 90 the stamp is 101.
    const qint64 oldUsn = current.exists ? current.usn() : std::numeric_limits<qint32>::min();
    const QDateTime stamp = SyncFiles::dateFromUsn(SyncFiles::nextUsn(oldUsn));
    {
        QFile file(temp);
        // The order matters. NewOnly refuses a name already in use, flush() hands Qt's buffer to
        // the system before fsync() puts it on disk, and the time is set last because a later
        // write would move it. The first step that fails skips the rest, and the result keeps its
        // initial Failed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()
            || !file.flush() || ::fsync(file.handle()) != 0
            || !file.setFileTime(stamp, QFileDevice::FileModificationTime)) {
            qCWarning(
                lcFolder, "a file of the synced folder cannot be written (error %d)", int(file.error()));
            file.close();
            QFile::remove(temp);
            return result;
        }
        file.close();
    }
    // Looked at once more right before the rename: the window for a lost update is this short.
    if (!info(path).sameVersion(expected)) {
        QFile::remove(temp);
        result.state = WriteResult::Changed;
        return result;
    }
    return renameIntoPlace(temp, path);
}

SyncedFolder::WriteResult SyncedFolder::renameIntoPlace(const QString &temp, const QString &path)
{
    WriteResult result;
    // POSIX rename replaces an existing target in one step, so readers see the old file or the new
    // one; QFile::rename() would refuse to overwrite.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcFolder, "a file of the synced folder cannot be renamed into place (errno %d)", errno);
        QFile::remove(temp);
        return result;
    }
    result.state = WriteResult::Done;
    result.rev = info(path);
    // Without this entry the next pass would treat the fresh modification time as a client's copy
    // in progress and wait.
    remember(path, result.rev, true);
    return result;
}

SyncedFolder::ReadResult::State SyncedFolder::copyTo(
    const QString &path, const FileRev &expected, QIODevice &out)
{
    Busy busy(m_reading);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? ReadResult::Failed : ReadResult::Missing;
    QByteArray chunk(int(kChunkBytes), Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        // A file of 600000 bytes arrives as 262144, 262144 and 75712, then 0 ends the loop.
        const qint64 n = file.read(chunk.data(), kChunkBytes);
        if (n < 0)
            return ReadResult::Failed;
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            return ReadResult::Failed;
        copied += n;
    }
    const FileRev after = info(path);
    if (!after.exists)
        return ReadResult::Missing;
    // The version is checked only after the bytes have gone out, so on every answer but Done `out`
    // may hold a partial or mixed copy. The byte total also has to match the expected size.
    if (!after.sameVersion(expected) || copied != expected.size)
        return ReadResult::Changing;
    return ReadResult::Done;
}

QString SyncedFolder::identity(const QString &path)
{
    Busy busy(m_reading);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return BookFileMD5FromHandle(file);
}

// Takes no expected version: the present file only supplies the usn to surpass, and whatever is
// there at the rename is replaced. `source` must be open and seekable, since a sequential device
// fails the seek(0).
SyncedFolder::WriteResult SyncedFolder::writeFrom(const QString &path, QIODevice &source,
    const std::function<void(qint64 bytes, bool appended)> &pieceWritten)
{
    Busy busy(m_writing);
    WriteResult result;
    const FileRev current = info(path);
    const QString temp = temporaryFor(path);
    const qint64 oldUsn = current.exists ? current.usn() : std::numeric_limits<qint32>::min();
    const QDateTime stamp = SyncFiles::dateFromUsn(SyncFiles::nextUsn(oldUsn));
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !source.seek(0)) {
            qCWarning(lcFolder, "a file of the synced folder cannot be made (error %d)", int(file.error()));
            QFile::remove(temp);
            return result;
        }
        QByteArray chunk(int(kChunkBytes), Qt::Uninitialized);
        bool appended = false;
        for (;;) {
            const qint64 n = source.read(chunk.data(), kChunkBytes);
            // An empty source ends here at once and yields an empty file without a call to
            // `pieceWritten`.
            if (n == 0)
                break;
            if (n < 0 || file.write(chunk.constData(), n) != n) {
                qCWarning(
                    lcFolder, "a file of the synced folder cannot be written (error %d)", int(file.error()));
                file.close();
                QFile::remove(temp);
                return result;
            }
            if (pieceWritten)
                pieceWritten(n, appended);
            appended = true;
        }
        // Same order as in write(): flush, fsync, then the time stamp.
        if (!file.flush() || ::fsync(file.handle()) != 0
            || !file.setFileTime(stamp, QFileDevice::FileModificationTime)) {
            file.close();
            QFile::remove(temp);
            return result;
        }
        file.close();
    }
    return renameIntoPlace(temp, path);
}

bool SyncedFolder::remove(const QString &path)
{
    Busy busy(m_writing);
    if (QFile::remove(path))
        return true;
    // A failed removal still counts as success when the name is gone, for instance because a
    // client removed it first.
    return !QFileInfo::exists(path);
}

bool SyncedFolder::makeFolder(const QString &path)
{
    // One level only: a linked folder that went away (unmounted) is never made again here.
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

bool SyncedFolder::isListed(const QString &name)
{
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~'))
        || name.startsWith(QStringLiteral("~$")))
        return false;
    // The match is case-sensitive, hence both spellings of "(Conflict". "notes (Conflict 1).opf"
    // is left out, "Conflict.opf" is listed.
    for (const char *mark : { "(conflicted copy", ".sync-conflict-", "(Conflict", "(conflict" }) {
        if (name.contains(QLatin1String(mark)))
            return false;
    }
    return true;
}

QStringList SyncedFolder::files(const QString &folder)
{
    QStringList out;
    // A folder that does not exist gives an empty list, just like an empty one; isReachable()
    // tells whether the linked folder itself is there.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isListed(name))
            out.append(name);
    }
    return out;
}

QStringList SyncedFolder::folders(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isListed(name))
            out.append(name);
    }
    return out;
}

void SyncedFolder::removeStaleTemporaries(const QString &folder)
{
    const qint64 now = fnd::Clock::now().toMSecsSinceEpoch();
    const QDir dir(folder);
    // QDir::Hidden is needed because the names start with a dot. The pattern leaves other
    // programs' hidden files alone.
    for (const QFileInfo &fi : dir.entryInfoList(
             { kTempPrefix + QLatin1Char('*') + kTempSuffix }, QDir::Files | QDir::Hidden | QDir::System)) {
        // A temporary carries the stamp of the write that made it, never older than that write.
        if (now - fi.lastModified().toMSecsSinceEpoch() >= kStaleTempMs)
            QFile::remove(fi.absoluteFilePath());
    }
}

// Looks at the disk on every call through isReachable(). Bits combine: a copy running while the
// folder is gone gives 1 + 64 = 65. PassRuns is not set here.
int SyncedFolder::status() const
{
    int bits = 0;
    if (m_reading.load() > 0)
        bits |= CopiesIn;
    if (m_writing.load() > 0)
        bits |= WritesOut;
    if (!isReachable())
        bits |= Unreachable;
    return bits;
}

} // namespace dropbox
