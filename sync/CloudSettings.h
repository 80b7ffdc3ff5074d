#pragma once
// The user-default keys of the cloud sync engine, in one place.
#include <QString>

namespace cloud::keys {

inline const QString kUseCloudSync = QStringLiteral("corvane_useicloudsync");
inline const QString kZoneCreated = QStringLiteral("corvane_cloudzonecreated");
inline const QString kZoneSubscriptionCreated = QStringLiteral("corvane_cloudzonesubscriptioncreated");
inline const QString kShareSubscriptionCreated = QStringLiteral("corvane_cloudsharesubscriptioncreated");
inline const QString kAuthenticatePrompt = QStringLiteral("corvane_icloud_authenticate_prompt");
inline const QString kCurrentUser = QStringLiteral("corvane_icloudcurrentuser");
inline const QString kFatalError = QStringLiteral("corvane_fataliclouderror");
inline const QString kModifyRecordsOpId = QStringLiteral("corvane_modifyrecordsopid");
inline const QString kModifyRecordsShare = QStringLiteral("corvane_modifyrecordsshare");
inline const QString kModifyRecordsOpCache = QStringLiteral("corvane_modifyrecordsopcache");
inline const QString kPrevServerChangeToken = QStringLiteral("corvane_prevserverchangetoken");
inline const QString kPrevServerSharedChangeToken = QStringLiteral("corvane_prevserversharedchangetoken");
inline const QString kChangedShareZones = QStringLiteral("corvane_changedsharezones");
inline const QString kFailedFetches = QStringLiteral("corvane_failedfetches");
inline const QString kFailedFetchesShare = QStringLiteral("corvane_failedfetches_share");
inline const QString kSharedTokenPrefix = QStringLiteral("corvane_prevserversharedchangetoken_");
// Notebooks whose local copy the user removed: their records are not merged.
inline const QString kFilteredTopics = QStringLiteral("corvane_filteredtopics");
inline const QString kUserInfoMaps = QStringLiteral("corvane_userinfomaps");
// The server address and user of the account (the password is in the secret store only).
inline const QString kCloudServer = QStringLiteral("corvane_cloudserver");
inline const QString kCloudUser = QStringLiteral("corvane_clouduser");
// Set when a start found another account than the one the cache belongs to: nothing uploads
// until the user chose (upload to it, or keep the notebooks local).
inline const QString kAccountChangePending = QStringLiteral("corvane_cloudaccountchanged");

} // namespace cloud::keys
