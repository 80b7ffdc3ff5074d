#pragma once
// Book identity: the content hash that names a document file everywhere (store records, file
// names, sync records, peers), never its path. Computed bit for bit the same on every device:
//
//   head hash = MD5 of the first 61,440 bytes (the whole file when it is shorter than 65,536)
//   tail hash = MD5 of the last 8 KiB followed by the 8 KiB from floor(size/2) - 4,096
//               (only for files of 65,537 bytes or more; smaller files repeat the head hash)
//   identity  = head hash + tail hash, 64 lower-case hex characters; its first 32 are the
//               "short form".
//
// At most 65,536 + 16,384 bytes are read whatever the file size.
//
// Failure: a file that cannot be opened or read has no identity (a null QString). Hashing the
// missing bytes as "no bytes" would give every unreadable file the same identity and merge their
// notes, so that is never done.
//
// Thread contract: every function is reentrant; none keeps state.
#include <QDateTime>
#include <QString>

class QIODevice;

// The 64-character identity of the file at `path`; null for a null path or an unreadable file.
QString BookFileMD5(const QString &path);

// The identity of an open, random-access device, hashed from its current position (callers pass
// a freshly opened file). Moves the position. Null when the device is sequential or a read fails.
QString BookFileMD5FromHandle(QIODevice &device);

// Hex MD5 of the head of a file: chunks of `chunk` bytes (0 means 4096) are hashed while the
// running total including the chunk stays below `limit`. Null for a null path, an unreadable file
// or a failed read.
QString FileHeadMD5Hex(const QString &path, int chunk, qint64 limit);
QString FileHeadMD5HexFromHandle(QIODevice &device, int chunk, qint64 limit);

// Two identity strings name the same book when they agree over their common length, which must be
// at least 32 characters (a short form matches every long form that begins with it).
bool isEqualToMd5(const QString &a, const QString &b);

// ".md5" sidecar beside a book: the book's full file name with ".md5" appended.
QString identitySidecarPath(const QString &bookPath);

// The identity of a book through its sidecar. The sidecar is trusted when it holds exactly 64
// lower-case hex characters and is not older than the book (the book's modification date, or its creation
// date when the modification date lies after `now`). Otherwise the identity is computed and the sidecar
// rewritten atomically; a failed write only means the next call computes again. Null when the sidecar is
// untrusted and the book is unreadable (no sidecar is written then).
QString BookMD5UsingSidecar(const QString &bookPath, const QDateTime &now);

// Called by code that places a new file under a book's name, so the next scan recomputes.
void removeIdentitySidecar(const QString &bookPath);
