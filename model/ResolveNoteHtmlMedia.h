#pragma once
// Makes the HTML of a rich comment displayable from a resource folder: every medium of the
// comment's media list is written into the folder once ("hmedia_<md5>.<extension>"), the picture
// references (en-media elements with a hash attribute) become img elements pointing at those
// files, and every sound gets a player block appended at the end of the HTML.
//
// Entries whose type has no "/", whose key is not a media key or whose type is not on the fixed
// extension list are skipped; media missing from the store leave their files absent. Files already
// in the folder are not written again, so one folder serves many notes.
//
// Thread contract: any thread; media come from the calling thread's store context.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// mediaList: [{"type": "image/jpeg", "hash": md5}, ...]; html is changed in place.
void ResolveNoteHtmlMedia(const QVariantList &mediaList, QString &html, const QString &folder);

// The playing time in seconds of a sound's bytes. The audio layer installs it; without it every
// sound reads 00:00.
using NoteAudioDurationFunction = std::function<double(const QByteArray &data)>;
void SetNoteAudioDurationFunction(NoteAudioDurationFunction fn);
// The whole seconds of a sound's bytes by the installed function; 0 without one, for empty bytes
// or for a length that is not a sane number.
int NoteAudioDurationSeconds(const QByteArray &data);
