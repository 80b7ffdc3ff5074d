#pragma once
// The notebook chooser: one object for the whole process that lists the reader's notebooks in
// three modes, set by its caller before it shows:
//   - shelf (no current notebook, nothing to copy): a grid of notebook cards; a tap opens one;
//   - picker (a current notebook and notes to copy or a map file to import): a table of the
//     notebooks grouped by book; a row copies the notes (imports the map) into its notebook, and
//     the + button makes a new notebook that receives them;
//   - multi-select (a current notebook, nothing to copy): the table in multi-selection editing with
//     a select-all button; the selection is posted (UpdateShelfEditSelection).
// The list is loaded through one store query, ordered (NotebookChooserEntries) and published in
// steps (BookGroupPublisher). Cells are filled by the parts in CvUITopicSelectControllerCells.cpp;
// making, renaming, cloning and merging notebooks are in CvUITopicSelectControllerEdits.cpp.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "library/BookGroupPublisher.h"
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class BookCloudHost;
class BookGridHeader;
class BookGridHost;
class CvBookNote;
class CvTopic;
class CvTopicCollectionViewCell;
class CvTopicSelectTableViewCell;
class CvUIPopoverController;
class NotebookListHost;
namespace ui {
class AlertController;
class Button;
class CollectionView;
class ImageView;
class TableView;
class View;
} // namespace ui

class CvUITopicSelectController : public ui::ViewController,
                                  private ui::TableViewDataSource,
                                  private ui::TableViewDelegate,
                                  private ui::CollectionViewDataSource,
                                  private ui::CollectionViewDelegate,
                                  private ui::SearchBarDelegate,
                                  private CvUIPopoverControllerDelegate
{
public:
    using BookGroup = BookGroupPublisher::BookGroup;
    static const QString kSortKey; // "corvane_currenttopicsort"
    static constexpr int kSearchDelayMs = 400;
    static constexpr int kThumbnailCacheCount = 100;
    static constexpr int kRetryEmptyMapMs = 5000;
    static constexpr int kOpenCopyDelayMs = 100;
    static constexpr qreal kPickerRowHeight = 80;
    static constexpr qreal kShelfRowHeight = 200;

    CvUITopicSelectController();
    ~CvUITopicSelectController() override;

    // ---- What the chooser is opened with ----------------------------------------------------------
    QString currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid) { m_currentTopic = topicid; }
    // The search field's text.
    QString searchText() const;
    void setSearchText(const QString &text);
    // The notes to copy into the chosen notebook (empty: none).
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    void setNotes(QList<std::shared_ptr<CvBookNote>> notes) { m_notes = std::move(notes); }
    // The map file to import into the chosen notebook (empty: none).
    QString importURL() const { return m_importURL; }
    void setImportURL(const QString &path) { m_importURL = path; }
    // The table's sections as {localbookmd5, offset, count} and the listed notebooks' entries; the
    // setters show a list the caller made (the current notebook alone) until the next load.
    QVariantList books() const;
    void setBooks(const QVariantList &books);
    QVariantList topicInfoList() const;
    void setTopicInfoList(const QVariantList &list);
    const QList<BookGroup> &bookGroups() const { return m_publisher.books(); }
    const QList<QVariantMap> &entries() const { return m_publisher.topicInfoList(); }
    // The picker: a current notebook and something to copy or import.
    bool isPicker() const;
    // The notebook of entry `index` of the list (null past its end or for a deleted notebook).
    std::shared_ptr<CvTopic> topicAt(int index) const;

    // ---- Loading, sorting, search -----------------------------------------------------------------
    // Lists the notebooks matching `text` (the library's tag filters an empty text in the shelf),
    // ordered by the stored sort, and publishes them in steps; answers how many were found.
    int loadTopics(const QString &text);
    // Stores the sort control's order and loads again with the search text.
    void updateSort();
    // Shows the current notebook alone at once, then loads with an empty text.
    void updateDB();
    // Stops a load and empties the lists and the picture caches.
    void clear();
    // The book to open for a notebook: its main book when the library has it, else the first of
    // its further books the library has, else the main book's identity as it stands.
    static QString getOpenBookOfTopic(const CvTopic &topic);
    // The library's tag filter changed (the shelf's tag button is the tag tree's now).
    void refreshTagButton();

    // ---- Screen -------------------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void refreshUI();
    ui::TableView *tableView() const { return m_tableView.get(); }
    ui::CollectionView *collectionView() const { return m_collectionView.get(); }
    BookGridHeader *header() const { return m_header.get(); }
    ui::Button *allBtn() const { return m_allBtn.get(); }
    // Whether the grid shows (the shelf).
    bool showsGrid() const;
    // Edit mode of the shelf's grid (several notebooks selected for the shelf's commands), else of
    // the table.
    void edit();
    bool isEditing() const;
    void setEditing(bool editing, bool animated = false);
    const QStringList &selectTopics() const { return m_selectTopics; }
    void updateSelection();
    void toggleAll();
    bool cloudSettingMode() const { return m_cloudSettingMode; }
    void cloudSetting();
    // The one popover the chooser and its cells show.
    CvUIPopoverController *createPopover(const std::shared_ptr<ui::ViewController> &content);
    void removePopover();
    CvUIPopoverController *popover() const { return m_popover.get(); }
    // The alert open now (new notebook, share address, a cell's question), or null.
    ui::AlertController *alert() const { return m_alert.get(); }
    void showAlert(std::shared_ptr<ui::AlertController> alert);

    // ---- Cells ---------------------------------------------------------------------------------------
    // The notebook's notes outside merged groups and without the hidden ones.
    static int getNoteCount(const QString &topicid);
    // A picture of a notebook's map came back ({topicid, image}; no image: the render failed).
    void saveMindMapThumbnail(const QVariantMap &info);
    QImage cachedCover(const QString &topicid) const;
    QImage cachedMap(const QString &topicid) const;
    bool awaitsMap(const QString &topicid) const { return m_boardThumbWaitMap.contains(topicid); }

    // ---- Copying, making, renaming, cloning, merging -------------------------------------------------
    // The user chose the notebook `topicid`: the notes are copied into it in one undo step
    // ("cloneNote") or the map file imported; the clone pane closes (DismissClone). A copy into
    // the current notebook refreshes it; into another, that notebook opens 0.1 s later on the first
    // copy.
    void chooseTopic(const QString &topicid);
    // The + button: in the picker straight to the title question, else the menu of ways to make one.
    void createNewNotebook(ui::View *sender);
    void createNotebookFromBook();
    void createNewEmptyNotebook();
    void createNotebookFromShareURL();
    // A new notebook titled `title`, receiving the notes or the map in the picker; its id.
    QString makeEmptyNotebook(const QString &title);
    // A new title for `topic` (its own title again changes nothing).
    void setTitle(const QString &title, const std::shared_ptr<CvTopic> &topic);
    // Starts renaming the visible cells of the notebook `item`.
    void renameShelfItem(const QVariant &item);
    // The shelf's edit bar: duplicate the selected notebook, merge the selected notebooks.
    void cloneCurrent();
    void mergeCurrent();
    // Deletes the notebook after the cells' confirmation: recorded for sync as deleted, dropped from
    // the cloud cache; a book left without notebooks refreshes the shelf.
    void deleteTopic(const std::shared_ptr<CvTopic> &topic);

    // ---- Hosts (not owned; none: no tag filter, no pictures, no cloud) -------------------------------
    void setGridHost(BookGridHost *host) { m_gridHost = host; }
    BookGridHost *gridHost() const { return m_gridHost; }
    void setListHost(NotebookListHost *host) { m_listHost = host; }
    NotebookListHost *listHost() const { return m_listHost; }
    void setCloudHost(BookCloudHost *host) { m_cloudHost = host; }
    BookCloudHost *cloudHost() const { return m_cloudHost; }

private:
    void published(bool finished);
    void reloadLists();
    void scheduleSearch(const QString &text);
    void observeNotifications();
    // Cells (CvUITopicSelectControllerCells.cpp).
    void fillTableCell(CvTopicSelectTableViewCell &cell, int index);
    void fillGridCell(CvTopicCollectionViewCell &cell, int index);
    // The cached cover of the notebook's books, blended, over the cell's content; drawn when missing.
    void showCover(ui::ImageView &thumb, ui::View &content, const QString &topicid, const QSizeF &size);
    void requestCover(const QString &topicid, const QSizeF &size);
    void requestMap(const QString &topicid, const QSizeF &size, qreal zoom, bool grid);
    void coverArrived(const QImage &image, const QString &topicid);
    int entryIndexOfRow(int section, int row) const;
    // Edits (CvUITopicSelectControllerEdits.cpp).
    QList<std::shared_ptr<CvTopic>> selectedCellTopics() const;
    void askMergeQuestions(const QList<std::shared_ptr<CvTopic>> &sources, const QString &merged);

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    int numberOfSectionsInCollectionView(ui::CollectionView *collectionView) override;
    int numberOfItemsInSection(ui::CollectionView *collectionView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    std::optional<QSizeF> sizeForItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> minimumLineSpacingForSectionAtIndex(
        ui::CollectionView *collectionView, int section) override;
    std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(
        ui::CollectionView *collectionView, int section) override;
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(
        ui::CollectionView *collectionView, int section) override;
    void didSelectItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    void didDeselectItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;

    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

    QString m_currentTopic;
    QString m_searchText;
    QList<std::shared_ptr<CvBookNote>> m_notes;
    QString m_importURL;
    BookGroupPublisher m_publisher;
    QStringList m_selectTopics;
    bool m_cloudSettingMode = false;
    bool m_editing = false;
    QRectF m_lastBounds;

    std::unique_ptr<QCache<QString, QImage>> m_bookThumbCache;
    std::unique_ptr<QCache<QString, QImage>> m_boardThumbCache;
    QHash<QString, bool> m_boardThumbWaitMap; // topicid -> a render is on its way

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::unique_ptr<BookGridHeader> m_header;
    std::shared_ptr<ui::Button> m_allBtn;
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<ui::AlertController> m_alert;

    BookGridHost *m_gridHost = nullptr;
    NotebookListHost *m_listHost = nullptr;
    BookCloudHost *m_cloudHost = nullptr;
};
