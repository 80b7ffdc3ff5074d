/*
 * Builds the two store models, each on its first request, and shares them from then on. An entity
 * starts in describe(), which turns a table of attribute rows into an EntityDescription, gets a
 * record class if it has one, and is then added to its model. Both models use the same archiver,
 * so a transformable value has one byte form in either store. Callers receive a pointer to const,
 * so they cannot alter a finished model through it.
 */
#include "model/CorvaneSchema.h"

#include "model/CvActivity.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvBookTag.h"
#include "model/CvCloudObject.h"
#include "model/CvEpubRange.h"
#include "model/CvMedia.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/store/StoreModel.h"

#include <initializer_list>

using store::AttributeType;
using store::EntityDescription;

// buildMain() and buildCloud() read the model names, so a model must not be requested from a
// static initializer in another source file, which could run before these strings are constructed.
const QString CorvaneSchema::kModelName = QStringLiteral("Corvane");
const QString CorvaneSchema::kCloudModelName = QStringLiteral("CloudCache");
const QString CorvaneSchema::kStoreFileName = QStringLiteral("Vellorances.sqlite");
const QString CorvaneSchema::kCloudStoreFileName = QStringLiteral("VLCloudCache.sqlite");

namespace {

// These are values of AttributeType, not C++ types: in the row { attr::kDate, Date } the second
// item sets the column type.
constexpr auto S = AttributeType::String;
constexpr auto I32 = AttributeType::Integer32;
constexpr auto I64 = AttributeType::Integer64;
constexpr auto D = AttributeType::Double;
constexpr auto B = AttributeType::Boolean;
constexpr auto Date = AttributeType::Date;
constexpr auto Bin = AttributeType::Binary;
constexpr auto T = AttributeType::Transformable;

// One row of an attribute table. A row of two items leaves indexed false, so { attr::kTitle, S }
// is a plain column while { attr::kTopicid, S, true } is an indexed one.
struct Attr
{
    SchemaName name;
    AttributeType type;
    bool indexed = false;
};

// Adds the rows in the order listed and returns the description by value, so the caller can still
// set a record class on it before moving it into a model.
EntityDescription describe(SchemaName name, std::initializer_list<Attr> attributes)
{
    EntityDescription e { name };
    for (const Attr &a : attributes)
        e.addAttribute(a.name, a.type, a.indexed);
    return e;
}

// Neither call passes a status, so a value or blob the codec cannot handle shows only in what the
// call returns.
void installArchiver(store::StoreModel &model)
{
    model.setArchiver([](const QVariant &v) { return fnd::ArchiveCodec::encode(v); },
        [](const QByteArray &b) { return fnd::ArchiveCodec::decode(b); });
}

std::shared_ptr<const store::StoreModel> buildMain()
{
    // The model stays mutable only within this function; the return converts it to a pointer to
    // const.
    auto model = std::make_shared<store::StoreModel>(CorvaneSchema::kModelName);
    installArchiver(*model);

    // Only topicid is indexed, so a search by title or forumid has no index to use.
    EntityDescription topic = describe(entity::kTopic,
        { { attr::kTopicid, S, true }, { attr::kTitle, S }, { attr::kDate, Date }, { attr::kLastvisit, Date },
            { attr::kLocalbookmd5, S }, { attr::kBooklist, S }, { attr::kMindlinks, S },
            { attr::kTaglist, S }, { attr::kHashtags, S }, { attr::kThumbnails, T },
            { attr::kHistorydate, Date }, { attr::kSyncmode, I32 }, { attr::kSyncdirty, B },
            { attr::kSynchash, S }, { attr::kUsn, I64 }, { attr::kAuthor, S }, { attr::kEvernoteid, S },
            { attr::kExportevernoteid, S }, { attr::kIslink, B }, { attr::kIschina, B },
            { attr::kDelnotes, T }, { attr::kForumid, S }, { attr::kForumowner, S },
            { attr::kPrivateforum, I32 } });
    // The record class has to be set before the next line, because std::move leaves topic unfit
    // for further use.
    topic.setRecordClass<CvTopic>();
    model->addEntity(std::move(topic));

    // The three indexed keys serve three kinds of lookup: a single note by noteid, the notes of a
    // notebook by topicid and the notes on a book by bookmd5. groupnoteid has no index. usn is
    // 64-bit here, as in the other entities that carry it.
    EntityDescription note = describe(entity::kBookNote,
        { { attr::kNoteid, S, true }, { attr::kTopicid, S, true }, { attr::kBookmd5, S, true },
            { attr::kStartpage, I32 }, { attr::kEndpage, I32 }, { attr::kStartpos, S }, { attr::kEndpos, S },
            { attr::kHighlightText, S }, { attr::kHighlightPic, T }, { attr::kHighlightStyle, S },
            { attr::kZindex, I32 }, { attr::kHighlights, T }, { attr::kNotes, T },
            { attr::kHighlightDate, Date }, { attr::kNoteDate, Date }, { attr::kMediaList, S },
            { attr::kNotesText, S }, { attr::kNotetitle, S }, { attr::kMindlinks, S }, { attr::kMindpos, S },
            { attr::kMindclose, B }, { attr::kGroupnoteid, S }, { attr::kEvernoteid, S }, { attr::kUsn, I64 },
            { attr::kSynchash, S }, { attr::kSyncapphash, S }, { attr::kAuthor, S },
            { attr::kRecognizeText, S }, { attr::kRecognizeMedia, S } });
    note.setRecordClass<CvBookNote>();
    model->addEntity(std::move(note));

    // Lookups should go by md5, since md5long is stored without an index. The thumbnail is
    // Transformable and so passes through the archiver.
    EntityDescription book = describe(entity::kBook,
        { { attr::kMd5, S, true }, { attr::kMd5long, S }, { attr::kFile, S }, { attr::kPath, S },
            { attr::kAuthor, S }, { attr::kBookurl, S }, { attr::kThumbnail, T },
            { attr::kCurrenttopicid, S }, { attr::kLastvisit, Date } });
    book.setRecordClass<CvBook>();
    model->addEntity(std::move(book));

    // Carries the same indexed md5 key as Book, which is how the two records of one book are
    // matched. The page is a whole number, while the offset and the percentage are doubles and
    // keep their fractions.
    EntityDescription bookConfig = describe(entity::kBookConfig,
        { { attr::kMd5, S, true }, { attr::kMd5long, S }, { attr::kTitle, S }, { attr::kCurrpage, I32 },
            { attr::kCurrpageoff, D }, { attr::kCurrpagepercent, D }, { attr::kFontName, S },
            { attr::kFontScale, D }, { attr::kTaglist, S }, { attr::kCloudurl, S }, { attr::kSynchash, S },
            { attr::kUsn, I64 } });
    bookConfig.setRecordClass<CvBookConfig>();
    model->addEntity(std::move(bookConfig));

    // Only tagid is indexed; a lookup by tagname has no index behind it.
    EntityDescription tag = describe(entity::kBookTag,
        { { attr::kTagid, S, true }, { attr::kTagname, S }, { attr::kTaglinks, S }, { attr::kTagclose, B },
            { attr::kSynchash, S }, { attr::kUsn, I64 } });
    tag.setRecordClass<CvBookTag>();
    model->addEntity(std::move(tag));

    // thumbnail is Binary here but Transformable in Book. The shared constant fixes only the
    // spelling, so the type must be checked in each entity's own table.
    EntityDescription media = describe(
        entity::kMedia, { { attr::kMd5, S, true }, { attr::kData, Bin }, { attr::kThumbnail, Bin } });
    media.setRecordClass<CvMedia>();
    model->addEntity(std::move(media));

    // There is no identifier for the activity itself. Its indexed keys are those of the note and
    // the notebook, and several rows may share either one.
    EntityDescription activity = describe(entity::kActivity,
        { { attr::kAction, S }, { attr::kNoteid, S, true }, { attr::kTopicid, S, true },
            { attr::kTime, Date }, { attr::kVisited, B }, { attr::kInfo, S }, { attr::kAuthor, S },
            { attr::kNewtext, S }, { attr::kNewmedia, T } });
    activity.setRecordClass<CvActivity>();
    model->addEntity(std::move(activity));

    // Each attribute here also appears in BookNote with the same type, so a type change in one
    // table should be matched in the other. Only noteid is indexed, so a lookup by topicid,
    // indexed in BookNote, has no index here.
    EntityDescription noteSync = describe(entity::kBookNoteSync,
        { { attr::kNoteid, S, true }, { attr::kTopicid, S }, { attr::kEvernoteid, S },
            { attr::kGroupnoteid, S }, { attr::kNotetitle, S }, { attr::kNotes, T }, { attr::kMindlinks, S },
            { attr::kMindpos, S }, { attr::kStartpage, I32 }, { attr::kEndpage, I32 }, { attr::kStartpos, S },
            { attr::kEndpos, S }, { attr::kHighlightStyle, S }, { attr::kHighlightText, S },
            { attr::kHighlightPic, T }, { attr::kHighlights, T } });
    noteSync.setRecordClass<CvBookNoteSync>();
    model->addEntity(std::move(noteSync));

    // No attribute identifies a record and none is indexed, so nothing in the schema tells one
    // Setting record from another.
    EntityDescription setting = describe(entity::kSetting,
        { { attr::kLastsyncusn, I64 }, { attr::kLastlinksyninfo, T }, { attr::kLastpromptinfo, T },
            { attr::kUistatus, T }, { attr::kLastbookmd5, S }, { attr::kBookopening, S } });
    setting.setRecordClass<CvSetting>();
    model->addEntity(std::move(setting));

    // The index finds the rows of a book; view size, font and version are plain columns to compare
    // within that set. rangedata is Binary, so its bytes are stored as given and not archived like
    // a Transformable value.
    EntityDescription epubRange = describe(entity::kEpubRange,
        { { attr::kBookmd5, S, true }, { attr::kViewwidth, D }, { attr::kViewheight, D },
            { attr::kFontsize, D }, { attr::kRangeFontname, S }, { attr::kVersion, D },
            { attr::kRangedata, Bin } });
    epubRange.setRecordClass<CvEpubRange>();
    model->addEntity(std::move(epubRange));

    // Kept so that stores written when these were in use still open; nothing reads them.
    model->addEntity(describe(
        entity::kBookMark, { { u"bookmd5", S }, { u"page", I32 }, { u"pos", S }, { u"snappic", T } }));
    // Like BookMark and User, this entity gets neither a record class nor an index, so the
    // temporary from describe() goes straight into the model.
    model->addEntity(describe(entity::kBookComment,
        { { u"commentid", S }, { u"parentcommentid", S }, { u"bookmd5", S }, { u"bookmark", S },
            { u"topicid", S }, { u"commenttext", S }, { u"userid", S }, { u"notelinks", S },
            { u"cachedlikeid", S }, { u"marknoteid", S }, { u"notefilename", S }, { u"likecount", I32 },
            { u"unlikecount", I32 }, { u"commentclose", B }, { u"userlike", B }, { u"hasnotes", B },
            { u"date", Date } }));
    model->addEntity(describe(entity::kUser,
        { { u"userid", S }, { u"username", S }, { u"displayname", S }, { u"facebookid", S }, { u"email", S },
            { u"facebookfriends", S }, { u"emailverified", B }, { u"hasprofile", B }, { u"profilesmall", T },
            { u"profilemedium", T }, { u"timestamp", Date } }));
    return model;
}

// CloudObject: YES for a record of the shared database (absent for the private one), so a record
// another user shares never stands for the reader's own of the same name.
constexpr SchemaName kShareddb = u"shareddb";

std::shared_ptr<const store::StoreModel> buildCloud()
{
    auto model = std::make_shared<store::StoreModel>(CorvaneSchema::kCloudModelName);
    installArchiver(*model);
    // objid is indexed but does not by itself identify a record, because a shared and a private
    // one may have the same name. A lookup by objid must also compare shareddb and count a missing
    // value as private.
    EntityDescription cloudObject = describe(entity::kCloudObject,
        { { attr::kObjid, S, true }, { attr::kType, S, true }, { attr::kParentid, S, true },
            { attr::kSynchash, S }, { attr::kSyncdate, Date }, { attr::kCkmeta, Bin }, { attr::kCkjson, Bin },
            { attr::kPublicdb, B }, { kShareddb, B } });
    cloudObject.setRecordClass<CvCloudObject>();
    model->addEntity(std::move(cloudObject));
    return model;
}

} // namespace

std::shared_ptr<const store::StoreModel> CorvaneSchema::mainModel()
{
    // The static local is initialized once even if several threads make the first call together;
    // the others wait until buildMain() returns. Each call then returns another shared_ptr to the
    // same model.
    static const std::shared_ptr<const store::StoreModel> model = buildMain();
    return model;
}

std::shared_ptr<const store::StoreModel> CorvaneSchema::cloudCacheModel()
{
    // Separate from the main model's static, so asking for one model does not build the other.
    static const std::shared_ptr<const store::StoreModel> model = buildCloud();
    return model;
}
