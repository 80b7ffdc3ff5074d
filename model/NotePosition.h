#pragma once
// The stored text form of a place on a PDF page, as a note's `startpos` and `endpos` and a
// mind-map node's `mindpos` pairs hold it. Stores and sync peers read and write this text, so its
// form is fixed:
//   "x,y"                 two numbers in page coordinates, written "%f,%f" (six decimals);
//   "x,y,FIELDS..."       a lasso note's startpos continues with, per page met, ",page,n" and n
//                         pairs ",x,y" of its outline (the last group for a page wins);
//   "x,y" in whole units  a page note placed from a location string ("%d,%d").
// Every writer and reader of this form goes through here; nothing else splits positions.
//
// Reading fails soft: text from a peer or an old store can be anything, so `point` answers
// nullopt (never a made-up point) for text that is not two numbers, and the order keys read what
// they can (see `leadingPoint`).
// Thread contract: values only; reentrant.
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <optional>

class NotePosition
{
public:
    // The whole text is the form of a PDF place: runs of digits and points joined by commas, at
    // least two ("12.5,300"; what ^[.0-9]+(,[.0-9]+)+$ matches, a final line break allowed). Signs
    // and spaces fail it, and so does an EPUB place (EpubPosition).
    static bool isPdfForm(const QString &text);

    // "x,y" with six decimals each ("%f,%f").
    static QString format(const QPointF &point);
    // "x,y" of whole numbers ("%d,%d").
    static QString formatWhole(const QPoint &point);

    // The first two comma fields as a point. Each field, white space around it aside, must be a
    // finite number in full; nullopt when there are fewer than two fields or either is not.
    // Fields after the second (a lasso outline) are ignored.
    static std::optional<QPointF> point(const QString &text);

    // The fields after the first two, each preceded by "," ("" when there are none): what a
    // moved note keeps after its new start point.
    static QString fieldsAfterPoint(const QString &text);

    // One page's block of a lasso outline: ",page,n" and the n pairs ",x,y" ("%f").
    static QString outlineFields(int page, const QList<QPointF> &points);
    // The lasso outlines of a startpos, by page. A block whose count exceeds the pairs present
    // reads the pairs that are there; unreadable numbers read as 0 (the outline is drawn, never
    // refused, as it always was).
    static QHash<int, QPolygonF> outlines(const QString &text);

    // The two numbers the way "%f,%f" scans them, for order keys that must read every text: each
    // is the leading number of its part (white space skipped), 0 when it has none or it is not
    // finite; y is 0 without a comma.
    static QPointF leadingPoint(QByteArrayView utf8);
};
