#pragma once
// Small text operations shared across the panes: prefix tests, rich text scaled for a zoom level,
// and the hex form of an MD5 digest (cache file names, rendered-note keys).
// Thread contract: reentrant; the font lookup needs a QGuiApplication.
#include "platform/uikit/AttributedString.h"

#include <QByteArray>
#include <QString>

// Unit-by-unit prefix test. A null prefix ("missing") gives false; an empty one gives true.
bool startsWith(const QString &text, const QString &prefix);
// The same with case-insensitive comparison.
bool startsNocaseWith(const QString &text, const QString &prefix);

// A copy with every font scaled by `factor` (point size cut toward zero to a whole number; the
// system font where the family is not installed) and the line spacing, line-height multiple,
// minimum and maximum line heights and default tab interval of every paragraph style scaled.
ui::AttributedString attributedStringWithFontScale(const ui::AttributedString &text, qreal factor);

// 32 lower-case hex digits of the MD5 of the string's UTF-8 bytes, or of the bytes.
QString MD5HexString(const QString &text);
QString MD5HexString(const QByteArray &data);
