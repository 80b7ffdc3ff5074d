#pragma once
// The identifiers and the colour the notebook exports derive from notes:
// - an id's 16 bytes: the UUID an id spells in the 8-4-4-4-12 hex form, else (ids from packages
//   and peers may be anything) the MD5 digest of its UTF-8, so every id gives 16 stable bytes;
// - the short form (OmniOutliner items): the first 11 Base64 characters of those bytes with "+"
//   as "-" and "/" as "_"; the long form (MindManager OIds): all 24 Base64 characters;
// - the export colour of a note: its highlight colour (clear without one) half over white.
// Thread contract: reentrant; exportColor() on the note's thread.
#include "base/RgbaColor.h"

#include <QByteArray>
#include <QString>

class CvBookNote;

class ExportIds
{
public:
    static QByteArray idBytes(const QString &id);
    // Null for a null id.
    static QString shortId(const QString &id);
    static QString longId(const QString &id);
    // The 24 Base64 characters of 16 raw bytes (a digest).
    static QString longIdOfBytes(const QByteArray &bytes);

    static RgbaColor exportColor(const CvBookNote &note);
};
