#pragma once
// The note line beside the page: the cards of the open notebook and their editor. A stand-in
// until note editing is built: it holds its editor and answers the typing and review state the
// shell reads before it runs a key; tests set that state. It shows nothing.
// Thread contract: main thread only.
#include "notes/NoteEditView.h"
#include "notes/NoteInfo.h"
#include "platform/uikit/ViewController.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace fnd {
class Notification;
}

class NoteLineViewController : public ui::ViewController
{
public:
    NoteLineViewController();

    // The card whose inline comment is being typed, or null.
    ui::View *editingFootNoteView() const { return m_editingFootNoteView.lock().get(); }
    // True while the note line reviews flashcards.
    bool reviewMode() const { return m_reviewMode; }
    // The note editor (never null).
    NoteEditView *noteEditView() const { return m_noteEditView.get(); }

    // The note line beside the page (the stand-in's is its view), for the regions of overlays.
    ui::View *notelineView() { return view(); }

    // Stand-in state.
    void setEditingFootNoteView(const std::shared_ptr<ui::View> &card) { m_editingFootNoteView = card; }
    void setReviewMode(bool reviewMode) { m_reviewMode = reviewMode; }

    // ---- Listing the notes (NoteLineViewControllerListing.cpp) ------------------------------
    // What the notebook pane shows: the notebooks shown together (unset when only one) and its
    // current notebook. The reader pane's owner installs the source; without one nothing is listed.
    struct NotebookChoice
    {
        std::optional<QStringList> topicList;
        QString currTopic;
    };
    void setNotebookPane(std::function<NotebookChoice()> pane) { m_notebookPane = std::move(pane); }
    // The ordered list of the notebook's notes that the card editor pages through. Made on demand
    // (checkNoteInfoLst, opening the editor, a filter change after a first listing) and rebuilt
    // whole on every change; nullopt until the first listing and after a reset.
    const std::optional<NoteInfoList> &noteInfoLst() const { return m_noteInfoLst; }
    // Lists the notebooks of the notebook pane: its topicList when set, else its currTopic. An
    // empty choice lists nothing and keeps the list as it was.
    void listNotes();
    void listNotesInTopics(const QStringList &topicIds);
    // Clears the parent and first-note links of every entry of the old list, then keeps `list`.
    void setNoteInfoLst(std::optional<NoteInfoList> list);
    // Lists the notes unless a list exists (the notebook pane asks before it reads the list).
    void checkNoteInfoLst();
    // Forgets the list and its filter without listing (the book or the notebook changed).
    void forgetNoteList();
    int getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap) const;
    QString searchFilter() const { return m_searchFilter; }
    // Keeps the filter; with a list, lists again and hands the list to the open card editor.
    void setSearchFilter(const QString &filter);
    // Store events, observed from the first listing on (before it both would do nothing). Both do
    // nothing while no list exists. A store change during a review only marks dbDirtyInReview
    // (the review's end lists again); a notebook reload lists at once, also during a review. Both
    // hand a new list to the open card editor.
    void RefreshAfterDBChange(const fnd::Notification &notification);
    void ReloadDigestNotes(const fnd::Notification &notification);
    bool dbDirtyInReview() const { return m_dbDirtyInReview; }
    void setDbDirtyInReview(bool dirty) { m_dbDirtyInReview = dirty; }

private:
    std::unique_ptr<NoteEditView> m_noteEditView;
    std::weak_ptr<ui::View> m_editingFootNoteView;
    bool m_reviewMode = false;

    // ---- Listing the notes (NoteLineViewControllerListing.cpp) ------------------------------
    void listNotesAndRefreshEditor();
    void observeStoreEvents();
    std::function<NotebookChoice()> m_notebookPane;
    std::optional<NoteInfoList> m_noteInfoLst;
    QString m_searchFilter;
    bool m_dbDirtyInReview = false;
    // Ends the store-event registrations when the controller goes.
    std::shared_ptr<void> m_listingObservers;
};
