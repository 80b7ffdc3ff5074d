#pragma once
// Document-position order of notes: where a note's excerpt lies in its book. Root lists are
// built and re-sorted with it, so it is handed to std::sort and must be a strict weak ordering;
// every comparison is exact (no truncated differences) and every key is total (unreadable numbers
// read as 0, never NaN).
//
// Order, first difference wins:
//   1. start page, lower first;
//   2. on a non-zero page: notes without a position, then PDF positions ("x,y"), then EPUB
//      document paths (a position with a "/");
//      PDF: greater y first, then smaller x;
//      EPUB: the third "|" field as a number (a path without one first), then the "/"-parts
//      pairwise by their UTF-8 bytes taken as signed 8-bit values (a missing byte counts 0); where
//      both parts reach "[" at the same place, the numbers of "[%d]|%d" decide and nothing after
//      them counts; a path that is a prefix of the other comes first;
//   3. note id, the greater first;
//   4. highlight date, the earlier first (a note without one first).
//
// Thread contract: values only; reentrant.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace store {
class Record;
}

class NotePositionOrder
{
public:
    struct Key
    {
        int page = 0;
        int kind = 0; // 0 no position, 1 PDF, 2 EPUB path
        float x = 0, y = 0;
        bool hasThird = false;
        float third = 0;
        QList<QByteArray> parts;
        QString noteId;
        QDateTime date;
    };

    static Key keyOf(
        int startPage, const QString &startPos, const QString &noteId, const QDateTime &highlightDate);
    // From a BookNote record (startpage, startpos, noteid, highlight_date).
    static Key keyOf(const store::Record &note);

    // Negative when a comes first, positive when b does, 0 when they are equivalent.
    static int compare(const Key &a, const Key &b);
    static bool lessThan(const Key &a, const Key &b) { return compare(a, b) < 0; }

    // One "/"-part of an EPUB path against another, as the order above compares them: negative,
    // 0 or positive. *stop is set when both reach "[" at the same place and equal bracketed
    // numbers decide that nothing after them counts.
    static int comparePathPart(const QByteArray &a, const QByteArray &b, bool *stop);

    // The leading number of a text the way "%f" scans it: white space skipped, then the longest
    // number; 0 when there is none or it is not finite.
    static float leadingFloat(QByteArrayView text);
};
