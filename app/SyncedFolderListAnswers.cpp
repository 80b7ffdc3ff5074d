/*
 * Answers the synced-folder screens by looking up the root's panes anew on each call; a pane that
 * is absent yields false, an empty id, zero or no action. For the chooser, loadNotebookChooser()
 * fills the reader pane's own switch controller, and presentNotebookChooser() shows that same
 * controller without loading it again, so the load has to come first. Closing it runs the callback
 * given at construction.
 */
#include "app/SyncedFolderListAnswers.h"

#include "app/RootPanes.h"
#include "app/ThemedNavigation.h"
#include "base/Localized.h"
#include "base/views/StudyWorkspaceState.h"
#include "library/CvUIUserSwitchController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {

constexpr double kChooserWidth = 440;

} // namespace

SyncedFolderListAnswers::SyncedFolderListAnswers(RootPanes &panes, std::function<void()> dismiss)
    : m_panes(panes)
    , m_dismiss(std::move(dismiss))
{
}

bool SyncedFolderListAnswers::workspaceShows() const
{
    // A workspace whose view is not loaded counts as not showing, and view() is reached only after
    // that test.
    CvUIRidovezuzeController *workspace = m_panes.workspacePane();
    return workspace && workspace->isViewLoaded() && !workspace->view()->isHidden();
}

QString SyncedFolderListAnswers::currentTopicId() const
{
    CvUIDetailViewController *reader = m_panes.readerPane();
    const auto book = reader ? reader->fBookViewController() : nullptr;
    return book ? book->currTopicId() : QString();
}

void SyncedFolderListAnswers::setDisplayMode(int mode)
{
    if (CvUIRidovezuzeController *workspace = m_panes.workspacePane())
        workspace->setDisplayMode(studyDisplayModeFromNumber(mode, StudyDisplayMode(2)));
}

int SyncedFolderListAnswers::loadNotebookChooser(const QString &md5real)
{
    CvUIDetailViewController *reader = m_panes.readerPane();
    if (!reader || !reader->fUserSwitchController)
        return 0;
    reader->fUserSwitchController->updateDB(md5real);
    // Both lists count: 3 entries in topics() and 2 in refTopics() answer 5. A missing reader or
    // switch controller answers 0 as well, just like two empty lists.
    return int(
        reader->fUserSwitchController->topics().size() + reader->fUserSwitchController->refTopics().size());
}

void SyncedFolderListAnswers::presentNotebookChooser(double height)
{
    CvUIDetailViewController *reader = m_panes.readerPane();
    if (!reader || !reader->fUserSwitchController)
        return;
    auto chooser = reader->fUserSwitchController;
    auto navigation = ThemedNavigation::make(chooser);
    chooser->setTitle(localized("SelectBoard"));
    // The button's handler holds a bare `this`, so this object must outlive the presented chooser.
    chooser->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { dismissModal(); }));
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    chooser->setPreferredContentSize(QSizeF(kChooserWidth, height));
    navigation->setPreferredContentSize(QSizeF(kChooserWidth, height));
    // Over the Dropbox dialog when it shows.
    ui::ViewController *from = &m_panes.rootViewController();
    // Finds the end of the chain of presented controllers: with the root presenting A and A
    // presenting B, B presents the chooser.
    while (from->presentedViewController())
        from = from->presentedViewController();
    from->presentViewController(navigation, true);
}

double SyncedFolderListAnswers::rootHeight() const
{
    ui::ViewController &root = m_panes.rootViewController();
    // A root whose view is not loaded yet has no bounds to read and answers 0.
    return root.isViewLoaded() ? root.view()->bounds().height() : 0;
}

void SyncedFolderListAnswers::dismissModal()
{
    if (m_dismiss)
        m_dismiss();
}
