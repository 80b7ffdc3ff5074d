// The records of the note service that this application reads and writes: the subset of the
// service's published data types it uses, with the published field ids so that the wire format
// is the service's own. Fields the application never touches are left out; the binary protocol
// skips them on reading.
namespace cpp edam

typedef i32 UserID
typedef string Guid
typedef i64 Timestamp

enum PrivilegeLevel {
  NORMAL = 1,
  PREMIUM = 3,
  VIP = 5,
  MANAGER = 7,
  SUPPORT = 8,
  ADMIN = 9
}

struct Data {
  1: optional binary bodyHash,
  2: optional i32 size,
  3: optional binary body
}

struct User {
  1: optional UserID id,
  2: optional string username,
  3: optional string email,
  4: optional string name,
  6: optional string timezone,
  7: optional PrivilegeLevel privilege,
  9: optional Timestamp created,
  10: optional Timestamp updated,
  11: optional Timestamp deleted,
  13: optional bool active,
  14: optional string shardId
}

struct PublicUserInfo {
  1: required UserID userId,
  2: optional string shardId,
  3: optional PrivilegeLevel privilege,
  4: optional string username,
  5: optional string noteStoreUrl,
  6: optional string webApiUrlPrefix
}

struct LazyMap {
  1: optional set<string> keysOnly,
  2: optional map<string, string> fullMap
}

struct ResourceAttributes {
  1: optional string sourceURL,
  2: optional Timestamp timestamp,
  3: optional double latitude,
  4: optional double longitude,
  5: optional double altitude,
  6: optional string cameraMake,
  7: optional string cameraModel,
  8: optional bool clientWillIndex,
  9: optional string recoType,
  10: optional string fileName,
  11: optional bool attachment,
  12: optional LazyMap applicationData
}

struct Resource {
  1: optional Guid guid,
  2: optional Guid noteGuid,
  3: optional Data data,
  4: optional string mime,
  5: optional i16 width,
  6: optional i16 height,
  7: optional i16 duration,
  8: optional bool active,
  9: optional Data recognition,
  11: optional ResourceAttributes attributes,
  12: optional i32 updateSequenceNum,
  13: optional Data alternateData
}

struct NoteAttributes {
  1: optional Timestamp subjectDate,
  10: optional double latitude,
  11: optional double longitude,
  12: optional double altitude,
  13: optional string author,
  14: optional string source,
  15: optional string sourceURL,
  16: optional string sourceApplication,
  17: optional Timestamp shareDate,
  18: optional i64 reminderOrder,
  19: optional Timestamp reminderDoneTime,
  20: optional Timestamp reminderTime,
  21: optional string placeName,
  22: optional string contentClass,
  23: optional LazyMap applicationData
}

struct Note {
  1: optional Guid guid,
  2: optional string title,
  3: optional string content,
  4: optional binary contentHash,
  5: optional i32 contentLength,
  6: optional Timestamp created,
  7: optional Timestamp updated,
  8: optional Timestamp deleted,
  9: optional bool active,
  10: optional i32 updateSequenceNum,
  11: optional string notebookGuid,
  12: optional list<Guid> tagGuids,
  13: optional list<Resource> resources,
  14: optional NoteAttributes attributes,
  15: optional list<string> tagNames
}

struct Publishing {
  1: optional string uri,
  2: optional i32 order,
  3: optional bool ascending,
  4: optional string publicDescription
}

struct SharedNotebook {
  1: optional i64 id,
  2: optional UserID userId,
  3: optional string notebookGuid,
  4: optional string email,
  7: optional Timestamp serviceCreated,
  8: optional string shareKey,
  9: optional string username,
  10: optional Timestamp serviceUpdated
}

struct Notebook {
  1: optional Guid guid,
  2: optional string name,
  5: optional i32 updateSequenceNum,
  6: optional bool defaultNotebook,
  7: optional Timestamp serviceCreated,
  8: optional Timestamp serviceUpdated,
  10: optional Publishing publishing,
  11: optional bool published,
  12: optional string stack,
  13: optional list<i64> sharedNotebookIds,
  14: optional list<SharedNotebook> sharedNotebooks
}

struct Tag {
  1: optional Guid guid,
  2: optional string name,
  3: optional Guid parentGuid,
  4: optional i32 updateSequenceNum
}

struct SavedSearch {
  1: optional Guid guid,
  2: optional string name,
  3: optional string query,
  5: optional i32 updateSequenceNum
}

struct LinkedNotebook {
  2: optional string shareName,
  3: optional string username,
  4: optional string shardId,
  5: optional string shareKey,
  6: optional string uri,
  7: optional Guid guid,
  8: optional i32 updateSequenceNum,
  9: optional string noteStoreUrl,
  10: optional string webApiUrlPrefix,
  11: optional string stack,
  12: optional i32 businessId
}
