// NoteTagRequest: the value form of a hashtag request, written and read here only.
#include "model/NoteTagRequest.h"

#include "model/CvBookNote.h"

namespace {

const QString kNote = QStringLiteral("note");
const QString kSender = QStringLiteral("sender");
const QString kRect = QStringLiteral("rect");

} // namespace

QVariantMap NoteTagRequest::toMap() const
{
    // "note" is written even when the pointer is null; the other two keys appear only when set.
    QVariantMap map { { kNote, QVariant::fromValue(note) } };
    if (sender.isValid())
        map.insert(kSender, sender);
    if (rect)
        map.insert(kRect, *rect);
    return map;
}

NoteTagRequest NoteTagRequest::fromMap(const QVariantMap &map)
{
    NoteTagRequest request;
    request.note = map.value(kNote).value<std::shared_ptr<CvBookNote>>();
    request.sender = map.value(kSender);
    const QVariant rect = map.value(kRect);
    // Without this check toRectF would turn a foreign value into an empty rectangle, and rect
    // would count as given and win over the sender.
    if (rect.isValid() && rect.canConvert<QRectF>())
        request.rect = rect.toRectF();
    return request;
}
