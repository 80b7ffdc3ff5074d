/*
 * Keeps a notebook's JSON options, computes its sync hashes, archives and restores its attributes,
 * names its exports and switches its sync mode. The options text also decides where the root list
 * lives: it is parsed on each lookup of the focus note, whose child list then stands in for the
 * notebook's own. Hashing and archiving both start from valuesExcept() with their own exclusion
 * lists. Notes and books are looked up through the shared CvModelTool. Most setters just change
 * the record, but changeSyncMode() also saves, and it informs the sync engines only after the save
 * succeeded.
 */
#include "model/CvTopic.h"

#include "base/BookIdentity.h"
#include "base/RecordHash.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/DropboxSyncManager.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kFocusNoteId = QStringLiteral("FocusNoteId");

// Sync bookkeeping that never travels in the archived form.
const QStringList kNotArchived { attr::kUsn, attr::kSynchash, attr::kSyncdirty, attr::kDelnotes };

// Whether JSON can carry the value as it is (no data, dates or geometry).
bool isJsonValue(const QVariant &v)
{
    // Containers are checked recursively, so one bad value at any depth rejects the whole: a map
    // holding a list with a date in it fails at the date. Invalid and null values pass.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        for (const QVariant &item : v.toList()) {
            if (!isJsonValue(item))
                return false;
        }
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant &item : v.toMap()) {
            if (!isJsonValue(item))
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Options -------------------------------------------------------------------------------------

std::optional<QVariantMap> CvTopic::options() const
{
    const QString json = optionsJson();
    // Nil and empty text both count as having no options.
    if (json.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

bool CvTopic::setOptions(const QVariantMap &options)
{
    // Checked before converting because Qt's JSON conversion would quietly turn dates and binary
    // data into strings, and options() would then read back a different type.
    if (!isJsonValue(options))
        return false;
    const QByteArray json
        = QJsonDocument(QJsonObject::fromVariantMap(options)).toJson(QJsonDocument::Compact);
    setOptionsJson(QString::fromUtf8(json));
    return true;
}

// ---- Focus ---------------------------------------------------------------------------------------

std::shared_ptr<CvBookNote> CvTopic::focusNote() const
{
    const std::optional<QVariantMap> opts = options();
    const QString id = opts ? opts->value(kFocusNoteId).toString() : QString();
    // Covers unreadable options, a missing key and an empty id alike, so callers fall back to the
    // notebook's own list.
    if (id.isEmpty())
        return nullptr;
    return CvModelTool::sharedInstance()->getNoteFromId(id);
}

QString CvTopic::focusMindlinks() const
{
    const auto note = focusNote();
    return note ? note->mindlinks() : mindlinks();
}

void CvTopic::setFocusMindlinks(const QString &links)
{
    // Picks its target by the same test as focusMindlinks(), so text written here is read back
    // from the same record while the focus stays unchanged.
    if (const auto note = focusNote())
        note->setMindlinks(links);
    else
        setMindlinks(links);
}

// ---- Sync hashes and the archived form -------------------------------------------------------------

QString CvTopic::contentHash() const
{
    // The map is ordered by key, so the order of the inserts below does not affect the hash. The
    // list hashed is the notebook's own, even with a focus note.
    QVariantMap d;
    const QString t = title();
    if (!t.isNull())
        d.insert(attr::kTitle, t);
    for (const char *key : { "mindlinks", "taglist", "booklist", "localbookmd5" }) {
        const QString text = string(QLatin1String(key));
        // Nil and empty text hash alike for these keys, whereas an empty but non-null title does
        // enter the hash.
        if (!text.isEmpty())
            d.insert(QLatin1String(key), text);
    }
    if (mapStyle().isValid())
        d.insert(QStringLiteral("mapstyle"), mapStyle());
    for (const char *key : { "date", "historydate", "syncmode" }) {
        const QVariant v = value(QLatin1String(key));
        if (v.isValid())
            d.insert(QLatin1String(key), v);
    }
    // Part of the hashed content, so changing this text changes the hash of every notebook.
    d.insert(QStringLiteral("version"), QStringLiteral("1.3"));
    return recordHashText(d);
}

QVariantMap CvTopic::dictionaryOfDataCRC() const
{
    static const QStringList excluded { attr::kUsn, attr::kSynchash, attr::kSyncapphash, attr::kAuthor,
        attr::kLastvisit, attr::kSyncdirty, attr::kForumid, attr::kDelnotes, attr::kIslink, attr::kIschina,
        attr::kHistorydate, attr::kExportevernoteid, attr::kSyncmode };
    QVariantMap values = valuesExcept(excluded);
    // Pictures count by their PNG bytes, the same on every device.
    const QVariant thumbnails = values.value(attr::kThumbnails);
    // Nil thumbnails stay nil instead of becoming an empty list, and entries that are not PngImage
    // values are passed on unchanged.
    if (thumbnails.isValid()) {
        QVariantList pngs;
        for (const QVariant &image : thumbnails.toList())
            pngs.append(
                image.canConvert<fnd::PngImage>() ? QVariant(image.value<fnd::PngImage>().png()) : image);
        values.insert(attr::kThumbnails, pngs);
    }
    return recordCrcMap(values);
}

QString CvTopic::hashOfDataCRC() const
{
    // Hashes the map of checksums rather than the values, so it changes when a checksum in
    // dictionaryOfDataCRC() does.
    return recordHashText(dictionaryOfDataCRC());
}

QByteArray CvTopic::jsonData() const
{
    QVariantMap attributes;
    for (auto [key, v] : valuesExcept(kNotArchived).asKeyValueRange()) {
        // Nil attributes are left out; setJsonData() reads a missing key as nil, so they survive
        // the round trip.
        if (v.isValid())
            attributes.insert(key, v);
    }
    return fnd::ArchiveCodec::encode(attributes);
}

bool CvTopic::setJsonData(const QByteArray &data)
{
    fnd::ArchiveCodec::Status status;
    const QVariant decoded = fnd::ArchiveCodec::decode(data, &status);
    if (status != fnd::ArchiveCodec::Status::Ok || decoded.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariantMap attributes = decoded.toMap();
    // All or nothing: a value an attribute refuses puts back every attribute already set.
    const QVariantMap before = valuesExcept(kNotArchived);
    // Walks the record's own attributes, not the archive's keys, so unknown keys and the sync
    // bookkeeping in an archive are ignored.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QVariant next = attributes.value(it.key());
        // An archived null clears the attribute just as a missing key does.
        const bool nil
            = !next.isValid() || fnd::ArchivedValue::kindOf(next) == fnd::ArchivedValue::Kind::Null;
        if (!setValue(it.key(), nil ? QVariant() : next)) {
            // The map is walked in key order both times, so the entries before `it` are exactly
            // those already overwritten.
            for (auto back = before.cbegin(); back != it; ++back)
                setValue(back.key(), back.value());
            return false;
        }
    }
    return true;
}

// ---- Export, sync mode, books ------------------------------------------------------------------

QString CvTopic::topicExportName(const QDateTime &now) const
{
    // Matches a bracketed run of digits and separators anywhere in the title, not just a full date
    // at its end: "Trip (12/3) notes" loses "(12/3)" as well.
    static const QRegularExpression dateSuffix(QStringLiteral("\\([0-9\\-\\|\\/\\:]+\\)"));
    QString name = title();
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name = name.trimmed();
    // The cut comes before the suffix is appended. The suffix adds 21 characters, so the finished
    // name can reach 271.
    if (name.size() > 250)
        name.truncate(250);
    name.remove(dateSuffix);
    name += now.toLocalTime().toString(QStringLiteral("(yyyy-MM-dd-HH-mm-ss)"));
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    return name;
}

QString CvTopic::topicExportName() const
{
    return topicExportName(fnd::Clock::now());
}

bool CvTopic::changeSyncMode(int mode)
{
    // Nil converts to 0, so asking for mode 0 on a notebook without a mode succeeds without
    // writing or saving.
    const int current = int(syncmode().toLongLong());
    if (mode == current)
        return true;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString id = topicid();
    // With iCloud sync switched on, the notebook is marked dirty and saved; no sync state is reset
    // and neither engine below is told.
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_useicloudsync"))) {
        setValue(attr::kSyncmode, mode);
        tool->setTopicDirty(id);
        return EditCommit::save(*tool, EditCommit::Notice::ByCaller).isStored();
    }
    // True for 0 to 2 or 2 to 1, false for 0 to 1, which keeps the sync state of the notebook and
    // its notes.
    const bool noteServiceChange = mode == 2 || current == 2;
    setValue(attr::kSyncmode, mode);
    if (noteServiceChange && context()) {
        // Binding to the note service or leaving it: every synced form of the notebook and its
        // notes belongs to the old service, so the next sync starts from scratch.
        const store::FetchRequest notes(
            entity::kBookNote, store::Predicate::format(QStringLiteral("topicid = %@"), id));
        for (const auto &note : context()->fetchObjects(notes)) {
            for (const char *key : { "syncapphash", "synchash", "author", "usn" })
                note->setValue(QLatin1String(key), QVariant());
        }
        clear(attr::kSynchash);
        setSyncdirty(true);
        clear(attr::kAuthor);
        clear(attr::kUsn);
        const store::FetchRequest copies(
            entity::kBookNoteSync, store::Predicate::format(QStringLiteral("topicid = %@"), id));
        for (const auto &copy : context()->fetchObjects(copies))
            context()->deleteObject(copy);
    }
    // The engines are told after the save, so a failed save leaves them untouched.
    if (!EditCommit::save(*tool, EditCommit::Notice::ByCaller).isStored())
        return false;
    AppStoreServices *services = AppStoreServices::current();
    DropboxSyncManager *dropbox = services ? services->dropboxSyncManager() : nullptr;
    EverNoteSyncManager *evernote = services ? services->evernoteSyncManager() : nullptr;
    // Told of every change that gets this far, whichever modes are involved. Without services both
    // engines are skipped and the call still succeeds.
    if (dropbox)
        dropbox->refreshSyncMode(id);
    if (noteServiceChange) {
        if (mode == 2 && evernote)
            evernote->checkSync();
    } else if (mode == 0 && dropbox) {
        // Reached when going from 1 to 0, as changes to or from mode 2 take the branch above.
        dropbox->checkSync();
    }
    return true;
}

int CvTopic::bookIndex(const QString &bookmd5) const
{
    // The main book is tested first, so a book that is also in the extra list answers 0.
    if (isEqualToMd5(bookmd5, localbookmd5()))
        return 0;
    const QString list = booklist();
    if (list.isNull())
        return -1;
    const QStringList books = list.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < books.size(); ++i) {
        // Extra books count from 1 because 0 is the main book: in "a|b", b is at position 1 and
        // answers 2. Empty entries keep their number, as in bookmd5FromIndex().
        if (isEqualToMd5(bookmd5, books[i]))
            return int(i) + 1;
    }
    return -1;
}

QString CvTopic::bookmd5FromIndex(int index) const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Reads the book lists from the record looked up by id, not from this object; an unknown id
    // gives null.
    const auto topic = tool->getTopicFromId(topicid());
    if (!topic || index < 0)
        return {};
    QString md5;
    if (index == 0) {
        md5 = topic->localbookmd5();
    } else {
        const QString list = topic->booklist();
        if (list.isNull())
            return {};
        const QStringList parts = list.split(QLatin1Char('|'));
        // The index is one-based, so one equal to the number of entries is still valid and means
        // the last.
        if (index > parts.size())
            return {};
        md5 = parts[index - 1];
    }
    // A 32-character identity is exchanged for the library's md5real when the book is found;
    // otherwise it is returned as stored, like one of any other length.
    if (md5.size() == 32) {
        if (const auto book = tool->getBookFromMd5(md5))
            return book->md5real();
    }
    return md5;
}
