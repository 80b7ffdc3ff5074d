// The note record's own tree operations (moving a note under another one) and the text form of
// its mind-map position. The store-wide list operations are in CvModelToolTree.cpp.
#include "model/CvBookNote.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/NotePositionOrder.h"
#include "platform/foundation/Clock.h"

namespace {

const QString kPairSeparator = QStringLiteral(";;;");
// Canvas origin offset: stored = canvas - 500000 + 20000.
constexpr double kCanvasCentre = 500000.0;
constexpr double kStoredOrigin = 20000.0;

QString numberPair(float a, float b)
{
    return QString::asprintf("%f,%f", double(a), double(b));
}

// Both numbers of "a,b" when neither of the first two fields is empty.
std::optional<std::pair<float, float>> readPair(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty())
        return std::nullopt;
    return std::make_pair(NotePositionOrder::leadingFloat(fields[0].toUtf8()),
        NotePositionOrder::leadingFloat(fields[1].toUtf8()));
}

} // namespace

std::shared_ptr<CvBookNote> CvBookNote::parentNote() const
{
    return CvModelTool::sharedInstance()->getParentNote(noteid());
}

void CvBookNote::removeFromParent()
{
    const auto parent = parentNote();
    if (!parent)
        return;
    const QString id = noteid();
    QString list = parent->string(attr::kMindlinks);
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
    const qsizetype at = sibling->noteid().isEmpty() ? -1 : list.indexOf(sibling->noteid());
    if (at < 0) {
        addChild(child);
        return;
    }
    list.insert(at, child->noteid() + QLatin1Char('|'));
    setString(attr::kMindlinks, list);
    setValue(attr::kNoteDate, fnd::Clock::now());
}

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
    const QString first = string(attr::kMindpos).split(kPairSeparator).first();
    const QString pair = numberPair(float(size.width()), float(size.height()));
    setString(attr::kMindpos, first.isEmpty() ? kPairSeparator + pair : first + kPairSeparator + pair);
}

std::optional<QPointF> CvBookNote::pointValueFromMindpos() const
{
    if (isNil(attr::kMindpos))
        return std::nullopt;
    const auto pair = readPair(string(attr::kMindpos).split(kPairSeparator).first());
    if (!pair)
        return std::nullopt;
    return QPointF(float(pair->first + kCanvasCentre - kStoredOrigin),
        float(pair->second + kCanvasCentre - kStoredOrigin));
}

std::optional<QSizeF> CvBookNote::sizeValueFromMindpos() const
{
    const QStringList pieces = string(attr::kMindpos).split(kPairSeparator);
    if (pieces.size() < 2)
        return std::nullopt;
    const auto pair = readPair(pieces[1]);
    if (!pair)
        return std::nullopt;
    return QSizeF(pair->first, pair->second);
}
