#pragma once
// The board panel: the list that slides in from the workspace's left edge. Top to bottom:
//   section 0: "Library", back to the library;
//   section 1: the current notebook's books ("Reading & Notetaking", each book the library holds,
//              "Create new reference") and its study modes (outline, mind map, flashcards, reading
//              aloud, export), each with its check mark;
//   section 2: every notebook with a main book, the current one first, then the other notebooks
//              of its main book, then by last visit; each with a picture of its mind map, searched
//              by the field in the section's header and deleted by a swipe to the left.
// It holds data only while it is open: loadData fills it when the workspace opens it, clearData
// empties it when the workspace closes it. Section 2 fills in batches at the changes of main book
// (more than 50 new rows, 1000 while the user types), 0.1 s apart on the delayed-call clock;
// closing the panel or a new search drops a pending batch. Map pictures are drawn on the reader
// pane's search queue, one request per notebook while one is pending, at most 100 kept while open.
// Thread contract: main thread only.
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class BookCloudHost;
class CvBook;
class CvTopic;
class CvUIRidovezuzeController;
class MindMapThumbnailRender;
namespace ui {
class AlertController;
class Label;
class SearchBar;
}

class CvUIBookBoardView : public ui::TableView,
                          private ui::TableViewDataSource,
                          private ui::TableViewDelegate,
                          private ui::SearchBarDelegate
{
public:
    // Entry kinds of section 1 (an entry's section); kind 0 rows are "Reading & Notetaking" (row
    // 0), the books (rows 1 ... n) and "Create new reference" (row n + 1).
    enum EntryKind { kReading = 0, kOutline = 1, kMindMap = 2, kFlashcards = 3, kSpeech = 4, kExport = 5 };
    // An entry of section 1: its kind and its row within the kind.
    struct Entry
    {
        int row = 0;
        int kind = 0;
        bool operator==(const Entry &) const = default;
    };
    static constexpr int kBatchLimit = 50;
    static constexpr int kTypingBatchLimit = 1000;
    static constexpr int kBatchDelayMs = 100;
    static constexpr int kThumbRetryMs = 5000;
    static constexpr int kTypingDelayMs = 500;
    static constexpr int kThumbCacheCount = 100;
    static constexpr qreal kThumbOutput = 320;
    static constexpr qreal kThumbZoom = 0.3;
    // The keyboard's allowance below the list while the search field edits (wide, high window).
    static constexpr qreal kKeyboardLandscape = 452;
    static constexpr qreal kKeyboardPortrait = 364;

    explicit CvUIBookBoardView(const QRectF &frame = {});
    ~CvUIBookBoardView() override;

    // The workspace that shows the panel and runs its rows (a back reference; none: rows that need
    // it do nothing).
    void setBoard(CvUIRidovezuzeController *board) { m_board = board; }
    // Who drops the cloud engine's copies of a deleted notebook (installed by the launch; none:
    // nothing to drop).
    void setCloudHost(BookCloudHost *host) { m_cloudHost = host; }

    // Fills the panel for the main book `md5` of the notebook pane's notebook (its configuration's
    // md5real when the library holds it); a notebook whose main book is missing and that has no
    // other book gets the book switcher 0.2 s later.
    void loadData(const QString &md5);
    // Empties the panel and stops listening.
    void clearData();
    // Drops every pending step, the notebook rows and the pictures.
    void clearTopics();
    // Saves the store and rebuilds both lists for the current notebook (also on RefreshHomeWebView).
    void refreshOnChange();
    // Starts loading section 2 for `text` (empty: every notebook); answers how many were found.
    int loadTopics(const QString &text);
    // One step of the incremental loading of the sorted list left by loadTopics.
    void loadTopicsObjects(bool searchEdit);
    // The book to open for a notebook: its main book when the library holds it, else the first
    // book of its list the library holds, else its main book anyway.
    static QString getOpenBookOfTopic(const CvTopic &topic);
    // 0 for the notebook's main book, the 1-based place in its book list for a further book, -1
    // for neither.
    static int bookIndex(const CvBook &book, const CvTopic &topic);
    // Whether the row of entry kind `kind` carries its check mark now.
    bool isSectionCheck(int kind) const;
    // A picture of a notebook's map came back ({topicid, image}).
    void SaveMindMapThumbnail(const QVariantMap &info);
    // The bottom inset that keeps the list above the keyboard while the search field edits.
    void refreshContentInset();
    void refreshFocus(ui::SearchBar *searchBar);
    // Acts as a tap on row 1 of section 1.
    void delayPopupAddBook();
    // The search field leaves the view tree, then the table reloads.
    void reload();

    // What the panel shows.
    const QString &bookmd5() const { return m_bookmd5; }
    const QList<QVariantMap> &topicInfoList() const { return m_topicInfoList; }
    const QList<Entry> &menuIndexList() const { return m_menuIndexList; }
    const QList<std::shared_ptr<CvBook>> &booksOfCurrentTopic() const { return m_booksOfCurrentTopic; }
    const QString &searchText() const { return m_searchText; }
    ui::SearchBar *searchBar() const { return m_searchBar.get(); }
    // The question open now (deleting, refusing to delete), or null.
    ui::AlertController *alert() const { return m_alert.get(); }
    const std::shared_ptr<CvTopic> &deletingTopic() const { return m_deletingTopic; }
    // The picture kept for a notebook (null when none), and whether one is being drawn.
    QImage cachedThumbnail(const QString &topicid) const;
    bool thumbnailPending(const QString &topicid) const { return m_boardThumbWaitMap.contains(topicid); }
    bool searchBarEditing() const { return m_searchBarEditing; }

    // The row text of an entry (the title of a book row), for the rows and their tests.
    QString entryText(const Entry &entry) const;

    // ---- Table ---------------------------------------------------------------------------------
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
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    // The delete question's buttons: 0 deletes `deletingTopic`.
    void alertViewClickedButtonAtIndex(int tag, int index);

    // ---- Search field --------------------------------------------------------------------------
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar *searchBar) override;
    // Typing settled: a changed text searches again.
    void delayTextChange();

private:
    std::shared_ptr<CvTopic> currentTopic() const;
    // The notebook of a row, fetched once while the list stands (every reload shows the rows again).
    std::shared_ptr<CvTopic> topicOfRow(const QString &topicid);
    QString currentTopicId() const;
    // The notebook the active reader writes into (empty when none).
    QString readerTopicId() const;
    void startObserving();
    void stopObserving();
    void requestThumbnail(const QString &topicid, const QString &title);
    void showAlert(const std::shared_ptr<ui::AlertController> &alert);
    void deleteTopic(const std::shared_ptr<CvTopic> &topic);

    CvUIRidovezuzeController *m_board = nullptr;
    BookCloudHost *m_cloudHost = nullptr;
    int m_lastTopicCount = 0;
    int m_lastTopicOff = 0;
    bool m_searchBarEditing = false;
    bool m_searchBarEditing2 = false;
    bool m_searchBarEditing0 = false;
    QString m_bookmd5;
    QList<QVariantMap> m_topicInfoList;
    QString m_lastBook;
    QList<Entry> m_menuIndexList;
    QList<std::shared_ptr<CvBook>> m_booksOfCurrentTopic;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    QString m_searchText;
    std::unique_ptr<QCache<QString, QImage>> m_boardThumbCache;
    std::shared_ptr<CvTopic> m_deletingTopic;
    QHash<QString, std::shared_ptr<MindMapThumbnailRender>> m_boardThumbWaitMap;
    // The sorted notebooks the incremental loading walks through.
    QList<QVariantMap> m_topicIDs;
    std::shared_ptr<ui::AlertController> m_alert;
    bool m_observing = false;
    // Looked up once per list: the current notebook, the titles of its books, the rows' notebooks.
    mutable std::shared_ptr<CvTopic> m_currentTopic;
    QStringList m_bookTitles;
    QList<QImage> m_bookCovers;
    QHash<QString, std::shared_ptr<CvTopic>> m_rowTopics;
    // The section headers (section 0 has none), with their labels.
    struct Header
    {
        std::shared_ptr<ui::View> view;
        std::shared_ptr<ui::Label> label;
    };
    Header m_headers[3];
    // The target of the picture retries, apart from the panel's own steps that a new search drops.
    const int m_thumbRetries = 0;
};
