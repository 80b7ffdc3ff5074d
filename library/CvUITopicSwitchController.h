#pragma once
// The books page of the home shelf: a grid of the books that have notebooks, one item per book,
// each a CvBookCollectionViewCell. This controller is the grid's source and delegate; it fills the
// cells, measures their titles, tints their covers, counts their notes and renames books.
// Thread contract: main thread only.
#include "library/BookGroupPublisher.h"
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class BookCloudHost;
class BookGridHeader;
class BookGridHost;
class CvBook;
class CvBookCollectionViewCell;
class CvUIUserSwitchController;

namespace store {
class Record;
}
namespace ui {
class CollectionView;
}

class CvUITopicSwitchController : public ui::ViewController,
                                  private ui::CollectionViewDataSource,
                                  private ui::CollectionViewDelegate,
                                  private ui::SearchBarDelegate
{
public:
    // One item of the grid: a book and where its notebooks lie in the published entries.
    using BookGroup = BookGroupPublisher::BookGroup;

    static constexpr qreal kHeaderHeight = 90;
    // The library's sort order, kept in the user default "corvane_currentbooksort".
    enum class BookSort { Recent = 0, Name = 1, Date = 2 };
    static const QString kSortKey;
    // More entries than this gathered at a book boundary are shown before the rest is grouped;
    // the next step follows after kPublishStepMs.
    static constexpr int kPublishBatch = BookGroupPublisher::kPublishBatch;
    static constexpr int kPublishStepMs = BookGroupPublisher::kPublishStepMs;

    CvUITopicSwitchController();
    ~CvUITopicSwitchController() override;

    void loadView() override;

    ui::CollectionView *collectionView() const { return m_collectionView.get(); }
    // The search bar, the add, edit and cloud buttons and the sort segments.
    BookGridHeader *header() const { return m_header.get(); }

    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The edit button: enters or leaves edit mode, telling the shelf ("CloseCategory", "SwitchBar").
    void edit();
    // Re-applies the theme's colours.
    void refreshUI();
    // Typing searches 0.4 s after the last keystroke.
    static constexpr int kSearchDelayMs = 400;
    // The groups shown, one per item, and the notebook entries published so far, in display
    // order (each group's entries are consecutive).
    const QList<BookGroup> &books() const { return m_publisher.books(); }
    const QList<QVariantMap> &topicInfoList() const { return m_publisher.topicInfoList(); }

    // The notebook counted as current: its book sorts first in Recent order, and it comes first
    // in its book.
    QString currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid) { m_currentTopic = topicid; }
    bool forumListMode() const { return m_forumListMode; }
    void setForumListMode(bool on) { m_forumListMode = on; }
    static BookSort currentSort();

    // Rebuilds the grid from the notebooks found by `text` (the tag filter applies to an empty
    // text), sorted in the stored order; the first step is shown at once, the rest in steps.
    // Answers an estimate of the content height.
    int loadTopics(const QString &text);
    // The notebook send sheet for `topicid` (EvernoteShareTopic {topic}), after the cloud settings
    // popover was told to close (ClearCloudSetting).
    void shareNotebook(const QString &topicid);
    // Stops a pending load and empties the grid.
    void clear();
    // Drops the pending steps of a load (and a search waiting for the typing to stop).
    void cancelPendingSteps();

    // The shell's answers (not owned); none: no tag filter.
    BookGridHost *gridHost() const { return m_gridHost; }
    void setGridHost(BookGridHost *host) { m_gridHost = host; }

    bool isEditing() const { return m_editing; }
    // Edit mode: taps only select books for the shelf's bulk commands. Every change deselects all.
    void setEditing(bool editing);
    // Tells the shelf the books selected in edit mode ("UpdateShelfEditSelection").
    void updateSelection();
    // Stores the sort order and loads again with the search text of the last load.
    void updateSort(BookSort sort);
    // The reader pane's notebook list, which a book with several notebooks shows (set at start-up).
    void setUserSwitchController(std::shared_ptr<CvUIUserSwitchController> list)
    {
        m_userSwitch = std::move(list);
    }
    // A tap on an item: opens the book's notebook, or offers its notebooks.
    void openBookAt(int item);
    bool cloudSettingMode() const { return m_cloudSettingMode; }
    // Enters or leaves cloud setting mode: each book shows its local-or-cloud switch.
    void cloudSetting();

    // The cloud file service the start-up installs (not owned); none: nothing is in the cloud.
    BookCloudHost *cloudHost() const { return m_cloudHost; }
    void setCloudHost(BookCloudHost *host) { m_cloudHost = host; }

    // Shows the book of `bookmd5` in the cell for the current modes (no book for an unknown md5).
    void fillCell(CvBookCollectionViewCell &cell, const QString &bookmd5);

    using ui::ViewController::setTitle;
    // Renames the book: its settings title, and the notebooks still carrying the old default title
    // (marked dirty). Its own title again changes nothing and posts nothing.
    void setTitle(const QString &title, const std::shared_ptr<CvBook> &book);

    // Helpers of the cells.
    // Notes on the book outside the bookmark notebook and outside groups.
    int getNoteCount(const QString &bookmd5) const;
    // The cover tinted with the theme's highlight blend colour (itself when that is white).
    static QImage blendedImage(const QImage &image);
    // The size the text takes in `font` wrapped at `width` (an empty text: width by 0).
    static QSizeF heightFromString(const QString &text, const QFont &font, qreal width);
    // The largest size from 16 down to 9 at which the title, wrapped at `width` (0: the cover's),
    // stays lower than 70 points: it fits under the cover. The notebook chooser's cards share it.
    static qreal titleFontSize(const QString &title, qreal width = 0);

    // Starts the title editor of every visible book that is `item` (a book; anything else: nothing).
    void renameShelfItem(const std::shared_ptr<store::Record> &item);

private:
    void observeNotifications();
    // A step of the publishing was shown.
    void published(bool finished);

    int numberOfItemsInSection(ui::CollectionView *collectionView, int section) override;
    int numberOfSectionsInCollectionView(ui::CollectionView *collectionView) override;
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
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;
    void didSelectItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    void didDeselectItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;

    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::unique_ptr<BookGridHeader> m_header;
    BookGroupPublisher m_publisher;
    QString m_currentTopic;
    bool m_forumListMode = false;
    BookGridHost *m_gridHost = nullptr;
    std::shared_ptr<CvUIUserSwitchController> m_userSwitch;
    QString m_searchText;
    bool m_editing = false;
    bool m_cloudSettingMode = false;
    BookCloudHost *m_cloudHost = nullptr;
};
