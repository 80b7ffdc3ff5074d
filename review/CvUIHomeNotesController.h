#pragma once
// The Notes pane of the shelf: one list of notes from every notebook (a notebook outline with no
// notebook set), a search field, a sort control and the flashcards menu. In the notes mode it lists
// the library's most recent notes; in the review mode the question cards due today ("Due") or every
// queued card ("Queue"), where Clear takes the listed cards out of review. The flashcards menu starts
// a study, a review, a spaced-repetition review or an Anki export over the listed notes in the
// notebook pane, or copies them to a notebook. A badge beside the flashcards button shows the
// shelf's due count.
//
// Rows: first the search field and the flashcards button (44 points), then the review button, the
// sort control and Clear (46 points), then the list.
// Settings: corvane_duenotesmode (the mode last chosen), corvane_currentreviewsort (0 Due, 1 Queue;
// 1 until chosen), corvane_currentnotesort (0 modified, 1 title, 2 created; the outline reads it).
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QString>

#include <memory>

class CvUIPopoverController;
class DigestTableView;
class FUISegmentedControl;
class HomeNotesHost;
namespace fnd {
class Notification;
}
namespace ui {
class AlertController;
class BadgeView;
class Button;
class SearchBar;
} // namespace ui

class CvUIHomeNotesController : public ui::ViewController,
                                public ui::SearchBarDelegate,
                                public CvUIPopoverControllerDelegate
{
public:
    static const QString kDueNotesModeKey; // "corvane_duenotesmode"
    static const QString kReviewSortKey; // "corvane_currentreviewsort"
    static constexpr int kSearchDelayMs = 400;
    static constexpr int kFocusDelayMs = 300;
    static constexpr qreal kFirstRowHeight = 44;
    static constexpr qreal kSecondRowHeight = 46;
    static constexpr qreal kSideButtonWidth = 80;
    static constexpr qreal kMenuWidth = 200;
    static constexpr qreal kMenuRowHeight = 60;
    static constexpr qreal kSuggestionWidth = 200;
    static constexpr qreal kSuggestionRowHeight = 44;

    CvUIHomeNotesController();
    ~CvUIHomeNotesController() override;

    // Not owned; the owner clears it (null) before it goes. Without one nothing starts.
    void setHost(HomeNotesHost *host) { m_host = host; }
    HomeNotesHost *host() const { return m_host; }

    // The search text (kept until the view loads, then the search field's).
    QString searchText() const;
    void setSearchText(const QString &text);
    // Lists the notes for `text`; in review mode only the due or queued cards. Nothing before the
    // view loads.
    void loadNotes(const QString &text);
    // What the shelf asks of the list: drop its contents, retitle its tag button, take the theme's
    // colours, redraw its due badge from the shelf's count.
    void clear();
    void refreshTagButton();
    void refreshUI();
    void refreshDueCount();

    // ---- Modes and sorting ----------------------------------------------------------------------
    bool reviewMode() const { return m_reviewMode; }
    void setReviewMode(bool on);
    // The review button and the menu's "Repetition queue": the other mode, with an empty search.
    void toggleReviewMode();
    // The sort control chose a segment: stored for the mode, then the list loads again.
    void updateSort();

    // ---- The flashcards menu and its commands ---------------------------------------------------
    // Opens the menu from the flashcards button (or `sender`).
    void editHashtags(ui::View *sender = nullptr);
    // The cards of the spaced-repetition row: the due cards listed under a typed search text, else
    // every due card.
    int repetitionCount() const;
    // Study the listed cards (question and answer), review them, study only the due ones (over the
    // whole library, in either mode), export them to Anki; each in the notebook pane.
    void study();
    void review();
    void repetition();
    void stream(ui::View *sender = nullptr);
    // Copies the listed notes into a notebook chosen at `sender`.
    void copyTo(ui::View *sender = nullptr);
    // Asks, then takes every listed card out of review in one undo step.
    void clearQueue();
    // Picked hashtag suggestions ("InputSuggestion") and hashtags chosen in the shelf's hashtag
    // list ("UpdateHashtagSearch").
    void InputSuggestion(const fnd::Notification &notice);
    void UpdateHashtagSearch(const fnd::Notification &notice);

    // ---- Parts (null before the view loads) -----------------------------------------------------
    DigestTableView *tableView() const { return m_tableView.get(); }
    ui::SearchBar *searchBar() const { return m_searchBar.get(); }
    FUISegmentedControl *sortSegment() const { return m_sortSegment.get(); }
    ui::Button *hashtagButton() const { return m_hashtagBtn.get(); }
    ui::Button *reviewButton() const { return m_reviewBtn.get(); }
    ui::Button *clearButton() const { return m_clearBtn.get(); }
    ui::BadgeView *badge() const { return m_badge.get(); }
    CvUIPopoverController *popover() const { return m_popover.get(); }
    ui::AlertController *clearAlert() const { return m_clearAlert.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // ---- Search field ---------------------------------------------------------------------------
    void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar *searchBar) override;
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

private:
    enum class PopoverKind { None, Menu, Suggestions };
    void applyTheme();
    void layoutRows();
    void placeBadge();
    void checkSuggestion();
    void armLoad();
    void dismissPopover();
    void present(std::shared_ptr<CvUIPopoverController> popover, PopoverKind kind, const QRectF &rect,
        ui::View *in, unsigned arrows);
    // The ids of every notebook, those without a book too.
    static QStringList allTopicIds();
    // The search text with what a study or review of the current mode appends.
    QString studyText() const;
    void clearListedCards();
    std::shared_ptr<ui::Button> makeSideButton(bool alignRight);

    HomeNotesHost *m_host = nullptr;
    QString m_searchText;
    bool m_reviewMode = false;
    bool m_inited = false;
    // False while the list puts a text into its search field itself.
    bool m_typing = true;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<DigestTableView> m_tableView;
    std::shared_ptr<ui::Button> m_hashtagBtn;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<FUISegmentedControl> m_sortSegment;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Button> m_clearBtn;
    std::shared_ptr<ui::Button> m_reviewBtn;
    std::shared_ptr<ui::BadgeView> m_badge;
    std::shared_ptr<CvUIPopoverController> m_popover;
    PopoverKind m_popoverKind = PopoverKind::None;
    std::shared_ptr<ui::AlertController> m_clearAlert;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
