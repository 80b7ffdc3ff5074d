// The note line's note list: which notebooks are listed, when the list is rebuilt, and handing
// it to the open card editor. Building the list is NoteListing's.
#include "notes/NoteLineViewController.h"

#include "model/ModelNotifications.h"
#include "model/NoteListing.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"

// An explicit topicList wins over currTopic even when it is empty, so an empty list does not fall
// back to the current topic. With no topic to list, the method returns and leaves m_noteInfoLst as
// it was, which may be unset.
void NoteLineViewController::listNotes()
{
    const NotebookChoice choice = m_notebookPane ? m_notebookPane() : NotebookChoice {};
    QStringList topicIds;
    if (choice.topicList)
        topicIds = *choice.topicList;
    else if (!choice.currTopic.isEmpty())
        topicIds = QStringList { choice.currTopic };
    if (topicIds.isEmpty())
        return;
    listNotesInTopics(topicIds);
}

void NoteLineViewController::listNotesInTopics(const QStringList &topicIds)
{
    setNoteInfoLst(NoteListing::listNotesInTopics(topicIds, m_searchFilter));
}

void NoteLineViewController::setNoteInfoLst(std::optional<NoteInfoList> list)
{
    // The new list is already built when the old entries lose their links, so the two must not
    // share entries. Whoever still holds an old entry finds its parentNote and minInfo gone.
    if (m_noteInfoLst) {
        for (const auto &entry : *m_noteInfoLst) {
            entry->parentNote.reset();
            entry->minInfo.reset();
        }
    }
    m_noteInfoLst = std::move(list);
    if (m_noteInfoLst)
        observeStoreEvents();
}

void NoteLineViewController::forgetNoteList()
{
    // With the list unset, store changes are ignored until the next listing. The filter is
    // assigned directly, because setSearchFilter is meant to rebuild a list that exists.
    setNoteInfoLst(std::nullopt);
    m_searchFilter = QString();
}

void NoteLineViewController::checkNoteInfoLst()
{
    if (!m_noteInfoLst)
        listNotes();
}

int NoteLineViewController::getNoteLevel(
    const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap) const
{
    return NoteListing::getNoteLevel(noteId, noteMap);
}

void NoteLineViewController::setSearchFilter(const QString &filter)
{
    m_searchFilter = filter;
    if (m_noteInfoLst)
        listNotesAndRefreshEditor();
}

void NoteLineViewController::RefreshAfterDBChange(const fnd::Notification &)
{
    if (!m_noteInfoLst)
        return;
    // In review the list stays as it is and only the dirty flag records the change.
    if (reviewMode()) {
        m_dbDirtyInReview = true;
        return;
    }
    listNotesAndRefreshEditor();
}

void NoteLineViewController::ReloadDigestNotes(const fnd::Notification &)
{
    if (m_noteInfoLst)
        listNotesAndRefreshEditor();
}

void NoteLineViewController::listNotesAndRefreshEditor()
{
    listNotes();
    if (NoteEditView *editor = noteEditView(); editor && m_noteInfoLst)
        editor->refreshNoteList(*m_noteInfoLst);
}

// Runs at the first listing and keeps its registrations when the list is later forgotten. They are
// ended by id because registerEditorObservers uses the same observer key, and removal by key would
// take those along.
void NoteLineViewController::observeStoreEvents()
{
    if (m_listingObservers)
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    const auto change = center.addObserver(self, notif::kRefreshAfterDBChange, nullptr,
        [this](const fnd::Notification &n) { RefreshAfterDBChange(n); });
    const auto reload = center.addObserver(self, notif::kReloadDigestNotes, nullptr,
        [this](const fnd::Notification &n) { ReloadDigestNotes(n); });
    // The pointer is only a non-null token; the deleter ends the two registrations.
    m_listingObservers = std::shared_ptr<void>(const_cast<void *>(self), [change, reload](void *) {
        fnd::NotificationCenter::defaultCenter().removeObserverById(change);
        fnd::NotificationCenter::defaultCenter().removeObserverById(reload);
    });
}
