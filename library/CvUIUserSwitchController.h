#pragma once
// The notebook list: the notebooks of one book, one 160-point row each with its title, a picture
// of its mind map and its note count (CvUserTableViewCell). Section 0 holds the book's own
// notebooks (linked ones only with a signed-in note service), newest visit first; section 1 the
// notebooks that hold the book as a further book. The same list serves three presentations, each
// setting both modes before it loads:
//   - manage (edit mode): rows carry their clone and menu buttons, taps open nothing, a band on top
//     holds the prompt and the new-notebook button;
//   - choose (both modes off): a tap switches the workspace to the notebook (ChangeCurrentTopic)
//     and closes the sheet (CloseTopicSwitchPopover);
//   - import notes: the other notebooks holding notes of the listed books, several chosen at once;
//     the navigation item's right button is enabled while any is chosen.
// Row pictures are drawn off the main thread by the host and kept (at most 100) while the list is
// on screen; they are drawn again when it shows again.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class BookCloudHost;
class CvTopic;
class CvUIPopoverController;
class CvUserTableViewCell;
class NotebookListHost;
namespace ui {
class AlertController;
class Button;
class Label;
class TableView;
}

class CvUIUserSwitchController : public ui::ViewController,
                                 private ui::TableViewDataSource,
                                 private ui::TableViewDelegate,
                                 private CvUIPopoverControllerDelegate
{
public:
    static constexpr qreal kRowHeight = 160;
    static constexpr qreal kBarHeight = 44;
    static constexpr int kThumbnailCacheCount = 100;
    static constexpr qreal kThumbnailZoom = 0.3;

    CvUIUserSwitchController();
    ~CvUIUserSwitchController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool importNotesMode() const { return m_importNotesMode; }
    void setImportNotesMode(bool on) { m_importNotesMode = on; }
    bool editMode() const { return m_editMode; }
    void setEditMode(bool on) { m_editMode = on; }
    // The current notebook: the active reader's, else the book's remembered one. In import mode the
    // caller sets it to the notebook notes are imported into, and it is never listed.
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    // Lists for `books` (the first is the book the list is about): in import mode the notebooks with
    // notes on them other than the current one, else the first book's notebooks.
    void updateDBFromBookList(const QStringList &books);
    // The list of the one book; a null md5 is ignored.
    void updateDB(const QString &bookmd5);
    QStringList bookList() const { return m_bookList; }
    // The notebooks of section 0 (none in import mode) and of section 1, by id.
    QStringList topics() const;
    QStringList refTopics() const;
    const QList<std::shared_ptr<CvTopic>> &topicRecords() const { return m_topics; }
    const QList<std::shared_ptr<CvTopic>> &refTopicRecords() const { return m_refTopics; }
    // The notebooks of the chosen rows, in the order of the table's selection; a change is told to
    // the observer (and enables the right button of the navigation item in import mode).
    QStringList selectedTopics() const;
    void setSelectedTopics(const QStringList &topicids);
    void setSelectionChanged(std::function<void()> observer) { m_selectionChanged = std::move(observer); }
    // The controller that presented the list and takes it down (a back reference); null in a popover.
    ui::ViewController *holderController() const { return m_holderController; }
    void setHolderController(ui::ViewController *holder) { m_holderController = holder; }

    // The workspace's answers and the cloud service (not owned; none: no open notebook, no pictures).
    void setHost(NotebookListHost *host) { m_host = host; }
    NotebookListHost *host() const { return m_host; }
    void setCloudHost(BookCloudHost *host) { m_cloudHost = host; }
    BookCloudHost *cloudHost() const { return m_cloudHost; }

    // The notebook's notes outside merged groups, without the hidden ones when asked (every note
    // of the store for a null id).
    static int getNoteCount(const QString &topicid, bool withoutHidden = false);
    // The book's own notebooks without the linked ones the signed-in note service does not know.
    static QList<std::shared_ptr<CvTopic>> getTopicsOfBook(const QString &bookmd5);

    // A picture of a notebook's map came back ({topicid, image}): kept while the list is on screen,
    // and shown on the first visible row of that notebook. Dropped while the list is in no window.
    void saveMindMapThumbnail(const QVariantMap &info);
    QImage cachedThumbnail(const QString &topicid) const;

    // The new-notebook button: asks for a title and adds a notebook of the first listed book.
    void createNewNotebook();
    // The close button of a presented list.
    void dismiss();
    ui::TableView *tableView() const { return m_tableView.get(); }
    ui::Label *userListPrompt() const { return m_userListPrompt.get(); }
    ui::Button *createBtn() const { return m_createBtn.get(); }
    ui::Button *dismissButton() const { return m_dismissButton.get(); }
    ui::View *barBack() const { return m_barBack.get(); }
    // The alert open now (new notebook, delete question), or null.
    ui::AlertController *alert() const { return m_alert.get(); }
    void setAlert(std::shared_ptr<ui::AlertController> alert) { m_alert = std::move(alert); }

    // The row menu's popover: one at a time, closed before another opens.
    CvUIPopoverController *createPopover(const std::shared_ptr<ui::ViewController> &content);
    void removePopover();
    CvUIPopoverController *popover() const { return m_popover.get(); }

private:
    void reload();
    void selectionDidChange();
    void fillCell(CvUserTableViewCell &cell, const std::shared_ptr<CvTopic> &topic, int section);

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

    bool m_importNotesMode = false;
    bool m_editMode = false;
    QString m_currTopic;
    QStringList m_bookList;
    QList<std::shared_ptr<CvTopic>> m_topics;
    QList<std::shared_ptr<CvTopic>> m_refTopics;
    std::function<void()> m_selectionChanged;
    ui::ViewController *m_holderController = nullptr;
    NotebookListHost *m_host = nullptr;
    BookCloudHost *m_cloudHost = nullptr;
    std::unique_ptr<QCache<QString, QImage>> m_boardThumbCache;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Label> m_userListPrompt;
    std::shared_ptr<ui::Button> m_createBtn;
    std::shared_ptr<ui::Button> m_dismissButton;
    std::shared_ptr<ui::View> m_barBack;
    std::shared_ptr<ui::AlertController> m_alert;
    std::shared_ptr<CvUIPopoverController> m_popover;
};
