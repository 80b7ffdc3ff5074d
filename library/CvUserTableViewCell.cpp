/*
 * Builds and lays out one notebook row and carries out the commands started from it: clone, rename
 * and delete. The clone button acts at once, while the menu button opens a popover whose entries
 * call back into the row. The row keeps no list state of its own: it reaches the list through
 * controller and the notebook through topic, and the commands do nothing when what they need of
 * these is missing. Changes go to the model first, then the list is reloaded, directly after a
 * clone and after a short delay otherwise, and kRefreshHomeWebView is posted. Callbacks that may
 * run later hold weak references, so a row or list that has gone by then is skipped.
 */
#include "library/CvUserTableViewCell.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/SafeFileName.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "library/BookCloudHost.h"
#include "library/CvUIUserSwitchController.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookListHost.h"
#include "library/NotebookTitleEditView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <QFile>
#include <QUuid>

namespace {

constexpr qreal kMenuRowHeight = 44;
constexpr qreal kMenuWidth = 140;
// Shared by the table reload after a rename and the list refresh after a delete.
constexpr int kReloadDelayMs = 200;
// The list's size after a clone: its rows and the room of its bar and prompt.
constexpr qreal kListChrome = 74;

// Tests isViewLoaded() before touching view(), and gives null for a null list, an unloaded one, or
// one in no window. Callers take null to mean that nothing can be shown.
ui::Window *windowOf(CvUIUserSwitchController *list)
{
    return list && list->isViewLoaded() ? list->view()->window() : nullptr;
}

// A one-button alert over the list's window (kept by the list while it shows).
void tell(CvUIUserSwitchController *list, const QString &message)
{
    // Without a window the message is dropped silently, so callers must not rely on it having been
    // seen.
    ui::Window *window = windowOf(list);
    if (!window)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle({}, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    list->setAlert(alert);
    alert->showInWindow(window);
}

} // namespace

const QString CvUserTableViewCell::kReuseIdentifier = QStringLiteral("UserSwitchCellIdentifier");

// Creates the subviews once and gives them no frames; layoutSubviews places them. The button
// handlers capture a bare this, which holds because the row owns the buttons.
CvUserTableViewCell::CvUserTableViewCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    textLabel()->setFont(ui::Font::boldSystemFont(16));
    textLabel()->setNumberOfLines(0);
    setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));

    m_menuBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
    setSimpleImage(*m_menuBtn, QStringLiteral("menu44"));
    m_menuBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_menuBtn->addTarget(
        [this](ui::Control &sender, ui::Event *) { menuClick(&sender); }, ui::ControlEventTouchUpInside);
    m_cloneBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::System);
    m_cloneBtn->setTitle(localized("CloneNotebook"), ui::ControlStateNormal);
    // The button is 40 points wide: its word shrinks to fit rather than losing its middle.
    m_cloneBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_cloneBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_cloneBtn->addTarget(
        [this](ui::Control &, ui::Event *) { cloneNotebook(); }, ui::ControlEventTouchUpInside);
    m_boardThumb = std::make_shared<ui::ImageView>();
    m_boardThumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_noteCountView = std::make_shared<ui::View>();
    // The count lies partly over the picture and takes no touches itself.
    m_noteCountView->setUserInteractionEnabled(false);
    // The order matters: the note count is added after the picture it overlaps, so it ends up on
    // top.
    for (const ui::ViewPtr &sub : { ui::ViewPtr(m_menuBtn), ui::ViewPtr(m_cloneBtn),
             ui::ViewPtr(m_boardThumb), ui::ViewPtr(m_noteCountView) })
        contentView()->addSubview(sub);
}

// Delayed calls are registered under this address, so they are withdrawn before the address can be
// reused by another object.
CvUserTableViewCell::~CvUserTableViewCell()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// Right-hand items are placed from the current width. At a width of 320 the title spans 30 to 250,
// the buttons 260 to 300, the picture 30 to 210 and the note count 190 to 230, so the count covers
// the picture's last 20 points.
void CvUserTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal w = bounds().width();
    textLabel()->setFrame(QRectF(30, 10, w - 100, 30));
    m_cloneBtn->setFrame(QRectF(w - 60, 50, 40, 40));
    m_menuBtn->setFrame(QRectF(w - 60, 100, 40, 40));
    m_boardThumb->setFrame(QRectF(30, 50, w - 140, 100));
    m_noteCountView->setFrame(QRectF(w - 130, 80, 40, 40));
    // Whatever views were put into the count view are stretched to fill it, so they need no frame
    // of their own.
    for (const ui::ViewPtr &badge : m_noteCountView->subviews())
        badge->setFrame(m_noteCountView->bounds());
}

// Opens the rename and delete menu beside the button. The menu is handed to the list's popover
// first and filled afterwards, which works because both refer to the same object; its size can
// only be set once the command table is known.
void CvUserTableViewCell::menuClick(ui::View *sender)
{
    CvUIUserSwitchController *list = controller;
    if (!list || !list->isViewLoaded())
        return;
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), list->view()) : QRectF();
    CvUIPopoverController *popover = list->createPopover(menu);
    // The menu belongs to the list's popover and may outlive this row, so its entries hold the row
    // weakly. sharedFromThis needs the row to be owned by a shared_ptr.
    const std::weak_ptr<ui::View> weakRow = sharedFromThis();
    // Captures by reference, which is fine only because it is called within this method; the
    // selector it builds outlives the call and so copies weakRow and run.
    const auto command = [&](const char *title, void (CvUserTableViewCell::*run)()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("title"), localized(title));
        entry.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([weakRow, run](const QVariant &, const QVariant &) {
                    if (const auto row = std::static_pointer_cast<CvUserTableViewCell>(weakRow.lock()))
                        ((*row).*run)();
                })));
        return entry;
    };
    menu->commandTable = { command("RenameNotebook", &CvUserTableViewCell::renameNotebookTitle),
        command("DeleteNotebook", &CvUserTableViewCell::delNotebook) };
    // Height follows the number of commands: two entries of 44 give 140 by 88.
    const QSizeF size(kMenuWidth, kMenuRowHeight * menu->commandTable.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    popover->setPopoverContentSize(size);
    if (list->view()->window())
        popover->presentPopoverFromRect(anchor, list->view(), ui::PopoverArrowDirectionAny, true);
}

// Copies the notebook by exporting it to a temporary package and importing that package back, then
// refreshes the list.
void CvUserTableViewCell::cloneNotebook()
{
    CvUIUserSwitchController *list = controller;
    if (!list || !topic)
        return;
    list->removePopover();
    // Taken by value before the list is refreshed, since a refresh may give this row another
    // notebook.
    const QString topicid = topic->topicid();
    const AppStoreServices *services = AppStoreServices::current();
    // Falls back to a Qt-made UUID when no services object is set, so the name stays unique either
    // way.
    const QString unique
        = services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Every clone writes a package of its own.
    const QString name = SafeFileName::component(
        QStringLiteral("%1_%2.vellorances").arg(topicid, unique), unique + QStringLiteral(".vellorances"));
    const QString folder = fnd::StandardFolders::temporaryFolder();
    if (folder.isEmpty()) {
        tell(list, localized("CloneNotebookFailed"));
        return;
    }
    const QString path = folder + QLatin1Char('/') + name;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // A package that could not be written or read back adds nothing: the user is told, and no
    // notebook is announced.
    const bool written = tool->exportNotebookCloned(topicid, path, topic->topicExportName());
    // A failed export skips the import, so both failures arrive as a null copy and share one
    // branch below.
    const std::shared_ptr<CvTopic> copy = written ? tool->importNotebookFromStorePath(path) : nullptr;
    if (!copy) {
        // Clears away a partly written package; when no file was created, the call merely returns
        // false.
        QFile::remove(path);
        tell(list, localized("CloneNotebookFailed"));
        return;
    }
    list->updateDBFromBookList(list->bookList());
    // An unloaded view has no width to keep, so 0 is used instead of reading its bounds.
    const qreal width = list->isViewLoaded() ? list->view()->bounds().width() : 0;
    list->setPreferredContentSize(QSizeF(width, list->topics().size() * kRowHeight + kListChrome));
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kRefreshHomeWebView, static_cast<const void *>(list));
}

// Closes the menu, then hands the row and its table to the title editor.
void CvUserTableViewCell::renameNotebookTitle()
{
    CvUIUserSwitchController *list = controller;
    if (!list || !list->tableView())
        return;
    list->removePopover();
    NotebookTitleEditView::present(*this, *list->tableView());
}

void CvUserTableViewCell::setTitle(const QString &title)
{
    if (!topic)
        return;
    // The null test matters because QString treats null and empty as equal: without it, setting ""
    // on a notebook with a null title would count as no change and be skipped.
    if (!topic->title().isNull() && topic->title() == title)
        return;
    {
        // The inner block ends the edit before the reload is scheduled and the notification is
        // posted.
        EditCommit edit;
        topic->setTitle(title);
        edit.markTopicDirty(topic->topicid());
    }
    CvUIUserSwitchController *list = controller;
    const std::weak_ptr<ui::View> weakRow = sharedFromThis();
    // The table is looked up again when the call fires, not captured now, because the row may have
    // left its list during the delay.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "reloadData", {}, kReloadDelayMs, [weakRow] {
        const auto row = std::static_pointer_cast<CvUserTableViewCell>(weakRow.lock());
        if (row && row->controller && row->controller->tableView())
            row->controller->tableView()->reloadData();
    });
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshHomeWebView, static_cast<const void *>(list));
}

// Refuses or asks first; the deletion itself happens in the alert's tap handler.
void CvUserTableViewCell::delNotebook()
{
    CvUIUserSwitchController *list = controller;
    if (!list || !topic)
        return;
    list->removePopover();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Counts the notebooks of this notebook's own book, which for a row of section 1 is not the
    // listed book. A count of 1 refuses, 2 goes on to the question.
    const qsizetype count = tool->getTopicsOfBook(topic->localbookmd5()).size();
    // A book keeps one notebook, and the workspace never writes into a deleted one.
    const bool open = list->host() && list->host()->isNotebookOpen(topic->topicid());
    ui::Window *window = windowOf(list);
    if (count <= 1 || open) {
        tell(list, localized("CannotDeleteCurrent"));
        return;
    }
    if (!window)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(localized("DeleteNoteBookAlertTitle"),
        localized("DeleteNoteBookAlertMsg").replace(QLatin1String("%@"), topic->title()));
    // The first button deletes; the Escape key answers Cancel.
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // Keeps the notebook asked about: the row may be showing another one by the time the user
    // answers.
    const std::shared_ptr<CvTopic> doomed = topic;
    // The list owns the alert and the alert owns its handler, so a strong reference here would
    // form a cycle and keep the list alive.
    const std::weak_ptr<ui::ViewController> weakList
        = std::static_pointer_cast<ui::ViewController>(list->shared_from_this());
    alert->setTapHandler([doomed, weakList](int index) {
        // Index 0 is the OK action because it is added first; swapping the two addAction calls
        // would make Cancel delete.
        if (index != 0)
            return;
        const auto owner = std::static_pointer_cast<CvUIUserSwitchController>(weakList.lock());
        CvModelTool *tool = CvModelTool::sharedInstance();
        // Copied before deleteTopic, as the id is still needed for the cache and must not depend
        // on the deleted record.
        const QString topicid = doomed->topicid();
        {
            // Recording the id as deleted and deleting the notebook belong to one edit.
            EditCommit edit;
            if (const auto setting = tool->getSetting())
                setting->appendDeletedTopic(topicid);
            tool->deleteTopic(topicid);
        }
        if (owner && owner->cloudHost())
            owner->cloudHost()->removeLocalCacheOfTopic(topicid);
        // The refresh is keyed to the list, not to this row, which may be gone by then; a list
        // that has closed needs no refresh.
        if (owner) {
            CvUIUserSwitchController *listed = owner.get();
            fnd::DelayedCalls::perform(
                static_cast<const void *>(listed), "updateDBFromBookList", {}, kReloadDelayMs, [weakList] {
                    if (const auto again
                        = std::static_pointer_cast<CvUIUserSwitchController>(weakList.lock()))
                        again->updateDBFromBookList(again->bookList());
                });
        }
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.post(notif::kRefreshHomeWebView, static_cast<const void *>(owner.get()));
    });
    // The list must hold the alert while it shows, since the local pointer ends with this method.
    list->setAlert(alert);
    alert->showInWindow(window);
}
