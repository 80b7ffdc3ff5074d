// The notebook pane's filter field: the workspace's search bar, whose text filters the outline,
// the map and the note line half a second after the last keystroke, and which a notebook switch
// empties (unless the note line reviews cards, whose filter is the review's).
#include "notebook/NoteSearchViewController.h"

#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapScrollView.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/SearchBar.h"

void NoteSearchViewController::setSearchBar(const std::shared_ptr<ui::SearchBar> &bar)
{
    m_searchBar = bar;
    if (bar)
        bar->setDelegate(this);
}

QString NoteSearchViewController::searchText() const
{
    const std::shared_ptr<ui::SearchBar> bar = m_searchBar.lock();
    return bar ? bar->text() : m_searchText;
}

void NoteSearchViewController::setSearchText(const QString &text)
{
    m_searchText = text;
    const std::shared_ptr<ui::SearchBar> bar = m_searchBar.lock();
    if (!bar || bar->text() == text)
        return;
    // Text set by code is applied by the caller (loadNotes), not by the typing delay.
    m_settingSearchText = true;
    bar->setText(text);
    m_settingSearchText = false;
}

void NoteSearchViewController::searchBarTextDidChange(ui::SearchBar *, const QString &text)
{
    if (m_settingSearchText)
        return;
    m_searchText = text;
    // Only the pending filter goes: a note opening, a position restore or the cache release
    // scheduled on the pane still run.
    const void *self = static_cast<const void *>(this);
    fnd::DelayedCalls::cancel(self, "loadNotes", {});
    fnd::DelayedCalls::perform(self, "loadNotes", {}, m_style.filterDelayMs, [this] { loadNotes(); });
}

void NoteSearchViewController::searchBarTextDidBeginEditing(ui::SearchBar *)
{
    m_searchBarEditing = true;
}

void NoteSearchViewController::searchBarTextDidEndEditing(ui::SearchBar *bar)
{
    m_searchBarEditing = false;
    if (bar && workspaceWidth() < m_style.narrowWorkspaceWidth)
        bar->setHidden(true);
}

void NoteSearchViewController::searchBarSearchButtonClicked(ui::SearchBar *bar)
{
    if (bar)
        bar->resignFirstResponder();
}

void NoteSearchViewController::searchBarCancelButtonClicked(ui::SearchBar *bar)
{
    if (bar)
        bar->resignFirstResponder();
}

void NoteSearchViewController::loadNotes()
{
    const QString text = searchText();
    NotebookPaneHost *host = NotebookPaneHost::current();
    StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly
        && !(host && host->noteLineReviews()))
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    m_lastUpdateTopic = m_currTopic;
    if (m_noteTableView) {
        m_noteTableView->setSearchText(text);
        m_noteTableView->loadBookNotes(nullptr);
    }
    if (m_noteMindMap)
        m_noteMindMap->setSearchText(text);
    if (host)
        host->setNoteLineSearchFilter(text);
}

void NoteSearchViewController::BookTopicSwitch()
{
    NotebookPaneHost *host = NotebookPaneHost::current();
    if (!(host && host->noteLineReviews()) && m_lastUpdateTopic != m_currTopic && !searchText().isEmpty()) {
        setSearchText(QString());
        loadNotes();
    }
    clearCache();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "clearCache", {});
}
