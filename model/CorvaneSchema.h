#pragma once
// The record schema: the entities of the main model `Corvane` (the main store, notebook packages
// and backups) and of the model `CloudCache` (the iCloud engine's record cache, its own file).
//
// Records point at each other by string keys only (noteid, topicid, book md5, media md5, tagid);
// there are no relationships. Entities no live code uses (BookMark, BookComment, User) stay so
// that existing stores keep opening. Adding an attribute is safe (older stores gain the column,
// reading nil), and so is widening an integer to a double (older stores keep their rows); removing
// one or any other change of its type is not.
//
// The names below are the one spelling of every entity and attribute the code reads or writes:
// they are table and column names of stores, packages and backups already on disk, so they never
// change. The models are built from them too, so a record key and its column cannot drift apart.
// Attributes of the entities nothing reads (the kept ones above) are spelled only where the model
// is built. Predicate format strings name their keys inline, as query text; the
// store checks those keys against the entity when a fetch runs.
// This header stays cheap to include (every model file does): literals and declarations only.
//
// Transformable attributes are archived with fnd::ArchiveCodec; bytes it cannot read (a blob
// written by something else) read as nil instead of failing the fetch.
//
// Thread contract: the models are built once, on first use (thread-safe), and are read-only.
#include "model/SchemaName.h"

#include <QString>

#include <memory>

namespace store {
class StoreModel;
}

class CorvaneSchema
{
public:
    static const QString kModelName; // "Corvane"
    static const QString kCloudModelName; // "CloudCache"
    static const QString kStoreFileName; // "Vellorances.sqlite"
    static const QString kCloudStoreFileName; // "VLCloudCache.sqlite"

    static std::shared_ptr<const store::StoreModel> mainModel();
    static std::shared_ptr<const store::StoreModel> cloudCacheModel();
};

// Entity names.
namespace entity {
inline constexpr SchemaName kTopic = u"Topic";
inline constexpr SchemaName kBookNote = u"BookNote";
inline constexpr SchemaName kBook = u"Book";
inline constexpr SchemaName kBookConfig = u"BookConfig";
inline constexpr SchemaName kBookTag = u"BookTag";
inline constexpr SchemaName kMedia = u"Media";
inline constexpr SchemaName kActivity = u"Activity";
inline constexpr SchemaName kBookNoteSync = u"BookNoteSync";
inline constexpr SchemaName kSetting = u"Setting";
inline constexpr SchemaName kEpubRange = u"EpubRange";
inline constexpr SchemaName kBookMark = u"BookMark";
inline constexpr SchemaName kBookComment = u"BookComment";
inline constexpr SchemaName kUser = u"User";
inline constexpr SchemaName kCloudObject = u"CloudObject"; // of the CloudCache model
} // namespace entity

// Attribute names, one constant per spelling whichever entities carry it. The constant is the
// spelling in camel case ("note_date" -> kNoteDate). kFontName is BookConfig's "fontName"; the
// "fontname" of EpubRange is kRangeFontname.
namespace attr {
// Keys that link records.
inline constexpr SchemaName kNoteid = u"noteid";
inline constexpr SchemaName kTopicid = u"topicid";
inline constexpr SchemaName kBookmd5 = u"bookmd5";
inline constexpr SchemaName kMd5 = u"md5";
inline constexpr SchemaName kMd5long = u"md5long";
inline constexpr SchemaName kTagid = u"tagid";
inline constexpr SchemaName kGroupnoteid = u"groupnoteid";
inline constexpr SchemaName kEvernoteid = u"evernoteid";
inline constexpr SchemaName kExportevernoteid = u"exportevernoteid";
inline constexpr SchemaName kCurrenttopicid = u"currenttopicid";
inline constexpr SchemaName kLocalbookmd5 = u"localbookmd5";
inline constexpr SchemaName kObjid = u"objid";
inline constexpr SchemaName kParentid = u"parentid";

// Sync bookkeeping.
inline constexpr SchemaName kUsn = u"usn";
inline constexpr SchemaName kSynchash = u"synchash";
inline constexpr SchemaName kSyncapphash = u"syncapphash";
inline constexpr SchemaName kSyncmode = u"syncmode";
inline constexpr SchemaName kSyncdirty = u"syncdirty";
inline constexpr SchemaName kSyncdate = u"syncdate";
inline constexpr SchemaName kCkmeta = u"ckmeta";
inline constexpr SchemaName kCkjson = u"ckjson";
inline constexpr SchemaName kPublicdb = u"publicdb";

// Topic.
inline constexpr SchemaName kTitle = u"title";
inline constexpr SchemaName kDate = u"date";
inline constexpr SchemaName kLastvisit = u"lastvisit";
inline constexpr SchemaName kBooklist = u"booklist";
inline constexpr SchemaName kMindlinks = u"mindlinks";
inline constexpr SchemaName kTaglist = u"taglist";
inline constexpr SchemaName kHashtags = u"hashtags";
inline constexpr SchemaName kThumbnails = u"thumbnails";
inline constexpr SchemaName kHistorydate = u"historydate";
inline constexpr SchemaName kAuthor = u"author";
inline constexpr SchemaName kIslink = u"islink";
inline constexpr SchemaName kIschina = u"ischina";
inline constexpr SchemaName kDelnotes = u"delnotes";
inline constexpr SchemaName kForumid = u"forumid";
inline constexpr SchemaName kForumowner = u"forumowner";
inline constexpr SchemaName kPrivateforum = u"privateforum";

// BookNote (BookNoteSync carries a subset).
inline constexpr SchemaName kStartpage = u"startpage";
inline constexpr SchemaName kEndpage = u"endpage";
inline constexpr SchemaName kStartpos = u"startpos";
inline constexpr SchemaName kEndpos = u"endpos";
inline constexpr SchemaName kHighlightText = u"highlight_text";
inline constexpr SchemaName kHighlightPic = u"highlight_pic";
inline constexpr SchemaName kHighlightStyle = u"highlight_style";
inline constexpr SchemaName kZindex = u"zindex";
inline constexpr SchemaName kHighlights = u"highlights";
inline constexpr SchemaName kNotes = u"notes";
inline constexpr SchemaName kHighlightDate = u"highlight_date";
inline constexpr SchemaName kNoteDate = u"note_date";
inline constexpr SchemaName kMediaList = u"media_list";
inline constexpr SchemaName kNotesText = u"notes_text";
inline constexpr SchemaName kNotetitle = u"notetitle";
inline constexpr SchemaName kMindpos = u"mindpos";
inline constexpr SchemaName kMindclose = u"mindclose";
inline constexpr SchemaName kRecognizeText = u"recognize_text";
inline constexpr SchemaName kRecognizeMedia = u"recognize_media";

// Book, BookConfig, Media.
inline constexpr SchemaName kFile = u"file";
inline constexpr SchemaName kPath = u"path";
inline constexpr SchemaName kBookurl = u"bookurl";
inline constexpr SchemaName kThumbnail = u"thumbnail";
inline constexpr SchemaName kCurrpage = u"currpage";
inline constexpr SchemaName kCurrpageoff = u"currpageoff";
inline constexpr SchemaName kCurrpagepercent = u"currpagepercent";
inline constexpr SchemaName kFontName = u"fontName";
inline constexpr SchemaName kFontScale = u"fontScale";
inline constexpr SchemaName kCloudurl = u"cloudurl";
inline constexpr SchemaName kData = u"data";

// BookTag.
inline constexpr SchemaName kTagname = u"tagname";
inline constexpr SchemaName kTaglinks = u"taglinks";
inline constexpr SchemaName kTagclose = u"tagclose";

// Activity.
inline constexpr SchemaName kAction = u"action";
inline constexpr SchemaName kTime = u"time";
inline constexpr SchemaName kVisited = u"visited";
inline constexpr SchemaName kInfo = u"info";
inline constexpr SchemaName kNewtext = u"newtext";
inline constexpr SchemaName kNewmedia = u"newmedia";

// Setting.
inline constexpr SchemaName kLastsyncusn = u"lastsyncusn";
inline constexpr SchemaName kLastlinksyninfo = u"lastlinksyninfo";
inline constexpr SchemaName kLastpromptinfo = u"lastpromptinfo";
inline constexpr SchemaName kUistatus = u"uistatus";
inline constexpr SchemaName kLastbookmd5 = u"lastbookmd5";
inline constexpr SchemaName kBookopening = u"bookopening";

// EpubRange. Its font name is lower case, unlike BookConfig's kFontName.
inline constexpr SchemaName kViewwidth = u"viewwidth";
inline constexpr SchemaName kViewheight = u"viewheight";
inline constexpr SchemaName kFontsize = u"fontsize";
inline constexpr SchemaName kRangeFontname = u"fontname";
inline constexpr SchemaName kVersion = u"version";
inline constexpr SchemaName kRangedata = u"rangedata";

// CloudObject.
inline constexpr SchemaName kType = u"type";
} // namespace attr
