#pragma once
// What end-to-end runs read back: their script text, rows of the profile's store through the
// sqlite3 tool, and counts of pixels in a shot.
#include <QColor>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>

namespace vltest {

// A `--script` file's text: one step a line.
inline QString scriptOf(const QStringList &lines)
{
    return lines.join('\n') + '\n';
}

// The rows sqlite3 prints for `query` on the store in `dataFolder`.
inline QStringList sqliteRows(const QString &dataFolder, const QString &query)
{
    QProcess sqlite;
    sqlite.start("sqlite3", { dataFolder + "/Vellorances.sqlite", query });
    EXPECT_TRUE(sqlite.waitForFinished(20000));
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Pixels of `area` darker than `below` (grey level, mid grey unless told): text and drawn strokes.
inline int darkPixels(const QImage &shot, const QRect &area, int below = 100)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < below;
    return n;
}

// Pixels of `area` lighter than `above` (grey level): a page's ground, or light text or a light
// picture on a dark ground.
inline int lightPixels(const QImage &shot, const QRect &area, int above = 200)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(shot.pixel(x, y)) > above;
    return n;
}

// Pixels of `area` with a clear colour (not white, grey or black): a note's or highlight's tint.
inline int tintedPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.hsvSaturation() > 60 && c.value() > 80;
        }
    return n;
}

// Rows of `area` that hold text pixels (darker than 90), grouped into bands: each band is a line of
// text with its horizontal extent. Bands no taller than `minHeight` are left out.
inline QList<QRect> textBands(const QImage &shot, const QRect &area, int minHeight = 0)
{
    QList<QRect> bands;
    QRect current;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int left = -1, last = -1;
        for (int x = a.left(); x <= a.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 90) {
                left = left < 0 ? x : left;
                last = x;
            }
        }
        if (left >= 0) {
            const QRect row(left, y, last - left + 1, 1);
            current = current.isNull() ? row : current.united(row);
        } else if (!current.isNull()) {
            if (current.height() > minHeight)
                bands << current;
            current = QRect();
        }
    }
    return bands;
}

} // namespace vltest
