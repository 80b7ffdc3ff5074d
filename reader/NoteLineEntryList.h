#pragma once
// The note line entries of the visible pages, as the reader hands them to the note line: one
// entry per card note (keyed by its noteid) and one per page link (keyed "page|x|y|w|h", its
// link carrying the same key). A note shown twice (over two visible pages, or
// two members of one merge group) keeps one entry: the one whose pos lies nearer the middle of the
// reader's view (on a tie the later one). Links are never merged.
// Positions are in the reader's view: pos the anchor's y, xoff its x minus the view's width.
// Thread contract: main thread only (it holds notes of the main context).
#include "base/SelectionPiece.h"
#include "model/NoteLineEntry.h"
#include "pdf/view/PageLink.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class CvBookNote;

class NoteLineEntryList
{
public:
    // `viewHeight`: the height of the reader view's bounds.
    explicit NoteLineEntryList(double viewHeight);

    // The card note's entry at an anchor; nothing for a note without noteid.
    void addNote(const std::shared_ptr<CvBookNote> &cardNote, const QPointF &anchor, double viewWidth);
    // A link of page `pageNo` anchored at its rectangle's centre: its entry's link has the page
    // link's kind, target and rectangle.
    void addLink(const PageLink &link, qint64 pageNo, const QPointF &anchor, double viewWidth);
    // In the order they were added, without the entries that lost to a later one.
    QList<NoteLineEntry> entries() const;

    // "page|x|y|w|h" of a link, each number of the rectangle truncated toward zero.
    static QString linkKey(qint64 pageNo, const QRectF &rect);
    // Where a note's card and page badge anchor on page `pageNo`: the top left corner of the
    // note's first piece on that page (page coordinates, y upwards), the start of its passage
    // there. None when no piece lies on the page.
    static std::optional<QPointF> passageStart(const SelectionPieces &pieces, qint64 pageNo);
    // The paged layout's anchor: the point of the current page's view shifted by whole view
    // widths until it lies in [0, width], a view height up or down for each page before or after.
    static QPointF pagedAnchor(const QPointF &contentPoint, const QRectF &viewFrame, int currPage);

private:
    static NoteLineEntry entry(const QString &key, const QPointF &anchor, double viewWidth);

    double m_middle;
    QList<NoteLineEntry> m_entries;
    QHash<QString, qsizetype> m_noteIndex; // noteid -> index in m_entries
    QList<bool> m_dropped;
};
