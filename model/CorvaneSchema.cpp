#include "model/CorvaneSchema.h"

#include "model/CvActivity.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvBookTag.h"
#include "model/CvCloudObject.h"
#include "model/CvMedia.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"

#include <initializer_list>

using store::AttributeType;
using store::EntityDescription;

const QString CorvaneSchema::kModelName = QStringLiteral("Corvane");
const QString CorvaneSchema::kCloudModelName = QStringLiteral("CloudCache");
const QString CorvaneSchema::kStoreFileName = QStringLiteral("Vellorances.sqlite");
const QString CorvaneSchema::kCloudStoreFileName = QStringLiteral("VLCloudCache.sqlite");

namespace {

constexpr auto S = AttributeType::String;
constexpr auto I32 = AttributeType::Integer32;
constexpr auto I64 = AttributeType::Integer64;
constexpr auto D = AttributeType::Double;
constexpr auto B = AttributeType::Boolean;
constexpr auto Date = AttributeType::Date;
constexpr auto Bin = AttributeType::Binary;
constexpr auto T = AttributeType::Transformable;

struct Attr
{
    const char *name;
    AttributeType type;
    bool indexed = false;
};

EntityDescription entity(const char *name, std::initializer_list<Attr> attributes)
{
    EntityDescription e { QLatin1String(name) };
    for (const Attr &a : attributes)
        e.addAttribute(QLatin1String(a.name), a.type, a.indexed);
    return e;
}

void installArchiver(store::StoreModel &model)
{
    model.setArchiver([](const QVariant &v) { return fnd::ArchiveCodec::encode(v); },
        [](const QByteArray &b) { return fnd::ArchiveCodec::decode(b); });
}

std::shared_ptr<const store::StoreModel> buildMain()
{
    auto model = std::make_shared<store::StoreModel>(CorvaneSchema::kModelName);
    installArchiver(*model);

    EntityDescription topic = entity("Topic",
        { { "topicid", S, true }, { "title", S }, { "date", Date }, { "lastvisit", Date },
            { "localbookmd5", S }, { "booklist", S }, { "mindlinks", S }, { "taglist", S }, { "hashtags", S },
            { "thumbnails", T }, { "historydate", Date }, { "syncmode", I32 }, { "syncdirty", B },
            { "synchash", S }, { "usn", I64 }, { "author", S }, { "evernoteid", S },
            { "exportevernoteid", S }, { "islink", B }, { "ischina", B }, { "delnotes", T }, { "forumid", S },
            { "forumowner", S }, { "privateforum", I32 } });
    topic.setRecordClass<CvTopic>();
    model->addEntity(std::move(topic));

    EntityDescription note = entity("BookNote",
        { { "noteid", S, true }, { "topicid", S, true }, { "bookmd5", S, true }, { "startpage", I32 },
            { "endpage", I32 }, { "startpos", S }, { "endpos", S }, { "highlight_text", S },
            { "highlight_pic", T }, { "highlight_style", S }, { "zindex", I32 }, { "highlights", T },
            { "notes", T }, { "highlight_date", Date }, { "note_date", Date }, { "media_list", S },
            { "notes_text", S }, { "notetitle", S }, { "mindlinks", S }, { "mindpos", S }, { "mindclose", B },
            { "groupnoteid", S }, { "evernoteid", S }, { "usn", I64 }, { "synchash", S },
            { "syncapphash", S }, { "author", S }, { "recognize_text", S }, { "recognize_media", S } });
    note.setRecordClass<CvBookNote>();
    model->addEntity(std::move(note));

    EntityDescription book = entity("Book",
        { { "md5", S, true }, { "md5long", S }, { "file", S }, { "path", S }, { "author", S },
            { "bookurl", S }, { "thumbnail", T }, { "currenttopicid", S }, { "lastvisit", Date } });
    book.setRecordClass<CvBook>();
    model->addEntity(std::move(book));

    EntityDescription bookConfig = entity("BookConfig",
        { { "md5", S, true }, { "md5long", S }, { "title", S }, { "currpage", I32 }, { "currpageoff", D },
            { "currpagepercent", D }, { "fontName", S }, { "fontScale", D }, { "taglist", S },
            { "cloudurl", S }, { "synchash", S }, { "usn", I64 } });
    bookConfig.setRecordClass<CvBookConfig>();
    model->addEntity(std::move(bookConfig));

    EntityDescription tag = entity("BookTag",
        { { "tagid", S, true }, { "tagname", S }, { "taglinks", S }, { "tagclose", B }, { "synchash", S },
            { "usn", I64 } });
    tag.setRecordClass<CvBookTag>();
    model->addEntity(std::move(tag));

    EntityDescription media = entity("Media", { { "md5", S, true }, { "data", Bin }, { "thumbnail", Bin } });
    media.setRecordClass<CvMedia>();
    model->addEntity(std::move(media));

    EntityDescription activity = entity("Activity",
        { { "action", S }, { "noteid", S, true }, { "topicid", S, true }, { "time", Date }, { "visited", B },
            { "info", S }, { "author", S }, { "newtext", S }, { "newmedia", T } });
    activity.setRecordClass<CvActivity>();
    model->addEntity(std::move(activity));

    EntityDescription noteSync = entity("BookNoteSync",
        { { "noteid", S, true }, { "topicid", S }, { "evernoteid", S }, { "groupnoteid", S },
            { "notetitle", S }, { "notes", T }, { "mindlinks", S }, { "mindpos", S }, { "startpage", I32 },
            { "endpage", I32 }, { "startpos", S }, { "endpos", S }, { "highlight_style", S },
            { "highlight_text", S }, { "highlight_pic", T }, { "highlights", T } });
    noteSync.setRecordClass<CvBookNoteSync>();
    model->addEntity(std::move(noteSync));

    EntityDescription setting = entity("Setting",
        { { "lastsyncusn", I64 }, { "lastlinksyninfo", T }, { "lastpromptinfo", T }, { "uistatus", T },
            { "lastbookmd5", S }, { "bookopening", S } });
    setting.setRecordClass<CvSetting>();
    model->addEntity(std::move(setting));

    model->addEntity(entity("EpubRange",
        { { "bookmd5", S, true }, { "viewwidth", D }, { "viewheight", D }, { "fontsize", D },
            { "fontname", S }, { "version", I32 }, { "rangedata", Bin } }));

    // Kept so that stores written when these were in use still open; nothing reads them.
    model->addEntity(
        entity("BookMark", { { "bookmd5", S }, { "page", I32 }, { "pos", S }, { "snappic", T } }));
    model->addEntity(entity("BookComment",
        { { "commentid", S }, { "parentcommentid", S }, { "bookmd5", S }, { "bookmark", S }, { "topicid", S },
            { "commenttext", S }, { "userid", S }, { "notelinks", S }, { "cachedlikeid", S },
            { "marknoteid", S }, { "notefilename", S }, { "likecount", I32 }, { "unlikecount", I32 },
            { "commentclose", B }, { "userlike", B }, { "hasnotes", B }, { "date", Date } }));
    model->addEntity(entity("User",
        { { "userid", S }, { "username", S }, { "displayname", S }, { "facebookid", S }, { "email", S },
            { "facebookfriends", S }, { "emailverified", B }, { "hasprofile", B }, { "profilesmall", T },
            { "profilemedium", T }, { "timestamp", Date } }));
    return model;
}

std::shared_ptr<const store::StoreModel> buildCloud()
{
    auto model = std::make_shared<store::StoreModel>(CorvaneSchema::kCloudModelName);
    installArchiver(*model);
    EntityDescription cloudObject = entity("CloudObject",
        { { "objid", S, true }, { "type", S }, { "parentid", S }, { "synchash", S }, { "syncdate", Date },
            { "ckmeta", Bin }, { "ckjson", Bin }, { "publicdb", B } });
    cloudObject.setRecordClass<CvCloudObject>();
    model->addEntity(std::move(cloudObject));
    return model;
}

} // namespace

std::shared_ptr<const store::StoreModel> CorvaneSchema::mainModel()
{
    static const std::shared_ptr<const store::StoreModel> model = buildMain();
    return model;
}

std::shared_ptr<const store::StoreModel> CorvaneSchema::cloudCacheModel()
{
    static const std::shared_ptr<const store::StoreModel> model = buildCloud();
    return model;
}
