// The note record's own tree operations (moving a note under another one) and the text form of
// its mind-map position. The store-wide list operations are in CvModelToolTree.cpp.
#include "model/CvBookNote.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/NotePosition.h"
#include "platform/foundation/Clock.h"

namespace {

// Stands between the position, which comes first, and the size. A size without a position keeps
// the separator in front, so the size is the second piece in either case.
const QString kPairSeparator = QStringLiteral(";;;");
// Canvas origin offset: stored = canvas - 500000 + 20000.
constexpr double kCanvasCentre = 500000.0;
// A canvas x of 500100 is stored as 20100. The shift is done in double before narrowing: near
// 20000 a float resolves 1/512, near 500000 only 1/32.
constexpr double kStoredOrigin = 20000.0;

// A pair at single precision, as the mind map keeps its positions and sizes.
QString numberPair(float a, float b)
{
    return NotePosition::format(QPointF(a, b));
}

std::optional<std::pair<float, float>> readPair(const QString &text)
{
    const std::optional<QPointF> pair = NotePosition::point(text);
    if (!pair)
        return std::nullopt;
    return std::make_pair(float(pair->x()), float(pair->y()));
}

} // namespace

std::shared_ptr<CvBookNote> CvBookNote::parentNote() const
{
    return CvModelTool::sharedInstance()->getParentNote(noteid());
}

// Touches the parent only: its child list loses this note's id and its date is set to now.
void CvBookNote::removeFromParent()
{
    const auto parent = parentNote();
    if (!parent)
        return;
    const QString id = noteid();
    QString list = parent->string(attr::kMindlinks);
    // The id goes together with one separator first, and the bare id last. From "A|B|C", removing
    // B gives "A|C"; from "A|B" the second step gives "A"; a lone "B" is left to the third.
    // Removing the bare id first would leave "A||C".
    list.remove(id + QLatin1Char('|'), Qt::CaseInsensitive);
    list.remove(QLatin1Char('|') + id, Qt::CaseInsensitive);
    list.remove(id, Qt::CaseInsensitive);
    parent->setString(attr::kMindlinks, list.isNull() ? QStringLiteral("") : list);
    parent->setValue(attr::kNoteDate, fnd::Clock::now());
}

void CvBookNote::addChild(const std::shared_ptr<CvBookNote> &child)
{
    if (!child)
        return;
    // The child leaves its old place before the list is read. A child already under this note
    // therefore moves to the end instead of being listed twice.
    child->removeFromParent();
    QString list = string(attr::kMindlinks);
    if (!list.isEmpty())
        list += QLatin1Char('|');
    list += child->noteid();
    setString(attr::kMindlinks, list);
    setValue(attr::kNoteDate, fnd::Clock::now());
}

void CvBookNote::insertChild(
    const std::shared_ptr<CvBookNote> &child, const std::shared_ptr<CvBookNote> &sibling)
{
    if (!child)
        return;
    if (!sibling) {
        addChild(child);
        return;
    }
    child->removeFromParent();
    QString list = string(attr::kMindlinks);
    // The position is taken after the removal, which may have shortened the list. An empty sibling
    // id is ruled out because indexOf() finds an empty string at 0, which would put the child
    // first. With C inserted before B, "A|B" has B at 2 and becomes "A|C|B".
    const qsizetype at = sibling->noteid().isEmpty() ? -1 : list.indexOf(sibling->noteid());
    if (at < 0) {
        addChild(child);
        return;
    }
    list.insert(at, child->noteid() + QLatin1Char('|'));
    setString(attr::kMindlinks, list);
    setValue(attr::kNoteDate, fnd::Clock::now());
}

// Replaces the position and carries over a size that is already stored.
void CvBookNote::setMindposByPoint(const QPointF &point)
{
    const float x = float(point.x() - kCanvasCentre + kStoredOrigin);
    const float y = float(point.y() - kCanvasCentre + kStoredOrigin);
    const QStringList pieces = string(attr::kMindpos).split(kPairSeparator);
    if (pieces.size() >= 2 && !pieces[1].isEmpty())
        setString(attr::kMindpos, numberPair(x, y) + kPairSeparator + pieces[1]);
    else
        setString(attr::kMindpos, numberPair(x, y));
}

void CvBookNote::setMindsizeBySize(const QSizeF &size)
{
    // Splitting an empty string still gives one empty piece, so first() is valid for a note
    // without a position.
    const QString first = string(attr::kMindpos).split(kPairSeparator).first();
    const QString pair = numberPair(float(size.width()), float(size.height()));
    setString(attr::kMindpos, first.isEmpty() ? kPairSeparator + pair : first + kPairSeparator + pair);
}

std::optional<QPointF> CvBookNote::pointValueFromMindpos() const
{
    if (isNil(attr::kMindpos))
        return std::nullopt;
    return pointValueFromMindpos(string(attr::kMindpos));
}

std::optional<QSizeF> CvBookNote::sizeValueFromMindpos() const
{
    return sizeValueFromMindpos(string(attr::kMindpos));
}

std::optional<QPointF> CvBookNote::pointValueFromMindpos(const QString &mindpos)
{
    const auto pair = readPair(mindpos.split(kPairSeparator).first());
    if (!pair)
        return std::nullopt;
    // The shift is undone and the sum narrowed to float again, so coordinates near 500000 come
    // back in steps of 1/32.
    return QPointF(float(pair->first + kCanvasCentre - kStoredOrigin),
        float(pair->second + kCanvasCentre - kStoredOrigin));
}

std::optional<QSizeF> CvBookNote::sizeValueFromMindpos(const QString &mindpos)
{
    const QStringList pieces = mindpos.split(kPairSeparator);
    // Without a separator the text holds a position only, and there is no size to answer.
    if (pieces.size() < 2)
        return std::nullopt;
    const auto pair = readPair(pieces[1]);
    if (!pair)
        return std::nullopt;
    return QSizeF(pair->first, pair->second);
}
