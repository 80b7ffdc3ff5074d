// The notebook pane's filter field: the workspace's search bar, whose text filters the outline,
// the map and the note line half a second after the last keystroke, and which a notebook switch
// empties (unless the note line reviews cards, whose filter is the review's). While it is typed in,
// the notebook's hashtags that contain the text are offered under it; its bookmark button opens
// the flashcard filter, which writes its choices into the field.
#include "notebook/NoteSearchViewController.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapScrollView.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Window.h"
#include "review/FlashcardsSettingController.h"

namespace {

// The flashcard filter points at the field's bookmark button, the field's right end.
constexpr qreal kBookmarkButtonWidth = 44;

} // namespace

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
    checkSuggestion();
    // Only the pending filter goes: a note opening, a position restore or the cache release
    // scheduled on the pane still run.
    const void *self = static_cast<const void *>(this);
    fnd::DelayedCalls::cancel(self, "loadNotes", {});
    fnd::DelayedCalls::perform(self, "loadNotes", {}, m_style.filterDelayMs, [this] { loadNotes(); });
}

void NoteSearchViewController::searchBarTextDidBeginEditing(ui::SearchBar *)
{
    m_searchBarEditing = true;
    checkSuggestion();
}

void NoteSearchViewController::searchBarTextDidEndEditing(ui::SearchBar *bar)
{
    m_searchBarEditing = false;
    dismissPopover(false);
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

bool NoteSearchViewController::noteLineReviews()
{
    const StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    return workspace && workspace->reviewMode();
}

void NoteSearchViewController::loadNotes()
{
    const QString text = searchText();
    NotebookPaneHost *host = m_host;
    StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly && !noteLineReviews())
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
    if (!noteLineReviews() && m_lastUpdateTopic != m_currTopic && !searchText().isEmpty()) {
        setSearchText(QString());
        loadNotes();
    }
    clearCache();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "clearCache", {});
}

// ---- Hashtag suggestions and the flashcard filter ---------------------------------------------

void NoteSearchViewController::checkSuggestion()
{
    NotebookPaneHost *host = m_host;
    const std::shared_ptr<ui::ViewController> list
        = host ? host->hashtagSuggestions(m_currTopic, searchText()) : nullptr;
    if (!list) {
        dismissPopover(false);
        return;
    }
    if (m_popover)
        return; // the list shown is the one just updated, or the flashcard filter stays
    const std::shared_ptr<ui::SearchBar> bar = m_searchBar.lock();
    ui::Window *window = bar ? bar->window() : nullptr;
    if (!window)
        return;
    auto popover = std::make_shared<CvUIPopoverController>(list);
    popover->setPopoverPreferContentSize(list->preferredContentSize());
    // The list is modal to nothing: the field under it goes on taking clicks (its clear button
    // among them) and its filter still applies half a second after the last change. Held while
    // the list shows, a field cleared (which lists every hashtag) would keep its old filter.
    popover->popover()->setHoldsDelayedCalls(false);
    popover->setPassthroughViews({ bar });
    presentPopover(std::move(popover), PopoverKind::Suggestions, bar->convertRectTo(bar->bounds(), window),
        window, ui::PopoverArrowDirectionUp);
}

void NoteSearchViewController::InputSuggestion(const fnd::Notification &notice)
{
    // Offered to another field unless the pane shows its suggestions.
    if (!m_popover || m_popoverKind != PopoverKind::Suggestions)
        return;
    dismissPopover(false);
    setSearchText(notice.value(QStringLiteral("text")).toString());
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "loadNotes", {});
    loadNotes();
}

void NoteSearchViewController::searchBarBookmarkButtonClicked(ui::SearchBar *bar)
{
    ui::Window *window = bar ? bar->window() : nullptr;
    if (!window || !m_flashcardsSettingController)
        return;
    FlashcardsSettingController &filter = *m_flashcardsSettingController;
    filter.setCurrTopic(m_currTopic);
    filter.setSearchBookMarkMode(true);
    const QSizeF size(m_style.flashcardPanelWidth,
        m_style.flashcardPanelBaseHeight + m_style.flashcardPanelRowHeight * filter.hashtagList().size());
    auto popover = std::make_shared<CvUIPopoverController>(m_flashcardsSettingController);
    popover->setPopoverPreferContentSize(size);
    const QRectF button(
        bar->bounds().width() - kBookmarkButtonWidth, 0, kBookmarkButtonWidth, bar->bounds().height());
    presentPopover(std::move(popover), PopoverKind::FlashcardFilter, bar->convertRectTo(button, window),
        window, ui::PopoverArrowDirectionUp);
}
