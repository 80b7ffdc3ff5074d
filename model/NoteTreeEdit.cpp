/*
 * Merges the children an editor shows with the ids it doesn't, and stores the result as a parent's
 * "|"-joined list. setChildren and setRoots compare the merged list with the stored one first and
 * open an edit only for a difference, while move and detach leave the list work to the note's own
 * operations. All writes go through withEdit, which uses the caller's edit or commits one of its
 * own.
 */
#include "model/NoteTreeEdit.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"

#include <optional>

namespace {

// Runs `write` inside the caller's edit, or inside one of its own that commits on return.
template <typename Write> auto withEdit(EditCommit *edit, Write write)
{
    // With a caller's edit nothing is committed here; that remains the caller's step.
    if (edit)
        return write(*edit);
    EditCommit own;
    auto result = write(own);
    own.commit();
    return result;
}

// A list as stored: none when it names no child.
QString storedForm(const QString &list)
{
    return list.isEmpty() ? QString() : list;
}

} // namespace

// Walks the stored order and slots each unshown id in after its anchor, the last id before it that
// is still in the result. Stored "a|h|b|k" with a and b shown as [b, a] gives "b|k|a|h": h follows
// a, and k follows b.
QString NoteTreeEdit::keptList(const QString &stored, const QStringList &shown, const IsShown &isShown)
{
    QStringList result = shown;
    QString anchor;
    int front = 0;
    for (const QString &id : CvModelTool::mindlinksToArray(stored)) {
        if (id.isEmpty())
            continue;
        if (isShown(id)) {
            // A shown id is placed by the editor; it anchors what follows only if it is still in
            // this list.
            if (result.contains(id))
                anchor = id;
            continue;
        }
        // Skips an id the editor placed itself as well as a repeat in the stored list, so neither
        // is entered twice.
        if (result.contains(id))
            continue;
        if (anchor.isEmpty())
            result.insert(front++, id);
        else
            result.insert(result.indexOf(anchor) + 1, id);
        // The inserted id becomes the next anchor, so neighbouring unshown ids keep their order: h
        // and k after a give "a|h|k", not "a|k|h".
        anchor = id;
    }
    return result.join(QLatin1Char('|'));
}

bool NoteTreeEdit::setChildren(
    CvBookNote &parent, const QStringList &shown, const IsShown &isShown, EditCommit *edit)
{
    const QString before = parent.mindlinks();
    const QString after = storedForm(keptList(before, shown, isShown));
    // null == "" is true for QString, so a list never written needs its own test to count as
    // changed.
    if (!before.isNull() && after == before)
        return false;
    return withEdit(edit, [&](EditCommit &e) {
        parent.setMindlinks(after);
        parent.setNote_date(fnd::Clock::now());
        e.markTopicDirty(parent.topicid());
        return true;
    });
}

bool NoteTreeEdit::setRoots(
    CvTopic &topic, const QStringList &shown, const IsShown &isShown, EditCommit *edit)
{
    if (const std::shared_ptr<CvBookNote> focus = topic.focusNote())
        return setChildren(*focus, shown, isShown, edit);
    const QString before = topic.mindlinks();
    const QString after = keptList(before, shown, isShown);
    if (after == before)
        return false;
    return withEdit(edit, [&](EditCommit &e) {
        topic.setMindlinks(after);
        e.markTopicDirty(topic.topicid());
        return true;
    });
}

void NoteTreeEdit::move(const std::shared_ptr<CvBookNote> &note, CvBookNote &parent,
    const std::shared_ptr<CvBookNote> &before, EditCommit *edit)
{
    if (!note || note.get() == &parent)
        return;
    withEdit(edit, [&](EditCommit &e) {
        // The old parent has to be asked for before insertChild, after which parentNote() would no
        // longer name it.
        if (const auto old = note->parentNote())
            e.markTopicDirty(old->topicid());
        // The record's own operation keeps every other id of the list where it is.
        parent.insertChild(note, before);
        e.markTopicDirty(parent.topicid());
        // The value is unused, but withEdit stores what the closure returns, so it cannot return
        // void.
        return true;
    });
}

bool NoteTreeEdit::detach(const std::shared_ptr<CvBookNote> &note, EditCommit *edit)
{
    if (!note)
        return false;
    // Held across removeFromParent, because its notebook is marked afterwards.
    const std::shared_ptr<CvBookNote> old = note->parentNote();
    if (!old)
        return false;
    return withEdit(edit, [&](EditCommit &e) {
        note->removeFromParent();
        e.markTopicDirty(old->topicid());
        return true;
    });
}
