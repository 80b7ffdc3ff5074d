#pragma once
// The shelf's edit bar: six commands over the items the book grid or the notebook chooser has
// selected in its edit mode (rename, delete, categories, manage, clone, merge).
//
// The selection ("UpdateShelfEditSelection") enables them: delete and categories from one item on,
// rename, manage and clone for exactly one, merge from two on. Opening the bar empties the
// selection, so every command starts disabled; manage, clone and merge show on the notebooks tab
// only.
//
// Delete asks twice ("DeleteBookAlertTitle", then whether the associated notebooks or books go
// too: "YesButton" takes them, "NoButton" keeps them) and then deletes the selection in one edit:
// a book (with its associated notebooks), a notebook (with its associated books) whose id joins
// "deltopics" and whose main book joins "corvane_hiddenbookmd5s" (the user default and the cloud
// store). A book open in a reader or a notebook open in the workspace is never deleted
// ("CannotDeleteCurrent"); the rest of the selection goes. Deleted books rebuild the book list
// ("UpdateBooks") once, 0.5 s after the last; a book that lost its only visible notebook rebuilds
// the library ("PopulateShelf").
// Thread contract: main thread only.
#include "platform/store/Record.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class CvBook;
class CvTopic;
class CvUITopicSelectController;
class ShelfHost;
namespace ui {
class AlertController;
class Button;
class View;
} // namespace ui

class ShelfEditBar
{
public:
    static const QString kHiddenBooksKey; // "corvane_hiddenbookmd5s"
    static constexpr int kUpdateBooksDelayMs = 500;
    static constexpr qreal kButtonHeight = 44;

    // `owner` posts the notifications and owns the delayed book list rebuild; `place` answers the
    // view whose window shows the alerts (null: nothing is asked); `chooser` the notebook chooser
    // that clones and merges.
    ShelfEditBar(const void *owner, std::function<ui::View *()> place,
        std::function<CvUITopicSelectController *()> chooser);
    ~ShelfEditBar();
    ShelfEditBar(const ShelfEditBar &) = delete;
    ShelfEditBar &operator=(const ShelfEditBar &) = delete;

    void setHost(ShelfHost *host) { m_host = host; }

    // Puts the six buttons into `pane`, one under the other, `width` wide, disabled and titled.
    void build(ui::View &pane, qreal width);
    // The bar opens on `homeIndex`: no selection, the manage title and the notebook-only commands
    // of that tab.
    void open(int homeIndex);
    // Enables the commands for the reported selection (CvBook or CvTopic records).
    void updateSelection(const QVariantList &selection);

    // The button actions.
    void renameItem();
    void deleteItem();
    void categoryItem();
    void manageItem();
    void coverItem();
    void mergeItem();
    // Deletes the selection, with its associated notebooks or books when `withAssociated`.
    void deleteSelection(bool withAssociated);

    const QList<store::RecordPtr> &selItems() const { return m_selItems; }
    ui::Button *renameButton() const { return m_buttons[kRename].get(); }
    ui::Button *deleteButton() const { return m_buttons[kDelete].get(); }
    ui::Button *categoryButton() const { return m_buttons[kCategory].get(); }
    ui::Button *manageButton() const { return m_buttons[kManage].get(); }
    ui::Button *coverButton() const { return m_buttons[kCover].get(); }
    ui::Button *mergeButton() const { return m_buttons[kMerge].get(); }
    // The alert shown last, while it shows.
    ui::AlertController *alert() const;

private:
    enum Command { kRename, kDelete, kCategory, kManage, kCover, kMerge, kCommands };

    void askAssociated();
    void show(const std::shared_ptr<ui::AlertController> &alert);
    // Whether the record is open and so stays; says so once per deletion.
    bool refusesOpen(const std::shared_ptr<CvBook> &book, const std::shared_ptr<CvTopic> &topic);
    void deleteBook(const std::shared_ptr<CvBook> &book, bool withAssociated);
    void deleteTopic(const std::shared_ptr<CvTopic> &topic, bool withAssociated);
    void dropBook(const std::shared_ptr<CvBook> &book);
    static void hideMainBook(const QString &md5);

    const void *m_owner;
    std::function<ui::View *()> m_place;
    std::function<CvUITopicSelectController *()> m_chooser;
    ShelfHost *m_host = nullptr;
    int m_homeIndex = 1;
    std::shared_ptr<ui::Button> m_buttons[kCommands];
    QList<store::RecordPtr> m_selItems;
    std::shared_ptr<ui::AlertController> m_alert;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // During a deletion: books went, the library is rebuilt, an open item was refused.
    bool m_booksDeleted = false;
    bool m_populate = false;
    bool m_refused = false;
};
