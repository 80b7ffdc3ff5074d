/*
 * Gathers notes and page links as positioned entries for one view height, and derives the keys and
 * anchor points for them. Adding appends to one list, while a parallel list of dropped flags marks
 * note entries replaced by a later one; entries() returns the rest in order of adding.
 */
#include "reader/NoteLineEntryList.h"

#include "model/CvBookNote.h"

#include <cmath>

NoteLineEntryList::NoteLineEntryList(double viewHeight)
    : m_middle(viewHeight / 2)
{
}

NoteLineEntry NoteLineEntryList::entry(const QString &key, const QPointF &anchor, double viewWidth)
{
    NoteLineEntry e;
    e.key = key;
    e.pos = float(anchor.y());
    e.xoff = float(anchor.x() - viewWidth);
    return e;
}

void NoteLineEntryList::addNote(
    const std::shared_ptr<CvBookNote> &cardNote, const QPointF &anchor, double viewWidth)
{
    if (!cardNote || cardNote->noteid().isEmpty())
        return;
    const QString key = cardNote->noteid();
    const float pos = float(anchor.y());
    // A note added again keeps the anchor nearer the view's middle, the later one on a tie. With
    // the middle at 300, an entry at 100 gives way to one at 450.
    if (const auto known = m_noteIndex.constFind(key); known != m_noteIndex.cend()) {
        const float oldPos = m_entries.at(*known).pos;
        if (std::abs(pos - m_middle) > std::abs(oldPos - m_middle))
            return;
        // Flagged, not removed: m_noteIndex holds positions in m_entries, which a removal would
        // shift.
        m_dropped[*known] = true;
    }
    NoteLineEntry e = entry(key, anchor, viewWidth);
    e.note = cardNote;
    m_noteIndex.insert(key, m_entries.size());
    m_entries.append(e);
    m_dropped.append(false);
}

void NoteLineEntryList::addLink(const PageLink &link, qint64 pageNo, const QPointF &anchor, double viewWidth)
{
    // Links are not checked for duplicates, so adding one twice gives two entries with equal keys.
    const QString key = linkKey(pageNo, link.rect);
    NoteLineLink copy;
    copy.key = key;
    copy.rect = link.rect;
    switch (link.type) {
    case PageLink::Type::ScrollTo:
        copy.type = NoteLineLink::Type::ScrollTo;
        copy.pageNo = link.pageNo;
        break;
    case PageLink::Type::LaunchURL:
        copy.type = NoteLineLink::Type::LaunchURL;
        copy.url = link.url;
        break;
    }
    NoteLineEntry e = entry(key, anchor, viewWidth);
    e.link = copy;
    m_entries.append(e);
    m_dropped.append(false);
}

QList<NoteLineEntry> NoteLineEntryList::entries() const
{
    QList<NoteLineEntry> out;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!m_dropped.at(i))
            out.append(m_entries.at(i));
    }
    return out;
}

QString NoteLineEntryList::linkKey(qint64 pageNo, const QRectF &rect)
{
    // Fractions are cut toward zero: 10.2 and 10.9 both become 10.
    auto whole = [](qreal v) { return QString::number(qint64(std::trunc(v))); };
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(QString::number(pageNo), whole(rect.x()), whole(rect.y()), whole(rect.width()),
            whole(rect.height()));
}

std::optional<QPointF> NoteLineEntryList::passageStart(const SelectionPieces &pieces, qint64 pageNo)
{
    for (const SelectionPiece &piece : pieces) {
        if (piece.pageNo == pageNo)
            return QPointF(piece.rect.x(), piece.rect.y() + piece.rect.height());
    }
    return std::nullopt;
}

QPointF NoteLineEntryList::pagedAnchor(const QPointF &contentPoint, const QRectF &viewFrame, int currPage)
{
    const qreal w = viewFrame.width(), h = viewFrame.height();
    qreal x = contentPoint.x() - w * (currPage - 1), y = contentPoint.y();
    // Without a positive width the loops below might never end.
    if (w <= 0)
        return { x, y };
    while (x < 0) {
        x += w;
        y -= h;
    }
    // Each surplus width becomes one height: with w 100, h 200 and currPage 2, (250, 30) becomes
    // (150, 30), then (50, 230). An x equal to w stays.
    while (x > w) {
        x -= w;
        y += h;
    }
    return { x, y };
}
