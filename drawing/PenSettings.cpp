/*
 * Reads and writes the pen settings, checking values when they are read, not when they are stored.
 * Colours pass through DrawAction's text form in both directions, alone or as a list.
 */
#include "drawing/PenSettings.h"

#include "drawing/DrawAction.h"
#include "platform/foundation/UserDefaults.h"

#include <QStringList>

#include <cmath>

namespace PenSettings {

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

} // namespace

std::optional<QColor> storedColor(const QString &key)
{
    const QColor color = DrawAction::colorFromString(defaults().stringForKey(key));
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

void storeColor(const QString &key, const QColor &color)
{
    defaults().setObject(DrawAction::colorString(color), key);
}

std::optional<double> storedWidth(const QString &key)
{
    const QVariant value = defaults().objectForKey(key);
    bool ok = false;
    // Text such as "nan" or "inf" converts with ok set to true, so finiteness needs its own test.
    const float width = value.toFloat(&ok);
    if (!value.isValid() || !ok || !std::isfinite(width) || width <= 0)
        return std::nullopt;
    return width;
}

void storeWidth(const QString &key, double width)
{
    // Stored as a float, a width may come back slightly changed, so compare it with a tolerance.
    defaults().setObject(float(width), key);
}

QList<QColor> defaultColorTable()
{
    return { QColor::fromRgbF(0, 0, 0), QColor::fromRgbF(1, 1, 0), QColor::fromRgbF(0, 1, 0),
        QColor::fromRgbF(0, 0, 1), QColor::fromRgbF(1, 0, 0), QColor::fromRgbF(1, 1, 1) };
}

QList<QColor> colorTable(const QString &key)
{
    const QVariant stored = defaults().objectForKey(key);
    QList<QColor> table;
    // An absent value does not convert and leaves the table empty for the fill below.
    if (stored.canConvert<QStringList>()) {
        for (const QString &text : stored.toStringList()) {
            const QColor color = DrawAction::colorFromString(text);
            if (!color.isValid()) {
                table.clear(); // an unreadable table counts as none
                break;
            }
            table.append(color);
            // Stopping here leaves a seventh text unparsed, so it cannot discard the six already
            // read.
            if (table.size() == kTableSize)
                break;
        }
    }
    const QList<QColor> fallback = defaultColorTable();
    // The current size picks the next default: two stored colours are followed by green, blue, red
    // and white, the defaults at 2 to 5, and an empty table becomes the whole default one.
    while (table.size() < kTableSize)
        table.append(fallback.at(table.size()));
    return table;
}

void storeColorTable(const QString &key, const QList<QColor> &table)
{
    QStringList texts;
    for (const QColor &color : table)
        texts.append(DrawAction::colorString(color));
    defaults().setObject(texts, key);
}

} // namespace PenSettings
