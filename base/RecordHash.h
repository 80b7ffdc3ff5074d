#pragma once
// Change detection of synced records.
//
// Record hash text: the MD5 of the UTF-8 bytes of the deterministic text form of a dictionary
// (fnd::ValueText), written as the text form of data: "<" 32 lower-case hex digits in four groups
// of eight separated by single blanks ">". Stored in records and exchanged with sync peers; only
// ever compared for equality with hash texts made the same way.
//
// CRC map: attribute name -> CRC-32 (zlib) of the UTF-8 bytes of the text form of its value, so a
// sync engine can tell which attributes changed. A nil value counts as 0.
//
// A value outside the archived-value model has no stable text form: both functions then answer
// an empty result, never a hash that could collide with a real one.
// Thread contract: reentrant, no state.
#include <QString>
#include <QVariantMap>

QString recordHashText(const QVariantMap &dictionary);

// Name -> CRC-32 as a qint64 number.
QVariantMap recordCrcMap(const QVariantMap &attributes);

// CRC-32 of the bytes (zlib's polynomial, initial value 0).
quint32 crc32Of(const QByteArray &bytes);
