// The note store calls this application makes, with the service's published argument and field
// ids.
include "Types.thrift"
include "Errors.thrift"

namespace cpp edam

struct SyncState {
  1: required Types.Timestamp currentTime,
  2: required Types.Timestamp fullSyncBefore,
  3: required i32 updateCount,
  4: optional i64 uploaded
}

struct SyncChunk {
  1: required Types.Timestamp currentTime,
  2: optional i32 chunkHighUSN,
  3: required i32 updateCount,
  4: optional list<Types.Note> notes,
  5: optional list<Types.Notebook> notebooks,
  6: optional list<Types.Tag> tags,
  7: optional list<Types.SavedSearch> searches,
  8: optional list<Types.Resource> resources,
  9: optional list<Types.Guid> expungedNotes,
  10: optional list<Types.Guid> expungedNotebooks,
  11: optional list<Types.Guid> expungedTags,
  12: optional list<Types.Guid> expungedSearches,
  13: optional list<Types.LinkedNotebook> linkedNotebooks,
  14: optional list<Types.Guid> expungedLinkedNotebooks
}

struct SyncChunkFilter {
  1: optional bool includeNotes,
  2: optional bool includeNoteResources,
  3: optional bool includeNoteAttributes,
  4: optional bool includeNotebooks,
  5: optional bool includeTags,
  6: optional bool includeSearches,
  7: optional bool includeResources,
  8: optional bool includeLinkedNotebooks,
  9: optional bool includeExpunged,
  10: optional bool includeNoteApplicationDataFullMap,
  11: optional string requireNoteContentClass,
  12: optional bool includeResourceApplicationDataFullMap,
  13: optional bool includeNoteResourceApplicationDataFullMap
}

struct NoteFilter {
  1: optional i32 order,
  2: optional bool ascending,
  3: optional string words,
  4: optional Types.Guid notebookGuid,
  5: optional list<Types.Guid> tagGuids,
  6: optional string timeZone,
  7: optional bool inactive,
  8: optional string emphasized
}

struct NoteList {
  1: required i32 startIndex,
  2: required i32 totalNotes,
  3: required list<Types.Note> notes,
  4: optional list<string> stoppedWords,
  5: optional list<string> searchedWords,
  6: optional i32 updateCount
}

struct NoteMetadata {
  1: required Types.Guid guid,
  2: optional string title,
  5: optional i32 contentLength,
  6: optional Types.Timestamp created,
  7: optional Types.Timestamp updated,
  8: optional Types.Timestamp deleted,
  10: optional i32 updateSequenceNum,
  11: optional string notebookGuid,
  12: optional list<Types.Guid> tagGuids,
  14: optional Types.NoteAttributes attributes,
  20: optional string largestResourceMime,
  21: optional i32 largestResourceSize
}

struct NotesMetadataList {
  1: required i32 startIndex,
  2: required i32 totalNotes,
  3: required list<NoteMetadata> notes,
  4: optional list<string> stoppedWords,
  5: optional list<string> searchedWords,
  6: optional i32 updateCount
}

struct NotesMetadataResultSpec {
  2: optional bool includeTitle,
  5: optional bool includeContentLength,
  6: optional bool includeCreated,
  7: optional bool includeUpdated,
  8: optional bool includeDeleted,
  10: optional bool includeUpdateSequenceNum,
  11: optional bool includeNotebookGuid,
  12: optional bool includeTagGuids,
  14: optional bool includeAttributes,
  20: optional bool includeLargestResourceMime,
  21: optional bool includeLargestResourceSize
}

struct AuthenticationResult {
  1: required Types.Timestamp currentTime,
  2: required string authenticationToken,
  3: required Types.Timestamp expiration,
  4: optional Types.User user,
  5: optional Types.PublicUserInfo publicUserInfo,
  6: optional string noteStoreUrl,
  7: optional string webApiUrlPrefix
}

service NoteStore {
  SyncState getSyncState(1: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException),

  SyncChunk getFilteredSyncChunk(1: string authenticationToken, 2: i32 afterUSN, 3: i32 maxEntries,
                                 4: SyncChunkFilter filter)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException),

  SyncState getLinkedNotebookSyncState(1: string authenticationToken, 2: Types.LinkedNotebook linkedNotebook)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  list<Types.Notebook> listNotebooks(1: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException),

  Types.Notebook getNotebook(1: string authenticationToken, 2: Types.Guid guid)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  Types.Notebook createNotebook(1: string authenticationToken, 2: Types.Notebook notebook)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException),

  i32 updateNotebook(1: string authenticationToken, 2: Types.Notebook notebook)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  NoteList findNotes(1: string authenticationToken, 2: NoteFilter filter, 3: i32 offset, 4: i32 maxNotes)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  NotesMetadataList findNotesMetadata(1: string authenticationToken, 2: NoteFilter filter, 3: i32 offset,
                                      4: i32 maxNotes, 5: NotesMetadataResultSpec resultSpec)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  Types.Note getNote(1: string authenticationToken, 2: Types.Guid guid, 3: bool withContent,
                     4: bool withResourcesData, 5: bool withResourcesRecognition,
                     6: bool withResourcesAlternateData)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  string getNoteApplicationDataEntry(1: string authenticationToken, 2: Types.Guid guid, 3: string key)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  i32 setNoteApplicationDataEntry(1: string authenticationToken, 2: Types.Guid guid, 3: string key,
                                  4: string value)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  list<string> getNoteTagNames(1: string authenticationToken, 2: Types.Guid guid)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  Types.Note createNote(1: string authenticationToken, 2: Types.Note note)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  Types.Note updateNote(1: string authenticationToken, 2: Types.Note note)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  i32 deleteNote(1: string authenticationToken, 2: Types.Guid guid)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMNotFoundException notFoundException),

  i32 updateLinkedNotebook(1: string authenticationToken, 2: Types.LinkedNotebook linkedNotebook)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMNotFoundException notFoundException,
            3: Errors.EDAMSystemException systemException),

  list<Types.LinkedNotebook> listLinkedNotebooks(1: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMNotFoundException notFoundException,
            3: Errors.EDAMSystemException systemException),

  AuthenticationResult authenticateToSharedNotebook(1: string shareKeyOrGlobalId, 2: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMNotFoundException notFoundException,
            3: Errors.EDAMSystemException systemException),

  Types.SharedNotebook getSharedNotebookByAuth(1: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMNotFoundException notFoundException,
            3: Errors.EDAMSystemException systemException),

  Types.Notebook getPublicNotebook(1: Types.UserID userId, 2: string publicUri)
    throws (1: Errors.EDAMSystemException systemException, 2: Errors.EDAMNotFoundException notFoundException)
}
