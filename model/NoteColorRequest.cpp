// NoteColorRequest: the value form of a colour request, written and read here only.
#include "model/NoteColorRequest.h"

#include "model/CvBookNote.h"

namespace {

const QString kNotes = QStringLiteral("notes");
const QString kRect = QStringLiteral("rect");
const QString kView = QStringLiteral("view");

} // namespace

QVariantMap NoteColorRequest::toMap() const
{
    QVariantList list;
    list.reserve(notes.size());
    for (const std::shared_ptr<CvBookNote> &note : notes)
        list.append(QVariant::fromValue(note));
    // The list holds shared pointers, so the notes live as long as the map; the view is a bare
    // address and must outlive it. It is stored as void*, the type fromMap() asks for.
    return { { kNotes, list }, { kRect, rect }, { kView, QVariant::fromValue(static_cast<void *>(view)) } };
}

NoteColorRequest NoteColorRequest::fromMap(const QVariantMap &map)
{
    NoteColorRequest request;
    for (const QVariant &item : map.value(kNotes).toList()) {
        // An item of another type converts to a null pointer and is skipped.
        if (auto note = item.value<std::shared_ptr<CvBookNote>>())
            request.notes << note;
    }
    request.rect = map.value(kRect).toRectF();
    // A missing view reads as null.
    request.view = static_cast<ui::View *>(map.value(kView).value<void *>());
    return request;
}
