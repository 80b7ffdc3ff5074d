// The reader pane's import of the notes that other notebooks hold on the open book: the notebook
// list offers those notebooks in a dialog over the window, and the chosen notebooks' notes are
// copied into the reader's notebook in one undo step.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUIUserSwitchController.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationBarStyle.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"

#include <algorithm>

namespace {
// Answers a notification by offering, in a form-sheet dialog, the notebooks that hold notes on the
// open book, then clones the chosen ones' notes into the reader's current notebook. The query
// fills the shared list controller and hangs the dialog on the window's root controller; the
// dialog's two buttons lead to the import or to a plain close. That list controller carries the
// state between the steps: the receiving notebook, the books, the selection and the holder that
// later dismisses the dialog. The query must therefore have run before either button handler has
// anything to work on.
constexpr double kDialogWidth = 440;
constexpr double kRowHeight = 160;
constexpr double kDialogMargin = 20;

} // namespace

void CvUIDetailViewController::observeImport()
{
    // The handler captures a bare this, so the registration must not outlive the pane.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kQueryImportableNotes, nullptr, [this](const fnd::Notification &) { queryImportableNotes(); });
}

void CvUIDetailViewController::queryImportableNotes()
{
    // With the view not loaded or not in a window, both window and root stay null; the
    // empty-result alert is then built but not shown, and no dialog opens.
    const ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    const std::shared_ptr<CvUIUserSwitchController> list = fUserSwitchController;
    // 1. The open book alone.
    QStringList books;
    if (m_bookViewController && m_bookViewController->currBook())
        books << m_bookViewController->currBook()->md5real();
    // 2. Nothing to import: told, and nothing else.
    const auto nothing = [this, window] {
        m_importAlert = ui::AlertController::alertControllerWithTitle({}, localized("NomatchNotebooks"));
        m_importAlert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        if (window)
            m_importAlert->showInWindow(const_cast<ui::Window *>(window));
    };
    // Passing this test means books is not empty, so m_bookViewController is set; the setCurrTopic
    // call below dereferences it without a check of its own.
    if (books.isEmpty() || CvModelTool::sharedInstance()->getRefTopicsOfBookList(books).isEmpty() || !list) {
        nothing();
        return;
    }
    // 3.
    list->setImportNotesMode(true);
    list->setEditMode(false);
    // importNotesFromBoards reads the receiving notebook back from the list, so it has to be set
    // here before the dialog opens.
    list->setCurrTopic(m_bookViewController->currTopicId());
    list->updateDBFromBookList(books);
    // The list gathers its own result, so it is tested again even though the model's query found
    // notebooks.
    if (list->refTopics().isEmpty()) {
        nothing();
        return;
    }
    if (!root)
        return;
    // 4. A dialog as high as its rows, within the window.
    list->setHolderController(root);
    const double rows = double(list->topics().size() + list->refTopics().size()) * kRowHeight;
    // Both groups of rows count: 2 topics and 3 refTopics need 5 * 160 = 800. A root 768 high caps
    // the dialog at 748, while one 1000 high leaves it at 800. The list itself keeps the full 800
    // as its preferred height.
    const double height = std::min(root->view()->bounds().height() - kDialogMargin, rows);
    list->setPreferredContentSize(QSizeF(kDialogWidth, rows));
    m_importDialog = std::make_shared<ui::NavigationController>(list);
    m_importDialog->setPreferredContentSize(QSizeF(kDialogWidth, height));
    m_importDialog->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    ui::NavigationBar *bar = m_importDialog->navigationBar();
    // The style is a local copy, so the new background takes effect through setStyle; the bar's
    // other style values are carried over.
    ui::NavigationBarStyle barStyle = bar->style();
    barStyle.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar->setStyle(barStyle);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    // 5. The import button waits for a selection.
    ui::NavigationItem *item = list->navigationItem();
    item->setTitle(localized("Import notes of new books from following notebooks"));
    item->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModalViewController(); }));
    m_importButton = ui::BarButtonItem::withImage(ui::Image::imageNamed(QStringLiteral("download50")),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { importNotesFromBoards(); });
    m_importButton->setEnabled(false);
    item->setRightBarButtonItem(m_importButton);
    // The button is held weakly because the list can keep this callback after the button is gone;
    // lock() then yields null and the call does nothing.
    list->setSelectionChanged([button = std::weak_ptr<ui::BarButtonItem>(m_importButton), list] {
        if (const auto shown = button.lock())
            shown->setEnabled(!list->selectedTopics().isEmpty());
    });
    // 6.
    root->presentViewController(m_importDialog, true);
}

void CvUIDetailViewController::importNotesFromBoards()
{
    // The local shared pointer keeps the list alive to the end of the import, even if the member
    // is reset by something called on the way.
    const std::shared_ptr<CvUIUserSwitchController> list = fUserSwitchController;
    if (!list)
        return;
    const QString topicid = list->currTopic();
    const QStringList books = list->bookList();
    CvModelTool *tool = CvModelTool::sharedInstance();
    {
        // One undo step for every notebook copied; committing marks the receiving notebook for sync
        // and saves it, so the copies are on disk when the dialog closes.
        EditCommit edit(QStringLiteral("cloneNotes"), { { QStringLiteral("topicid"), topicid } });
        // Each selected notebook is cloned in turn inside the one open edit, so a single undo
        // covers them all.
        for (const QString &source : list->selectedTopics())
            tool->cloneNotes(tool->getTopicNotes(source, books), topicid);
        edit.commit();
    }
    // Told after the commit, so panes that reload find the copied notes already in the store.
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, static_cast<const void *>(this));
    if (ui::ViewController *holder = list->holderController())
        holder->dismissViewController(true);
    m_importDialog.reset();
    // The dismisser is optional, and calling an empty std::function would throw.
    if (m_guidanceDismisser)
        m_guidanceDismisser();
}

void CvUIDetailViewController::dismissModalViewController()
{
    const std::shared_ptr<CvUIUserSwitchController> list = fUserSwitchController;
    ui::ViewController *holder = list ? list->holderController() : nullptr;
    if (!holder)
        return;
    // The status bar notice is posted from the completion callback, so it follows the dismissal
    // instead of racing it. Without a holder the method has already returned, leaving
    // m_importDialog as it was.
    holder->dismissViewController(true, [this] {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshStatusBarPos, static_cast<const void *>(this));
    });
    m_importDialog.reset();
}
