#pragma once
// The pen settings the drawing screens keep in the user defaults: a colour as "r g b a" text, a
// width as a number, and a table of six colours as a list of such texts. What is absent or cannot
// be read gives way to the caller's default; a stored table shorter than six is completed with the
// default table's colours from its end, and nothing beyond six is read.
// Thread contract: main thread only.
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace PenSettings {

inline constexpr int kTableSize = 6;

std::optional<QColor> storedColor(const QString &key);
void storeColor(const QString &key, const QColor &color);
// A positive, finite width.
std::optional<double> storedWidth(const QString &key);
void storeWidth(const QString &key, double width);

// Black, yellow, green, blue, red, white.
QList<QColor> defaultColorTable();
// Always six colours.
QList<QColor> colorTable(const QString &key);
void storeColorTable(const QString &key, const QList<QColor> &table);

} // namespace PenSettings
