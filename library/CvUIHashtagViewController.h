#pragma once
// The hashtag editor: a table of the known hashtags with a search field, in two modes.
//   - Tagging (mode 0, setHashTagList(tags, notes)): ticking a hashtag adds it to every given note,
//     unticking removes it from all of them. The first section, "Tags in current notebook", holds
//     the leading run of ticked hashtags and hashtags of the first note's notebook; the second,
//     "All other tags", the rest. Reserved hashtags ("#vellorance_...") never show.
//   - Filter (mode 1, setHashTagList(tags, initialWords)): hashtags and the 16 highlight colours
//     are ticked, and the filter text (getSearchString) is posted in UpdateHashtagSearch after
//     every change, joined with " " (AND) or "|" (OR), in the order they were ticked.
// Order: ticked hashtags first, then (tagging) those of the current notebook, then by the
// locale's order; the order is made when the editor is set up and stays while the user ticks.
// The Manage button switches between the select state (rows are ticked) and the manage state
// (hashtag rows offer their menu and the table's delete control; a new hashtag can be made in
// tagging mode): creating, renaming and deleting hashtags in every note.
// Names typed for a new or renamed hashtag follow the hot-word rule (HotWordScanner): one leading
// "#" may be typed, the rest must be word characters; anything else changes nothing.
// Its background is the book-shelf colour, or the book-page colour while its view lies inside the
// note line's card editor (asked of its HashtagEditorHost when it appears).
// Every change of notes is one undo step, stored when the call returns (EditCommit), and is
// followed by UpdateHashtags and RefreshAfterDBChange.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CvBookNote;
class CvUIPopoverController;
class HashtagCell;
class HashtagEditorHost;
namespace ui {
class AlertController;
class Button;
class SearchBar;
class SegmentedControl;
class TableView;
}

class CvUIHashtagViewController : public ui::ViewController,
                                  private ui::TableViewDataSource,
                                  private ui::TableViewDelegate,
                                  private ui::SearchBarDelegate,
                                  private CvUIPopoverControllerDelegate
{
public:
    enum Mode { Tagging = 0, Filter = 1 };
    static const QString kReservedPrefix; // "#vellorance_"
    static constexpr qreal kRowHeight = 44;
    static constexpr qreal kHeaderHeight = 30;
    static constexpr qreal kWidth = 300;
    // The preferred height is kRowHeight per hashtag plus the mode's room for the bar above the
    // table (and the AND/OR control) and the section headers: tagging, the bar and a header per
    // section; filtering, a fixed room.
    static constexpr qreal kTaggingBarHeight = 50;
    static constexpr qreal kFilterExtraHeight = 130;
    static constexpr int kColorCount = 16;
    static constexpr int kUnlockDelayMs = 500;
    static constexpr int kReloadAgainMs = 200;

    CvUIHashtagViewController();
    ~CvUIHashtagViewController() override;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    // Tagging mode for `notes`, listing `tags` (the stored list).
    void setHashTagList(const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes);
    // Filter mode listing `tags`; the words of `initialWords` that begin with "#" start ticked.
    void setHashTagList(const QStringList &tags, const QStringList &initialWords);
    // Keeps the list in the given order (tagging mode leaves out the reserved hashtags), then
    // applies the search again.
    void setHashTagList(const QStringList &tags);
    // Runs when the user closes the editor (its close button).
    void setDoneBlock(std::function<void()> done) { m_doneBlock = std::move(done); }
    // Tells the editor where its view lies (null: nowhere special).
    void setHost(HashtagEditorHost *host) { m_host = host; }
    HashtagEditorHost *host() const { return m_host; }

    // Tagging: the ticks follow the notes again; with `resort` the list is sorted again. Reloads.
    void refreshList(bool resort);
    void filterTagList();
    QString getSearchString() const;
    void updateHashtagSearch();
    void combineModeChange();
    // Switches between the select state and the manage state.
    void manageHashtags();
    // The close button: runs the done block.
    void done();
    void setSearchBarRect(bool toRightEdge);
    // Ticks (select) or unticks a row, as a tap does.
    void didSelectRow(const ui::IndexPath &indexPath, bool select);

    // ---- Managing hashtags --------------------------------------------------------------------
    // The hashtag a typed name gives ("#" and the name without one leading "#"), or nothing when
    // the name is not one: blank, or holding anything but word characters after that "#".
    static std::optional<QString> hashtagFromName(const QString &name);
    // The add button: asks for the name of a new hashtag.
    void addHashtag();
    // The new hashtag `name` for every note being tagged (the alert's OK).
    void createHashtag(const QString &name);
    // Opens the rename overlay over the row.
    void beginEditTag(HashtagCell *cell);
    // Renames the row's hashtag to `name`.
    void setHashTag(const QString &name, HashtagCell *cell);
    // Renames `oldHashtag` to the hashtag `name` gives, in every note; nothing for the same
    // hashtag or an invalid name.
    void renameHashtag(const QString &oldHashtag, const QString &name);
    // Deletes the hashtag from every note that holds it and from the stored list.
    void removeHashtag(const QString &hashtag);
    void delayUnlockEditing();

    // The row menu's popover slot: one at a time.
    CvUIPopoverController *createPopover(const std::shared_ptr<ui::ViewController> &content);
    void removePopover();
    CvUIPopoverController *popover() const { return m_popover.get(); }

    // ---- State --------------------------------------------------------------------------------
    int mode() const { return m_mode; }
    bool isManaging() const { return m_managing; }
    bool lockEditing() const { return m_lockEditing; }
    const QStringList &hashTagList() const { return m_hashTagList; }
    const QStringList &filteredHashTags() const { return m_filteredHashTags; }
    const QList<QVariantMap> &sectionList() const { return m_sectionList; }
    const QList<std::shared_ptr<CvBookNote>> &noteList() const { return m_noteList; }
    // The ticked hashtags and colours, in the order they were ticked.
    const QStringList &checkedHashTags() const { return m_checkedHashTags; }
    const QList<int> &checkedColorTags() const { return m_checkedColorTags; }
    // The hashtag a row shows (empty for a colour row or a row out of range).
    QString hashtagAt(const ui::IndexPath &indexPath) const;

    ui::TableView *tableView() const { return m_tableView.get(); }
    ui::SearchBar *searchBar() const { return m_searchBar.get(); }
    ui::Button *addTagBtn() const { return m_addTagBtn.get(); }
    ui::Button *doneBtn() const { return m_doneBtn.get(); }
    ui::Button *manageBtn() const { return m_manageBtn.get(); }
    ui::SegmentedControl *combineMode() const { return m_combineMode.get(); }
    ui::View *lineView() const { return m_lineView.get(); }
    // The new-hashtag alert while it is open, or null.
    ui::AlertController *alert() const { return m_alert.get(); }

private:
    void applyState();
    void reloadTable();
    // The preferred size for the listed hashtags in the current mode: 300 by kRowHeight per
    // hashtag plus the mode's extra height. A new hashtag or a deletion sizes the editor by the
    // same rule as setting it up, so the popover that shows it keeps every row in view.
    void fitPreferredSize();
    void postRefresh(const QString &topicid, bool withNote);
    QStringList currentNotebookTags() const;
    void toggle(QStringList &list, const QString &tag, bool on);

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void commitEditingStyle(
        ui::TableView *tableView, EditingStyle style, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView *tableView, int section) override;
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

    int m_mode = Tagging;
    bool m_managing = false;
    bool m_lockEditing = false;
    QStringList m_hashTagList;
    QStringList m_filteredHashTags;
    QList<QVariantMap> m_sectionList;
    QList<std::shared_ptr<CvBookNote>> m_noteList;
    QStringList m_checkedHashTags;
    QList<int> m_checkedColorTags;
    std::function<void()> m_doneBlock;
    HashtagEditorHost *m_host = nullptr;
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<ui::AlertController> m_alert;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_addTagBtn;
    std::shared_ptr<ui::SegmentedControl> m_combineMode;
    std::shared_ptr<ui::Button> m_doneBtn;
    std::shared_ptr<ui::Button> m_manageBtn;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
};
