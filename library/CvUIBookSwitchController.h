#pragma once
// The book switcher of the reader pane: the books of one notebook. Section 0 holds the main book,
// section 1 the references (the notebook's further books, in `booklist` order); a tap opens the
// chosen book with the notebook (ChangeCurrentTopic) and closes the popover (DismissSummary).
//
// Manage mode (edit) adds section 2, the catalogue: the library's other books that have notebooks,
// the book of the most recently visited notebook first, searched by notebook title and loaded in
// steps on the main run loop. Its "+" adds a book as a reference, a reference's "−" removes it
// while the notebook holds no notes on it, and each row of sections 0 and 1 has a link button
// that starts rebind mode: the catalogue then offers every book but the source, and choosing one
// moves the notebook's notes on the source to it (replaceWith) in the one undo step "replaceBook".
//
// Made once at launch and kept by the reader pane, which sets the search text and the notebook
// before it shows the switcher in its `popoverTopicSwitch`. A change of the preferred size is told
// with RefreshPopoverSize.
// Thread contract: main thread only.
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class BookSwitchHost;
class CvBook;
class CvTopic;
class CvUIBookSwitchCell;
namespace store {
class Record;
}
namespace ui {
class AlertController;
class SearchBar;
class TableView;
}

class CvUIBookSwitchController : public ui::ViewController,
                                 private ui::TableViewDataSource,
                                 private ui::TableViewDelegate,
                                 private ui::SearchBarDelegate
{
public:
    // One book of the catalogue: its notebooks are topics()[offset .. offset + count).
    struct CatalogueEntry
    {
        QString localbookmd5; // the book as its notebooks store it
        int offset = 0;
        int count = 0;
        std::shared_ptr<CvBook> book; // null when the book is not in the library
    };

    static constexpr qreal kWidth = 468;
    static constexpr qreal kManageHeight = 800;
    static constexpr qreal kRowHeight = 50;
    static constexpr qreal kChrome = 74;
    static constexpr qreal kBooksHeaderHeight = 30;
    static constexpr qreal kRebindHeaderHeight = 50;
    static constexpr qreal kCatalogueHeaderHeight = 40;
    static constexpr qreal kSearchWidth = 195;
    static constexpr qreal kSearchRight = 200;
    // More records than this collected at a book boundary are shown before the rest is loaded,
    // kLoadStepMs later.
    static constexpr int kLoadStep = 20;
    static constexpr int kLoadStepMs = 100;
    static constexpr int kSearchDelayMs = 500;
    static constexpr int kEditingEndMs = 200;
    static constexpr int kReopenMainBookMs = 3000;

    CvUIBookSwitchController();
    ~CvUIBookSwitchController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    ui::TableView *tableView() const { return m_tableView.get(); }
    ui::SearchBar *searchBar() const { return m_searchBar.get(); }

    // The notebook whose books are listed: its record, its references, the preferred size, the
    // title, then the catalogue.
    QString currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid);
    const std::shared_ptr<CvTopic> &topic() const { return m_topic; }
    const QStringList &refBookList() const { return m_refBookList; }

    // The catalogue filter (notebook titles); the search field shows it.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    // Manage mode on (the sender is not used).
    void edit(const void *sender = nullptr);
    // Manage mode off; opens the last added reference.
    void done(const void *sender = nullptr);
    // Rebind mode off, back to manage mode.
    void cancel(const void *sender = nullptr);
    bool editMode() const { return m_editMode; }
    bool reconnectMode() const { return m_reconnectMode; }
    void setReconnectMode(bool on);
    // Rebind mode for the book of the row at `indexPath` (section 0 or 1), titled `title`.
    void startRebind(const ui::IndexPath &indexPath, const QString &title, const QString &bookmd5);
    ui::IndexPath reconnectIndexPath() const { return m_reconnectIndexPath; }
    QString reconnectTitle() const { return m_reconnectTitle; }
    QString reconnectSourceBookmd5() const { return m_reconnectSourceBookmd5; }

    // Rebuilds the catalogue for the text: the first step at once, the rest in steps.
    void loadTopics(const QString &text);
    // The catalogue's books, and the notebook records loaded so far.
    const QList<CatalogueEntry> &books() const { return m_books; }
    const QList<std::shared_ptr<store::Record>> &topics() const { return m_topics; }

    // 0 for the notebook's main book, else the 1-based place in its `booklist`, else -1.
    static int bookIndex(const QString &md5, const std::shared_ptr<CvTopic> &topic);
    // The search field gives up the keyboard and leaves its header; the table reloads.
    void reloadData();
    // Opens the last added reference with the notebook (when both are known).
    void delayOpenBook();
    QString openingbookmd5() const { return m_openingbookmd5; }

    // "+" of a catalogue row: the book becomes a reference of the notebook.
    void addReference(QString bookmd5);
    // "−" of a reference row: refused while the notebook holds notes on the book. Answers whether
    // the reference was removed.
    bool removeReference(QString bookmd5);
    // The link button of a catalogue row in rebind mode: asks before moving the notes.
    void confirmRebind(QString target);
    // Moves the notebook's notes on the rebind source to `target` and puts `target` in the
    // source's place. Nothing outside rebind mode.
    void replaceWith(QString target);

    // The alert open now (rebind warning), or null.
    ui::AlertController *alert() const { return m_alert.get(); }

    // The workspace's answers (not owned); none: no book counts as open.
    BookSwitchHost *host() const { return m_host; }
    void setHost(BookSwitchHost *host) { m_host = host; }
    // Whether `md5` is the book of the active reader.
    bool isOpenInReader(const QString &md5) const;
    // The height of the normal mode: the main book's row, the references' rows and the chrome.
    qreal normalHeight() const;
    // What the user is shown briefly over the window ("ShowHUD").
    void showHud(const QString &message, const void *sender);

private:
    void loadTopicsObjects();
    void publishCollected();
    void applyPreferredSize();
    void setRightButton();
    void delayTextChange();
    std::shared_ptr<ui::View> headerView(const QString &text, qreal height, bool rebindLook);
    std::shared_ptr<ui::View> catalogueHeader();
    bool mainRowHidden() const;

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar *searchBar) override;

    void fillCell(CvUIBookSwitchCell &cell, const ui::IndexPath &indexPath);

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::AlertController> m_alert;
    BookSwitchHost *m_host = nullptr;

    QString m_currentTopic;
    std::shared_ptr<CvTopic> m_topic;
    QStringList m_refBookList;
    QList<CatalogueEntry> m_books;
    QList<std::shared_ptr<store::Record>> m_topics;
    // The catalogue load under way: the sorted notebooks, the next to fetch, the records
    // collected and how many since the last publishing.
    QList<QVariantMap> m_pending;
    int m_next = 0;
    QList<std::shared_ptr<store::Record>> m_collected;
    int m_addedSincePublish = 0;
    QString m_lastBook;
    int m_lastTopicOff = 0;
    int m_lastTopicCount = 0;

    QString m_searchText;
    bool m_searchBarEditing = false;
    bool m_searchBarEditing0 = false;
    bool m_editMode = false;
    bool m_reconnectMode = false;
    ui::IndexPath m_reconnectIndexPath;
    QString m_reconnectTitle;
    QString m_reconnectSourceBookmd5;
    QString m_openingbookmd5;
};
