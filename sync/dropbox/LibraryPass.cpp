/*
 * Merges the library-wide JSON files at the top of the synced folder with the local store, then
 * runs a notebook pass for each notebook that differs. A library file is read together with its
 * revision, merged entry by entry by usn and content hash, and written back only if that revision
 * still stands. Local bookkeeping is saved after the write succeeds, so a refused write leaves the
 * work to the next pass. Tags go first, then notebook metadata, then the notebooks, because the
 * metadata decides which notebooks must stay out. Deletions travel as entries marked deleted,
 * never as missing entries.
 */
#include "sync/dropbox/LibraryPass.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/StoreQuery.h"
#include "platform/store/Context.h"
#include "sync/dropbox/NotebookPass.h"
#include "sync/dropbox/PassState.h"
#include "sync/dropbox/SyncFiles.h"

#include <QLoggingCategory>
#include <QSet>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcLibrary, "vellorance.sync.folder.library")

const QString kUsn = QStringLiteral("usn");
const QString kDeleted = QStringLiteral("deleted");
const QString kSyncmode = QStringLiteral("syncmode");
const QString kTopicid = QStringLiteral("topicid");

// Leaves the key out when the value is unset or its text is empty, so new entries carry no blank
// fields. A number 0 is kept, since its text is "0".
void putOrDrop(QVariantMap &entry, const QString &key, const QVariant &value)
{
    if (value.isValid() && !value.toString().isEmpty())
        entry.insert(key, value);
}

} // namespace

// modesSeen has to outlive a single pass: applyMetadata compares against the modes recorded
// earlier, and with a fresh table the file's mode would win over one just changed here.
LibraryPass::LibraryPass(SyncedFolder &folder, PassState &state, CvModelTool &tool,
    fnd::UserDefaults &defaults, QHash<QString, int> &modesSeen, Hooks hooks)
    : m_folder(folder)
    , m_state(state)
    , m_tool(tool)
    , m_defaults(defaults)
    , m_modesSeen(modesSeen)
    , m_hooks(std::move(hooks))
{
}

// Answers the parsed file and the revision it was read at. A null object means "do nothing with
// this file now": it is still changing, has not settled, or does not parse. Callers must stop
// there, since merging against an assumed empty file would overwrite what the other computers
// wrote.
LibraryPass::LibraryFile LibraryPass::readLibraryFile(const QString &name, bool bookTags)
{
    LibraryFile file;
    const QString path = m_folder.rootPath() + QLatin1Char('/') + name;
    const SyncedFolder::ReadResult read = m_folder.read(path);
    if (read.state == SyncedFolder::ReadResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    // Kept for writeLibraryFile, which uses it to detect that someone else wrote the file between
    // the read and the write.
    file.rev = read.rev;
    // A file that was read completely may still be in the middle of arriving, so it also has to be
    // settled at this revision. Otherwise another pass is requested and this one goes without it.
    if (read.state == SyncedFolder::ReadResult::Changing
        || (read.state == SyncedFolder::ReadResult::Done && !m_folder.isSettled(path, read.rev))) {
        if (m_state.askPassSoon)
            m_state.askPassSoon();
        return file;
    }
    // A file that yielded no content is passed on as nullopt, not as an empty array, so the
    // parsers can tell it from a file of zero bytes.
    const std::optional<QByteArray> bytes
        = read.state == SyncedFolder::ReadResult::Done ? std::optional<QByteArray>(read.data) : std::nullopt;
    file.object = bookTags ? SyncFiles::readBookTags(bytes) : SyncFiles::readTopicsMeta(bytes);
    if (!file.object)
        qCWarning(lcLibrary, "library file %s does not parse (%lld bytes); left alone", qPrintable(name),
            qlonglong(read.data.size()));
    return file;
}

// Writes only over the revision the caller merged from. False means the file moved on and a new
// pass was requested, so the caller must not record its changes as sent; a failed write throws and
// ends the pass.
bool LibraryPass::writeLibraryFile(const QString &name, const QVariantMap &object, const FileRev &expected)
{
    const SyncedFolder::WriteResult written = m_folder.write(
        m_folder.rootPath() + QLatin1Char('/') + name, SyncFiles::compactJson(object), expected);
    if (written.state == SyncedFolder::WriteResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    if (written.state == SyncedFolder::WriteResult::Changed) {
        if (m_state.askPassSoon)
            m_state.askPassSoon();
        return false;
    }
    return true;
}

// ---- Book tags -----------------------------------------------------------------------------------

void LibraryPass::mergeBooks(QVariantList &books, bool &fileChanged, bool &localChanged)
{
    // Starts with all local books; those the file lists are taken out below, and what remains
    // exists only here and is appended to the file. The key is md5real, so the removal has to use
    // it too.
    QHash<QString, std::shared_ptr<CvBookConfig>> unseen;
    unseen.reserve(1543);
    for (const auto &config : m_tool.getBookConfigs())
        unseen.insert(config->md5real(), config);
    QVariantList kept;
    for (const QVariant &value : std::as_const(books)) {
        QVariantMap entry = value.toMap();
        const QString md5 = entry.value(QStringLiteral("md5")).toString();
        // An entry without an md5 can't be matched to a book, so it is dropped and the file
        // rewritten without it.
        if (md5.isEmpty()) {
            fileChanged = true;
            continue;
        }
        const qint64 entryUsn = entry.value(kUsn).toLongLong();
        std::shared_ptr<CvBookConfig> config = m_tool.getBookConfigFromMd5(md5);
        if (config) {
            // The higher usn wins. With 5 here and 8 in the file, the file's values are taken even
            // if the book was also edited here; with 8 on both sides, the content hash below
            // decides.
            if (config->value(attr::kUsn).toLongLong() < entryUsn) {
                config->setValue(attr::kUsn, entryUsn);
                config->setValue(attr::kTitle, entry.value(QStringLiteral("title")));
                config->setValue(attr::kTaglist, entry.value(QStringLiteral("taglist")));
                // The title and tag list are taken even when the entry lacks them, but these three
                // fields only when present, so an entry without them leaves the local values
                // alone.
                if (entry.contains(QStringLiteral("cloudurl")))
                    config->setValue(attr::kCloudurl, entry.value(QStringLiteral("cloudurl")));
                if (entry.contains(QStringLiteral("fontname")))
                    config->setValue(attr::kFontName, entry.value(QStringLiteral("fontname")));
                if (entry.contains(QStringLiteral("fontscale")))
                    config->setValue(attr::kFontScale, entry.value(QStringLiteral("fontscale")));
                // Must follow the assignments above: the stored hash marks this content as already
                // synced. Left stale, the next pass would take the values just received for a
                // local edit and send them back.
                config->setValue(attr::kSynchash, config->contentHash());
                localChanged = true;
            } else if (config->string(attr::kSynchash) != config->contentHash()) {
                // The content differs from what was last synced, so this is a local edit to send.
                // Its number is derived from the file's usn, and the same number goes into the
                // record and the entry so both sides agree afterwards.
                const qint32 usn = SyncFiles::nextUsn(entryUsn);
                config->setValue(attr::kUsn, usn);
                config->setValue(attr::kSynchash, config->contentHash());
                const std::pair<QString, SchemaName> fields[] = { { QStringLiteral("title"), attr::kTitle },
                    { QStringLiteral("taglist"), attr::kTaglist },
                    { QStringLiteral("fontname"), attr::kFontName },
                    { QStringLiteral("fontscale"), attr::kFontScale },
                    { QStringLiteral("cloudurl"), attr::kCloudurl } };
                // The entry is edited in place instead of rebuilt, so keys this code does not know
                // survive the rewrite.
                for (const auto &[key, attribute] : fields) {
                    if (config->value(attribute).isValid())
                        entry.insert(key, config->value(attribute));
                }
                entry.insert(kUsn, usn);
                fileChanged = true;
            }
            // Without this the book would be appended a second time by the loop over unseen.
            unseen.remove(config->md5());
            unseen.remove(config->md5real());
        } else {
            // A book known only to the file gets a local record with the file's usn and a matching
            // hash, so it does not count as edited here.
            auto made = store::recordCast<CvBookConfig>(
                m_tool.managedObjectContext()->insertNewObject(entity::kBookConfig));
            // The short field holds at most 32 characters. A 40-character value is stored as its
            // first 32 here and in full in md5long; one of exactly 32 leaves md5long unset.
            made->setValue(attr::kMd5, md5.left(32));
            if (md5.size() > 32)
                made->setValue(attr::kMd5long, md5);
            made->setValue(attr::kCurrpage, 1);
            made->setValue(attr::kUsn, entryUsn);
            made->setValue(attr::kTitle, entry.value(QStringLiteral("title")));
            made->setValue(attr::kTaglist, entry.value(QStringLiteral("taglist")));
            made->setValue(attr::kFontName, entry.value(QStringLiteral("fontname")));
            made->setValue(attr::kFontScale, entry.value(QStringLiteral("fontscale")));
            made->setValue(attr::kCloudurl, entry.value(QStringLiteral("cloudurl")));
            made->setValue(attr::kSynchash, made->contentHash());
            localChanged = true;
        }
        kept.append(entry);
    }
    // Books the file never listed. The usn continues from the record's own number, as there is no
    // entry to continue from.
    for (const auto &config : std::as_const(unseen)) {
        const qint32 usn = SyncFiles::nextUsn(config->value(attr::kUsn).toLongLong());
        config->setValue(attr::kUsn, usn);
        config->setValue(attr::kSynchash, config->contentHash());
        QVariantMap entry;
        putOrDrop(entry, QStringLiteral("title"), config->value(attr::kTitle));
        putOrDrop(entry, QStringLiteral("taglist"), config->value(attr::kTaglist));
        entry.insert(kUsn, usn);
        entry.insert(QStringLiteral("md5"), config->md5real());
        putOrDrop(entry, QStringLiteral("fontname"), config->value(attr::kFontName));
        if (config->value(attr::kFontScale).isValid())
            entry.insert(QStringLiteral("fontscale"), config->value(attr::kFontScale));
        putOrDrop(entry, QStringLiteral("cloudurl"), config->value(attr::kCloudurl));
        kept.append(entry);
        fileChanged = true;
    }
    books = kept;
}

// Follows the same usn and hash rules as mergeBooks, with deletions on top. `deleted` holds the
// tags removed here whose removal has not yet been confirmed in the file.
void LibraryPass::mergeTags(
    QVariantList &tags, const QStringList &deleted, bool &fileChanged, bool &localChanged)
{
    QHash<QString, std::shared_ptr<CvBookTag>> unseen;
    unseen.reserve(1543);
    for (const auto &tag : m_tool.getBookTags())
        unseen.insert(tag->tagid(), tag);
    const auto context = m_tool.managedObjectContext();
    for (QVariant &value : tags) {
        QVariantMap entry = value.toMap();
        const QString tagid = entry.value(QStringLiteral("tagid")).toString();
        // The removal made here is stamped on the file's entry first, so the branches below treat
        // it exactly like one that came from another computer.
        if (deleted.contains(tagid) && !entry.value(kDeleted).toBool()) {
            entry.insert(kDeleted, true);
            fileChanged = true;
        }
        const qint64 entryUsn = entry.value(kUsn).toLongLong();
        // take() also removes the tag from unseen, so what is left after the loop is known only
        // here.
        if (const auto tag = unseen.take(tagid)) {
            // Deletion is tested before the usn, so it beats even a newer or unsent local edit.
            // The entry itself stays in the list for computers that have not seen it yet.
            if (entry.value(kDeleted).toBool()) {
                context->deleteObject(tag);
                localChanged = true;
            } else if (tag->value(attr::kUsn).toLongLong() < entryUsn) {
                tag->setValue(attr::kUsn, entryUsn);
                tag->setValue(attr::kTaglinks, entry.value(QStringLiteral("taglinks")));
                tag->setValue(attr::kTagname, entry.value(QStringLiteral("tagname")));
                tag->setValue(attr::kSynchash, tag->contentHash());
                localChanged = true;
            } else if (tag->string(attr::kSynchash) != tag->contentHash()) {
                const qint32 usn = SyncFiles::nextUsn(entryUsn);
                tag->setValue(attr::kUsn, usn);
                tag->setValue(attr::kSynchash, tag->contentHash());
                if (tag->value(attr::kTagname).isValid())
                    entry.insert(QStringLiteral("tagname"), tag->value(attr::kTagname));
                if (tag->value(attr::kTaglinks).isValid())
                    entry.insert(QStringLiteral("taglinks"), tag->value(attr::kTaglinks));
                entry.insert(kUsn, usn);
                fileChanged = true;
            }
        } else if (!entry.value(kDeleted).toBool() && !tagid.isEmpty()) {
            // Reached only for a live entry with an id. A deleted entry without a local tag needs
            // no work and must not create one.
            auto made = store::recordCast<CvBookTag>(context->insertNewObject(entity::kBookTag));
            made->setValue(attr::kTagid, tagid);
            made->setValue(attr::kUsn, entryUsn);
            made->setValue(attr::kTaglinks, entry.value(QStringLiteral("taglinks")));
            made->setValue(attr::kTagname, entry.value(QStringLiteral("tagname")));
            made->setValue(attr::kSynchash, made->contentHash());
            localChanged = true;
        }
        // The entry is a copy, so changes to it reach the list only through this assignment.
        value = entry;
    }
    for (const auto &tag : std::as_const(unseen)) {
        // A tag whose deletion is pending must not be announced as new; the loop at the end lists
        // it as deleted instead.
        if (deleted.contains(tag->tagid()))
            continue;
        const qint32 usn = SyncFiles::nextUsn(tag->value(attr::kUsn).toLongLong());
        tag->setValue(attr::kUsn, usn);
        tag->setValue(attr::kSynchash, tag->contentHash());
        QVariantMap entry;
        putOrDrop(entry, QStringLiteral("tagname"), tag->value(attr::kTagname));
        putOrDrop(entry, QStringLiteral("taglinks"), tag->value(attr::kTaglinks));
        entry.insert(kUsn, usn);
        entry.insert(QStringLiteral("tagid"), tag->tagid());
        tags.append(entry);
        fileChanged = true;
    }
    // Tags deleted here that the file never listed still leave a tombstone.
    for (const QString &tagid : deleted) {
        // The list by now includes the tags appended above, so an id gets a tombstone only if no
        // entry carries it.
        bool listed = false;
        for (const QVariant &value : std::as_const(tags))
            listed = listed || value.toMap().value(QStringLiteral("tagid")).toString() == tagid;
        if (!listed) {
            tags.append(QVariantMap {
                { QStringLiteral("tagid"), tagid }, { kDeleted, true }, { kUsn, SyncFiles::nextUsn(0) } });
            fileChanged = true;
        }
    }
}

// Runs one merge of the book-tag file. Books and tags share a single read and a single write, so
// they are accepted or refused together.
void LibraryPass::syncAllBookTags()
{
    m_tool.managedObjectContext()->reset();
    const LibraryFile file = readLibraryFile(SyncFiles::kBookTagsFile, true);
    if (!file.object)
        return;
    QVariantMap info = *file.object;
    bool fileChanged = false;
    bool localChanged = false;
    QVariantList books = info.value(QStringLiteral("VelloraBook")).toList();
    mergeBooks(books, fileChanged, localChanged);
    info.insert(QStringLiteral("VelloraBook"), books);

    const auto setting = m_tool.getSetting();
    const QStringList deleted
        = setting ? setting->uistatus().value(QStringLiteral("deltags")).toStringList() : QStringList();
    QVariantList tags = info.value(QStringLiteral("VelloraTag")).toList();
    mergeTags(tags, deleted, fileChanged, localChanged);
    info.insert(QStringLiteral("VelloraTag"), tags);

    // Written before the local save on purpose. Saving first would store usns and hashes that
    // claim the edits were sent, and after a refused write no later pass would send them.
    if (fileChanged && !writeLibraryFile(SyncFiles::kBookTagsFile, info, file.rev)) {
        // The file changed meanwhile: nothing of this pass is kept; the next one merges again.
        m_tool.managedObjectContext()->rollback();
        return;
    }
    // Reached only when the file holds the tombstones, either written just now or there already,
    // so the pending list can go. Clearing it earlier could let the file's live entry bring the
    // tag back.
    if (!deleted.isEmpty() && setting) {
        QVariantMap status = setting->uistatus();
        status.remove(QStringLiteral("deltags"));
        setting->setUistatus(status);
    }
    if (m_hooks.save)
        m_hooks.save();
    // Told after the save, and only when records here changed; a pass that merely sent local edits
    // does not trigger it.
    if (localChanged && m_hooks.tagsChanged)
        m_hooks.tagsChanged();
}

// ---- Notebooks -----------------------------------------------------------------------------------

void LibraryPass::applyMetadata(const QVariantMap &meta)
{
    bool changed = false;
    for (auto it = meta.cbegin(); it != meta.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        const QString topicId = member.value(kTopicid).toString();
        if (topicId.isEmpty())
            continue;
        const auto topic = m_tool.getTopicFromId(topicId);
        if (!topic)
            continue;
        // An unset mode reads as 0, the same as an explicit 0. If the last mode seen was 0 and it
        // is now 2 here, the file's value is ignored; if it is still 0 and the file says 1, the
        // notebook becomes 1.
        const int local = topic->syncmode().toInt();
        // A mode changed here since the last pass is this computer's to send, not to overwrite.
        if (m_modesSeen.contains(topicId) && m_modesSeen.value(topicId) != local)
            continue;
        const int remote = member.contains(kSyncmode) ? member.value(kSyncmode).toInt() : 0;
        if (remote != local) {
            // A member without a mode clears the attribute instead of storing 0. Both count as
            // taking part in sync.
            topic->setValue(attr::kSyncmode, member.contains(kSyncmode) ? QVariant(remote) : QVariant());
            changed = true;
        }
        m_modesSeen.insert(topicId, remote);
    }
    // Saved now because syncNotebook resets this same context before each notebook.
    if (changed && m_hooks.save)
        m_hooks.save();
}

// Answers the usn in a notebook folder's status file, or 0 when it can't be read yet or does not
// parse. A failed read throws instead, so it is not mistaken for 0.
qint64 LibraryPass::remoteUsn(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + SyncFiles::kStatusFile;
    const SyncedFolder::ReadResult read = m_folder.read(path);
    if (read.state == SyncedFolder::ReadResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    if (read.state != SyncedFolder::ReadResult::Done)
        return 0;
    // Unlike the library files, an unsettled status file is still used: its number only helps
    // decide whether to run a notebook pass, and the pass requested here looks again.
    if (!m_folder.isSettled(path, read.rev) && m_state.askPassSoon)
        m_state.askPassSoon();
    const std::optional<QVariantMap> status = SyncFiles::parseObject(read.data);
    return status ? status->value(kUsn).toLongLong() : 0;
}

// Each notebook starts from a reset context and is handed to saveAndRefresh on its own, so an
// abort in a later notebook comes after this one was passed on for saving.
qint64 LibraryPass::syncNotebook(const QString &topicId)
{
    m_tool.managedObjectContext()->reset();
    NotebookPass pass(m_folder, m_state, m_tool, m_defaults);
    const qint64 downloads = pass.run(topicId);
    if (m_state.saveAndRefresh)
        m_state.saveAndRefresh(topicId);
    return downloads;
}

// Changes just this notebook's entry and keeps the rest of the file. False means nothing was
// written: the notebook is not here, the file is not usable now, or it changed meanwhile.
bool LibraryPass::refreshSyncMode(const QString &topicId)
{
    m_tool.managedObjectContext()->reset();
    const auto topic = m_tool.getTopicFromId(topicId);
    if (!topic)
        return false;
    const LibraryFile metaFile = readLibraryFile(SyncFiles::kTopicsMetaFile, false);
    if (!metaFile.object)
        return false;
    QVariantMap meta = *metaFile.object;
    QVariantMap entry = meta.value(topicId).toMap();
    if (entry.isEmpty()) {
        // The id is repeated inside the entry because applyMetadata reads it from there, not from
        // the key, and skips entries without one.
        entry.insert(QStringLiteral("topicid"), topicId);
        if (!topic->title().isEmpty())
            entry.insert(QStringLiteral("title"), topic->title());
    }
    const qint64 mode = topic->syncmode().toLongLong();
    // Mode 0 puts the notebook back into sync, so a deleted mark has to go as well;
    // syncAllNotebooks would otherwise keep skipping it.
    if (mode <= 0) {
        entry.remove(QStringLiteral("syncmode"));
        entry.remove(QStringLiteral("deleted"));
    } else {
        entry.insert(QStringLiteral("syncmode"), mode);
    }
    meta.insert(topicId, entry);
    return writeLibraryFile(SyncFiles::kTopicsMetaFile, meta, metaFile.rev);
}

// Works in two rounds: first the notebooks that have a folder, then those that exist only here.
// Deletions made here are published last. Answers the total of the downloads reported by the
// notebook passes.
qint64 LibraryPass::syncAllNotebooks()
{
    m_tool.managedObjectContext()->reset();
    syncAllBookTags();

    const LibraryFile metaFile = readLibraryFile(SyncFiles::kTopicsMetaFile, false);
    if (!metaFile.object)
        return 0; // without it, notebooks deleted elsewhere could come back
    QVariantMap meta = *metaFile.object;
    applyMetadata(meta);
    // A mode of 1 or more, or a deleted mark, keeps a notebook out of both rounds, whatever the
    // local record says.
    const auto excluded = [&meta](const QString &topicId) {
        const QVariantMap member = meta.value(topicId).toMap();
        return member.value(kSyncmode).toInt() >= 1 || member.value(kDeleted).toBool();
    };

    const auto setting = m_tool.getSetting();
    const QStringList deltopics
        = setting ? setting->uistatus().value(QStringLiteral("deltopics")).toStringList() : QStringList();
    // Copied out before the loops, which reset the context for each notebook.
    const QVariantMap lastUsns = setting ? setting->mapValue(attr::kLastlinksyninfo) : QVariantMap();

    qint64 downloads = 0;
    QStringList handled;
    for (const QString &name : m_folder.folders(m_folder.rootPath())) {
        // The folder's name serves as the notebook id, so other folders the user keeps here are
        // passed over by this test and by the status file check below.
        if (!SyncFiles::isSafeId(name))
            continue;
        const QString folder = m_folder.rootPath() + QLatin1Char('/') + name;
        if (!m_folder.info(folder + QLatin1Char('/') + SyncFiles::kStatusFile).exists)
            continue;
        if (excluded(name) || deltopics.contains(name))
            continue;
        m_state.throwIfCancelled();
        const QVariantMap local = m_tool.getTopicInfoFromId(name,
            { attr::kTopicid, attr::kSyncmode, attr::kHistorydate, attr::kLocalbookmd5, attr::kSyncdirty,
                attr::kIslink });
        const qint64 remote = remoteUsn(folder);
        const qint64 last = lastUsns.value(name).toLongLong();
        bool sync = true;
        // A notebook with no local record keeps sync at true, which is how one made on another
        // computer arrives here.
        if (!local.isEmpty()) {
            const bool eligible = local.value(attr::kSyncmode).toInt() == 0
                && !local.value(attr::kHistorydate).isValid()
                && !local.value(attr::kLocalbookmd5).toString().isEmpty()
                && !local.value(attr::kIslink).toBool();
            // Differences of up to 2 are tolerated in either direction: with 8 recorded, a remote
            // 10 is skipped and 11 is synced. Local edits must be tested separately, since they do
            // not show in the folder's number.
            sync = eligible
                && (qAbs(remote - last) > 2 || local.value(attr::kSyncdirty).toBool()
                    || m_state.dirtySyncSet.contains(name));
        }
        if (sync)
            downloads += syncNotebook(name);
        // Added even when no pass was needed, so the second round does not sync an up-to-date
        // notebook after all.
        handled.append(name);
    }

    // Notebooks that meet the same conditions but were not handled above, typically because they
    // have no folder yet.
    const auto rows = StoreQuery(m_tool.managedObjectContext(), entity::kTopic,
        QStringLiteral(
            "(syncmode = nil or syncmode = 0) and localbookmd5 != nil and historydate = nil and (islink = "
            "nil or islink = NO) and not (topicid in %@)"),
        { QVariant(handled) })
                          .sortBy(attr::kLastvisit, false)
                          .properties({ attr::kTopicid })
                          .dictionaries();
    for (const QVariantMap &row : rows) {
        const QString topicId = row.value(attr::kTopicid).toString();
        // Needed again here: a notebook deleted on another computer may still have its local
        // record, and syncing it would bring its folder back.
        if (excluded(topicId) || deltopics.contains(topicId)) {
            qCInfo(lcLibrary, "try to sync deleted topic: %s", qPrintable(topicId));
            continue;
        }
        downloads += syncNotebook(topicId);
    }

    if (!deltopics.isEmpty()) {
        for (const QString &id : deltopics) {
            QVariantMap member = meta.value(id).toMap();
            member.insert(kTopicid, id);
            member.insert(kDeleted, true);
            meta.insert(id, member);
        }
        // Uses the revision read at the start of the pass. If the file changed while the notebooks
        // synced, the write is refused, deltopics stays as it is, and the next pass tries again.
        if (writeLibraryFile(SyncFiles::kTopicsMetaFile, meta, metaFile.rev)) {
            m_tool.managedObjectContext()->reset();
            // The setting is fetched again because the resets since the first fetch make the
            // earlier object unsuitable for editing.
            if (const auto fresh = m_tool.getSetting()) {
                QVariantMap status = fresh->uistatus();
                status.remove(QStringLiteral("deltopics"));
                fresh->setUistatus(status);
                if (m_hooks.save)
                    m_hooks.save();
            }
        }
    }
    if (downloads != 0 && m_hooks.downloaded)
        m_hooks.downloaded(downloads);
    return downloads;
}

} // namespace dropbox
