#pragma once
// General MD5 helpers: content keys of note media, raw digests for content hashes.
// Hex text is lower case, two digits per byte, in digest byte order.
// Thread contract: reentrant, no state.
#include <QByteArray>
#include <QString>

// 32-character hex MD5 of all bytes (a null buffer counts as no bytes). The key of note media.
QString DataMD5Hex(const QByteArray &data);

// The 16 raw digest bytes of the data.
QByteArray dataMD5(const QByteArray &data);

// The 16 raw digest bytes of the string's UTF-8 encoding (not hex).
QByteArray stringMD5(const QString &text);
