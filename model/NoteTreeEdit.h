#pragma once
// The one way a note's place in the note tree is stored: the outline's indent, outdent, reorder and
// new rows, and the map's re-parenting, sorting, grouping and new nodes all write the child lists
// here, so the tree keeps the same rules wherever it was changed:
//   - a list is written whole from the children an editor shows, in order. An id the stored list
//     holds that the editor does not show (a hidden, filtered, merged or unloaded note, one of
//     another notebook) is never dropped: it stays right after the id that preceded it in the
//     stored list, or at the front when none of those is left;
//   - a note whose list changes is dated now (`note_date`) and its notebook marked for sync; an
//     unchanged list changes nothing, except that a list never written counts as changed. A
//     list left without children is stored as none (nil);
//   - the notebook's shown roots are the focus note's children when the notebook has a focus
//     note, else its root order; the root order is no note's list and dates nothing;
//   - every write is on disk when the call returns (EditCommit); the caller's own undo group,
//     when it has one open, takes the lists back with the rest of its edit.
// Thread contract: main thread only (the undo groups are the main context's).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CvBookNote;
class CvTopic;
class EditCommit;

class NoteTreeEdit
{
public:
    // Whether the editor shows the note of this id (has a row or a node for it).
    using IsShown = std::function<bool(const QString &id)>;

    // The list `stored` becomes when an editor shows `shown` as its children (see above).
    static QString keptList(const QString &stored, const QStringList &shown, const IsShown &isShown);

    // `parent`'s children become `shown`, with the ids it does not show kept. Answers whether the
    // stored list changed. `edit`, when given, takes the dirty mark and commits; otherwise the
    // call commits on its own.
    static bool setChildren(
        CvBookNote &parent, const QStringList &shown, const IsShown &isShown, EditCommit *edit = nullptr);
    // The notebook's shown roots become `shown`, as setChildren does for a note.
    static bool setRoots(
        CvTopic &topic, const QStringList &shown, const IsShown &isShown, EditCommit *edit = nullptr);

    // `note` leaves its parent's list and joins `parent`'s before `before` (at the end when
    // `before` is null or not one of its children). Both lists are dated.
    static void move(const std::shared_ptr<CvBookNote> &note, CvBookNote &parent,
        const std::shared_ptr<CvBookNote> &before, EditCommit *edit = nullptr);
    // `note` leaves its parent's list (a root stays where it is). Answers whether a list changed.
    static bool detach(const std::shared_ptr<CvBookNote> &note, EditCommit *edit = nullptr);
};
