#pragma once
// Names of the notifications of device sharing and the local transfer site, shared by exchange/
// (which posts most of them) and the application shell (the home view's peer list, the uploads'
// progress).
#include <QString>

namespace notif {

// The peer list changed: {"services": a list of {"name", "type", "domain"}, sorted by name}.
inline const QString kBonjourServicesUpdate = QStringLiteral("BonjourServicesUpdate");
// The user chose a peer: {"service": one entry of that list}.
inline const QString kConnectToBonjourService = QStringLiteral("ConnectToBonjourService");
// The peer said hello: {"IP": its address}; the connection ended (posted while a site existed).
inline const QString kBonjourConnectionOpen = QStringLiteral("BonjourConnectionOpen");
inline const QString kBonjourConnectionClose = QStringLiteral("BonjourConnectionClose");
// The share screen announces notebooks: the message's keys ("share_notebook", "share_notebooks").
inline const QString kShareNotebookWithBonjour = QStringLiteral("ShareNotebookWithBonjour");
inline const QString kShareNotebooksWithBonjour = QStringLiteral("ShareNotebooksWithBonjour");

// An upload to the local transfer site: {"length": body size} before the body, {"length": piece
// size} per piece, {"fileName"} at each named part, nothing at the end.
inline const QString kStartUploading = QStringLiteral("StartUploading");
inline const QString kProcessUploading = QStringLiteral("ProcessUploading");
inline const QString kUploadFileName = QStringLiteral("UploadFileName");
inline const QString kFinishUploading = QStringLiteral("FinishUploading");

} // namespace notif
