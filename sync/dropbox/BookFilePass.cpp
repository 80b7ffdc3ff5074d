/*
 * Brings books and notebook packages from a synced folder into the documents folder. run() clears
 * leftovers and walks the chosen paths through search(), which hands each file to process(). That
 * one compares the file with the recorded hash, date and state, and only a settled file without a
 * match in the library reaches saveBook() or savePackage(). Content is first written to a hidden
 * file and gets its visible name once complete. The tables are written last, so a failed copy is
 * not recorded and can be tried again.
 */
#include "sync/dropbox/BookFilePass.h"

#include "base/BookIdentity.h"
#include "base/CloudFileName.h"
#include "base/FreeFileName.h"
#include "base/SafeFileName.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/NotebookPackage.h"
#include "model/StoreQuery.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/dropbox/BookFileTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <unistd.h>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcBooks, "vellorance.sync.folder.books")

const QString kPartPrefix = QStringLiteral(".vl-");
// run() finds leftovers by this prefix and suffix, so writeHidden() must build its names from the
// same pair.
const QString kPartSuffix = QStringLiteral(".part");
constexpr int kLinkTries = 20;

QString randomName()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Writes `copy` into a new hidden file of `folder`; the hidden file's path, or empty.
QString writeHidden(const QString &folder, const std::function<bool(QFile &out)> &copy)
{
    const QString part = folder + QLatin1Char('/') + kPartPrefix + randomName() + kPartSuffix;
    QFile out(part);
    // NewOnly makes the open fail if the name exists, so another file is never overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcBooks, "no temporary in the documents folder (error %d)", int(out.error()));
        return {};
    }
    // flush() hands Qt's buffer to the system and fsync() asks for it to reach the disk; the file
    // gets its visible name only after both succeed.
    if (!copy(out) || !out.flush() || ::fsync(out.handle()) != 0) {
        out.close();
        QFile::remove(part);
        return {};
    }
    out.close();
    return part;
}

// Gives the finished hidden file `part` its name: the first free one after `name`, never one that
// another writer took meanwhile. The path, or empty (the hidden file is then gone).
QString linkUnderFreeName(const QString &part, const QString &folder, const QString &name)
{
    QString target = freeFilePath(folder, name);
    for (int i = 0; i < kLinkTries && !target.isEmpty(); ++i) {
        // The identity sidecar of an earlier file of that name would name the wrong book.
        removeIdentitySidecar(target);
        // link() fails with EEXIST when the name is taken, where a rename would replace the other
        // file. After success both names lead to the same content, so removing the hidden one
        // loses nothing.
        if (::link(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0) {
            QFile::remove(part);
            return target;
        }
        // Only a name taken in the meantime is worth another try; other errors would come back
        // with a new name too.
        if (errno != EEXIST)
            break;
        target = freeFilePath(folder, name);
    }
    qCWarning(lcBooks, "a synced book cannot be given its name (errno %d)", errno);
    QFile::remove(part);
    return {};
}

} // namespace

BookFilePass::BookFilePass(
    SyncedFolder &folder, BookFileTables &tables, CvModelTool &tool, fnd::UserDefaults &defaults, Setup setup)
    : m_folder(folder)
    , m_tables(tables)
    , m_tool(tool)
    , m_defaults(defaults)
    , m_setup(std::move(setup))
{
}

bool BookFilePass::isNotebookFile(const QString &name)
{
    // Both endings count: "Algebra.vellorances.opf" loses its last 4 characters and leaves the
    // suffix "vellorances", while a plain "Algebra.opf" is refused.
    return name.endsWith(QLatin1String(".opf"), Qt::CaseInsensitive)
        && QFileInfo(name.chopped(4)).suffix().compare(QLatin1String("vellorances"), Qt::CaseInsensitive)
        == 0;
}

bool BookFilePass::isCandidate(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("epub") || isNotebookFile(name);
}

QString BookFilePass::absolutePath(const SyncedFolder &folder, const QString &path)
{
    QString out = folder.linkedFolder();
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A dot part empties the whole result, so the path text cannot climb out of the linked
        // folder. Doubled and leading slashes vanish: "/Books//a.pdf" becomes the linked folder
        // plus "/Books/a.pdf".
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        out += QLatin1Char('/') + part;
    }
    return out;
}

bool BookFilePass::isPlainName(const QString &name)
{
    // The length is measured in UTF-8 bytes, not characters, so a name of 100 three-byte
    // characters counts 300. A leading dot is refused, which also keeps synced names apart from
    // the hidden copies.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))
        || name.toUtf8().size() > SafeFileName::kMaxFileNameBytes)
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

void BookFilePass::run()
{
    if (const auto context = m_tool.managedObjectContext())
        context->reset();
    // Our hidden copies that a killed run left behind: no copy of ours runs while a pass starts.
    const QDir documents(m_setup.documentsFolder);
    for (const QString &name : documents.entryList(
             { kPartPrefix + QLatin1Char('*') + kPartSuffix }, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(documents.filePath(name));
    // A folder that is missing at this point is passed over, so its entry stays; a missing
    // temporary path goes to search(), which reports it through removeSyncPath.
    for (const QString &path : m_tables.pathSyncing()) {
        const QString file = absolutePath(m_folder, path);
        if (!file.isEmpty() && m_folder.info(file).isFolder)
            search(path);
    }
    for (const QString &path : m_tables.tempPathSyncing())
        search(path);
}

void BookFilePass::search(const QString &path)
{
    if (m_setup.isCancelled && m_setup.isCancelled())
        return;
    const QString file = absolutePath(m_folder, path);
    const FileRev rev = file.isEmpty() ? FileRev() : m_folder.info(file);
    if (!rev.exists) {
        if (m_setup.removeSyncPath)
            m_setup.removeSyncPath(path);
        return;
    }
    if (!rev.isFolder) {
        process(path, rev);
        return;
    }
    // Exactly one slash joins path and name: "Books" and "Books/" both give "Books/a.pdf", so one
    // file gets one path and one key.
    const QString base = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const QString &name : m_folder.files(file)) {
        // Asked before each file, so a cancel takes effect after the current file and not after
        // the whole folder.
        if (m_setup.isCancelled && m_setup.isCancelled())
            return;
        process(base + name, m_folder.info(file + QLatin1Char('/') + name));
    }
    for (const QString &name : m_folder.folders(file))
        search(base + name);
}

void BookFilePass::process(const QString &path, const FileRev &rev)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    if (!rev.exists || rev.isFolder || !isCandidate(name))
        return;
    const QString key = BookFileTables::keyOf(path);
    const QString hash = m_tables.hashOf(key);
    bool known = false;
    if (!hash.isEmpty()) {
        // A hash recorded without a date takes the present date as its baseline, so the file
        // passes the date test below if the library still has it.
        if (!m_tables.hasDate(key))
            m_tables.recordDate(key, rev.mtimeMs);
        known = libraryHas(hash, isNotebookFile(name));
        // Both must hold: a book gone from the library or a file with a new date goes on to the
        // checks below.
        if (known && m_tables.dateOf(key) == rev.mtimeMs)
            return;
    }
    const BookFileTables::FileState state = m_tables.stateOf(key);
    if (state.cached && !state.waiting && state.mtimeMs == rev.mtimeMs)
        return; // taken, or left, in this run
    // The limit stops new files only. One that already waits goes through, as otherwise a full
    // waiting list could never empty.
    if (!state.waiting && m_tables.waitingCount() >= BookFileTables::kMaxWaiting) {
        if (m_setup.askPassSoon)
            m_setup.askPassSoon();
        return; // not looked at until a waiting file finishes
    }
    const QString file = absolutePath(m_folder, path);
    if (!m_folder.isSettled(file, rev)) {
        // A client is still bringing it in: a later pass looks again.
        if (m_tables.startWaiting(key))
            qCInfo(lcBooks, "progress:%f file:%s", 0.0, qUtf8Printable(name));
        if (m_setup.askPassSoon)
            m_setup.askPassSoon();
        return;
    }
    if (!isPlainName(name)) {
        qCWarning(lcBooks, "a synced file whose name is no plain file name is left where it is");
        // Finished with its date although nothing was taken, so the same unusable name is not
        // tried again on every pass of this run.
        m_tables.finish(key, rev.mtimeMs);
        return;
    }
    // With a match in the library the file is finished without being read, even when its date has
    // changed. Otherwise the result of saveFile() decides.
    const bool done = (known && !hash.isEmpty()) || saveFile(key, file, rev);
    if (done)
        m_tables.finish(key, rev.mtimeMs);
    else
        m_tables.forget(key); // unreadable or changed meanwhile: the next pass tries again
}

bool BookFilePass::libraryHas(const QString &hash, bool notebook)
{
    // One read of the library per pass: a pass over hundreds of recorded files asks for each.
    if (!m_libraryRead) {
        // The sets are filled once and then reused, so a book placed later in the same pass is not
        // in them.
        m_libraryRead = true;
        const auto context = m_tool.managedObjectContext();
        for (const QVariantMap &row :
            StoreQuery(context, entity::kBook).properties({ attr::kMd5, attr::kMd5long }).dictionaries()) {
            // Either of the two hash columns may match. An empty column goes in as an empty
            // string, which does no harm because process() asks only with a non-empty hash.
            for (const QVariant &value : row)
                m_libraryBooks.insert(value.toString());
        }
        for (const QVariantMap &row :
            StoreQuery(context, entity::kTopic).properties({ attr::kTopicid }).dictionaries())
            m_libraryTopics.insert(row.value(attr::kTopicid).toString());
    }
    return notebook ? m_libraryTopics.contains(hash) : m_libraryBooks.contains(hash);
}

bool BookFilePass::saveFile(const QString &key, const QString &file, const FileRev &rev)
{
    return isNotebookFile(file) ? savePackage(key, file, rev) : saveBook(key, file, rev);
}

bool BookFilePass::isDeletedHere(const QString &md5)
{
    const auto setting = m_tool.getSetting();
    if (!setting)
        return false;
    // The deleted books are a list of maps in the settings, each with an "md5" entry; case is
    // ignored in the comparison.
    for (const QVariant &entry : setting->uistatus().value(QStringLiteral("delbooks")).toList()) {
        if (entry.toMap().value(QStringLiteral("md5")).toString().compare(md5, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool BookFilePass::saveBook(const QString &key, const QString &file, const FileRev &rev)
{
    const QString md5 = m_folder.identity(file);
    if (md5.isEmpty())
        return false;
    const QString name = QFileInfo(file).fileName();
    const QVariantList filtered
        = fnd::ArchiveCodec::decode(m_defaults.dataForKey(BookFileTables::kFilteredKey)).toList();
    // A book is left out when the library has it, when it was deleted here or when its cloud file
    // name is on the filter list. It still counts as done and is recorded below, so the caller
    // does not treat it as a failure.
    const bool leave = m_tool.hasBook(md5) || isDeletedHere(md5) || filtered.contains(iCloudFileName(name));
    // A failed copy returns before record(), so no hash stands for a book that never arrived.
    if (!leave && place(file, rev, name).isEmpty())
        return false;
    m_tables.record(key, md5, rev.mtimeMs);
    return true;
}

bool BookFilePass::savePackage(const QString &key, const QString &file, const FileRev &rev)
{
    const QString temporary = m_setup.temporaryFolder;
    if (temporary.isEmpty())
        return false;
    // A private copy: the package is read from it, never from the shared folder.
    const QString copy = temporary + QLatin1Char('/') + randomName() + QStringLiteral(".vellorances");
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        // The revision seen by process() goes along with the copy; anything but Done drops the
        // partial copy and reports failure.
        const auto state = m_folder.copyTo(file, rev, out);
        out.close();
        if (state != SyncedFolder::ReadResult::Done) {
            QFile::remove(copy);
            return false;
        }
    }
    QString topicId;
    const auto live = m_tool.managedObjectContext();
    if (live) {
        if (auto package
            = NotebookPackage::open(copy, NotebookPackage::Mode::Read, live->coordinator()->sharedModel())) {
            const auto topics = package->context()->fetchObjects(store::FetchRequest(entity::kTopic));
            // The first notebook in the package gives the id that is recorded and that
            // libraryHas() later looks up among the topics.
            if (!topics.isEmpty())
                topicId = topics.first()->value(attr::kTopicid).toString();
            package->close();
        }
    }
    QString placed;
    // Dropping the last 4 characters removes ".opf": "Algebra.vellorances.opf" is placed as
    // "Algebra.vellorances".
    if (!topicId.isEmpty())
        placed = placeLocal(copy, QFileInfo(file).fileName().chopped(4));
    QFile::remove(copy);
    if (topicId.isEmpty()) {
        qCWarning(lcBooks, "a notebook file of the synced folder holds no notebook: left alone");
        return true; // nothing recorded; this run reads it again only once it changes
    }
    if (placed.isEmpty())
        return false;
    // Recorded before packageArrived runs, so the callback finds the tables up to date.
    m_tables.record(key, topicId, rev.mtimeMs);
    if (m_setup.packageArrived)
        m_setup.packageArrived(placed, topicId);
    return true;
}

QString BookFilePass::place(const QString &file, const FileRev &rev, const QString &name)
{
    // A copy that does not end in Done makes writeHidden() remove its hidden file, so a partial
    // book never gets a visible name.
    const QString part = writeHidden(m_setup.documentsFolder,
        [&](QFile &out) { return m_folder.copyTo(file, rev, out) == SyncedFolder::ReadResult::Done; });
    return part.isEmpty() ? QString() : linkUnderFreeName(part, m_setup.documentsFolder, name);
}

QString BookFilePass::placeLocal(const QString &source, const QString &name)
{
    const QString part = writeHidden(m_setup.documentsFolder, [&](QFile &out) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray chunk(int(SyncedFolder::kChunkBytes), Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            // read() answers 0 at the end of the file and a negative number on an error, so only 0
            // counts as success. A short write is a failure too, for instance on a full disk.
            if (n == 0)
                return true;
            if (n < 0 || out.write(chunk.constData(), n) != n)
                return false;
        }
    });
    return part.isEmpty() ? QString() : linkUnderFreeName(part, m_setup.documentsFolder, name);
}

} // namespace dropbox
