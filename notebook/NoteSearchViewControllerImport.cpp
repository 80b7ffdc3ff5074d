// The notebook pane's imports: the import button's menu and each way of bringing notes into the
// current notebook. The pane only starts them: a map file is read by MindMapImportTool, the note
// service's notes by its engine, the book's contents and annotations by the active reader (through
// the hooks the workspace installs), other notebooks' notes by the reader pane. The outline and the
// map then follow the store through RefreshAfterDBChange.
#include "notebook/NoteSearchViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapImportTool.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "notebook/NotebookNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/OpenPanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace {

constexpr int kImportDelayMs = 10;
constexpr qreal kMenuWidth = 400;
constexpr qreal kMenuRowHeight = 80;
constexpr QSizeF kNoteServiceSize(400, 400);
// A note-service id has 36 characters; a shorter one names the notes whose id begins with it.
constexpr int kFullGuidLength = 36;

} // namespace

// ---- The import menu ------------------------------------------------------------------------------

void NoteSearchViewController::import(ui::View *sender)
{
    dismissPopover(false);
    if (!isViewLoaded())
        return;
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const auto item
        = [this, weakSelf](const QString &title, const char *image, void (NoteSearchViewController::*run)()) {
              QVariantMap command;
              command.insert(QStringLiteral("title"), title);
              command.insert(QStringLiteral("image"), QString::fromLatin1(image));
              command.insert(QStringLiteral("selector"),
                  QVariant::fromValue(
                      CvUIMenuController::Selector([this, weakSelf, run](const QVariant &, const QVariant &) {
                          if (weakSelf.lock())
                              (this->*run)();
                      })));
              return command;
          };
    QVariantList items { item(localized("ImportFromMindMap"), "mindmanager64",
                             &NoteSearchViewController::importFromMindmap),
        item(localized("ImportFromEvernote"), "evernote64", &NoteSearchViewController::importFromEvernote) };
    const NotebookPaneHost *host = m_host;
    const NotebookPaneHost::ReaderBook reader = host ? host->readerBook() : NotebookPaneHost::ReaderBook();
    if (reader.book) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        const QString title = tool ? tool->getBookTitle(reader.book) : QString();
        items.append(item(localized("CreateNoteFromTOC") + title, "bookmark50",
            &NoteSearchViewController::CreateNoteFromTOC));
        if (reader.pdf)
            items.append(item(localized("CreateNoteFromPDF") + title, "pdf50",
                &NoteSearchViewController::CreateNoteFromPDF));
        items.append(item(localized("Import cards from other notebooks") + title, "mind_map50",
            &NoteSearchViewController::importFromNotebooks));
    }

    auto menu = std::make_shared<CvUIMenuController>();
    menu->commandTable = items;
    menu->rowHeight = qint32(kMenuRowHeight);
    const QSizeF size(kMenuWidth, kMenuRowHeight * items.size());
    menu->setPreferredContentSize(size);
    // Our popovers draw no background of their own: the menu takes the theme's.
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    auto popover = std::make_shared<CvUIPopoverController>(menu);
    popover->setPopoverPreferContentSize(size);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    presentPopover(std::move(popover), PopoverKind::ImportMenu, anchor);
}

void NoteSearchViewController::presentPopover(std::shared_ptr<CvUIPopoverController> popover,
    PopoverKind kind, const QRectF &anchor, ui::View *inView, unsigned arrows)
{
    dismissPopover(false);
    m_popover = std::move(popover);
    m_popoverKind = kind;
    m_popover->setDelegate(this);
    m_popover->presentPopoverFromRect(anchor, inView ? inView : view(), arrows, true);
}

void NoteSearchViewController::dismissPopover(bool animated)
{
    m_popoverKind = PopoverKind::None;
    // The popover may be closing from inside its own content's action (a menu row): it goes on a
    // later turn of the main loop.
    if (std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, nullptr)) {
        popover->dismissPopoverAnimated(animated);
        CvUIPopoverController::releaseLater(std::move(popover));
    }
}

void NoteSearchViewController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (&popover != m_popover.get())
        return;
    m_popoverKind = PopoverKind::None;
    CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
}

void NoteSearchViewController::showAlert(const QString &title, const QString &message)
{
    auto alert = ui::AlertController::alertControllerWithTitle(title, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, weakSelf, shown](int) {
        if (weakSelf.lock() && m_alert == shown.lock())
            m_alert.reset();
    });
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    // The switch to document and notebook may have taken the pane out of the window the command
    // came from: the alert shows there.
    std::shared_ptr<ui::View> commandWindow = m_commandWindow.lock();
    if (!window)
        window = dynamic_cast<ui::Window *>(commandWindow.get());
    if (!window || !alert->showInWindow(window)) {
        qWarning("%s", qPrintable(message)); // no window to say it in
        return;
    }
    m_alert = alert;
}

void NoteSearchViewController::showDocumentAndNotebook()
{
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
}

// ---- A map file -------------------------------------------------------------------------------------

void NoteSearchViewController::importFromMindmap()
{
    dismissPopover(false);
    // The notebook the user chose the file for, even if another shows by the time the panel closes.
    const QString topicid = m_currTopic;
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    services::OpenPanel::current().open(
        { { QStringLiteral("mmap") }, {} }, [this, weakSelf, topicid](const QString &path) {
            if (path.isEmpty() || topicid.isEmpty() || !weakSelf.lock())
                return;
            if (MindMapImportTool().importFromFile(path, topicid).isEmpty()) {
                showAlert(localized("ImportFailedTitle"), localized("MindMapImportFailed"));
                return;
            }
            EditCommit::tellPanes(StoreChange { StoreChange::Notebook | StoreChange::Tree, topicid },
                static_cast<const void *>(this));
        });
}

// ---- The note service ---------------------------------------------------------------------------------

void NoteSearchViewController::importFromEvernote()
{
    dismissPopover(false);
    NotebookPaneHost *host = m_host;
    const std::shared_ptr<ui::ViewController> chooser = host ? host->noteServiceChooser() : nullptr;
    if (!chooser || !isViewLoaded())
        return;
    chooser->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    auto popover = std::make_shared<CvUIPopoverController>(chooser);
    popover->setPopoverPreferContentSize(kNoteServiceSize);
    ui::Button *anchor = m_views.importBtn.get();
    presentPopover(
        std::move(popover), PopoverKind::NoteService, anchor->convertRectTo(anchor->bounds(), view()));
}

void NoteSearchViewController::ImportNotesFromEvernote(const fnd::Notification &notice)
{
    if (!m_popover || m_popoverKind != PopoverKind::NoteService)
        return; // another screen's chooser asked
    dismissPopover(true);
    const QVariantList notes = notice.value(QStringLiteral("notelist")).toList();
    AppStoreServices *services = AppStoreServices::current();
    EverNoteSyncManager *engine = services ? services->evernoteSyncManager() : nullptr;
    if (!engine || notes.isEmpty() || m_currTopic.isEmpty())
        return;
    m_importNoteList.clear();
    for (const QVariant &guid : notes)
        m_importNoteList.append(guid.toString());
    m_importing = true;
    engine->importNoteList(notes, m_currTopic, QString());
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(isViewLoaded() ? view() : nullptr) } });
}

void NoteSearchViewController::EvernoteImportFinished(const fnd::Notification &notice)
{
    // The card editor's imports end with the same notice and say so themselves.
    if (!std::exchange(m_importing, false))
        return;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.post(notif::kStopWaitHUD, self);
    const QStringList guids = std::exchange(m_importNoteList, {});
    if (!notice.value(QStringLiteral("importOK")).toBool()) {
        showAlert(localized("ImportFailedTitle"), localized("ImportFailed"));
        return;
    }
    if (const std::shared_ptr<CvBookNote> note
        = guids.isEmpty() ? nullptr : getNoteByEvernoteId(guids.first()))
        center.post(
            notif::kFocusNoteInDigestView, self, { { QStringLiteral("note"), QVariant::fromValue(note) } });
}

std::shared_ptr<CvBookNote> NoteSearchViewController::getNoteByEvernoteId(const QString &guid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // An empty prefix would match any note of any notebook.
    if (guid.isEmpty() || !tool)
        return nullptr;
    const QString format = guid.size() < kFullGuidLength ? QStringLiteral("evernoteid beginswith[c] %@")
                                                         : QStringLiteral("evernoteid = %@");
    return StoreQuery(tool->managedObjectContext(), entity::kBookNote, format, { guid })
        .firstAs<CvBookNote>();
}

// ---- The open book ------------------------------------------------------------------------------------

void NoteSearchViewController::CreateNoteFromTOC()
{
    dismissPopover(true);
    showDocumentAndNotebook();
    const std::shared_ptr<CvBookNote> root = m_host ? m_host->importReaderContents(m_currTopic) : nullptr;
    if (root) {
        EditCommit::tellPanes({ StoreChange::Notebook | StoreChange::Tree, m_currTopic, root },
            static_cast<const void *>(this));
        return;
    }
    m_tocAlert = ui::AlertController::alertControllerWithTitle({}, localized("TOCEmpty"));
    // The window may keep the alert after the pane is gone: the button checks the pane first.
    const std::weak_ptr<ui::AlertController> shown = m_tocAlert;
    const std::weak_ptr<ui::ViewController> self = weak_from_this();
    m_tocAlert->addAction(
        { localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, self, shown] {
             if (self.lock() && m_tocAlert == shown.lock())
                 m_tocAlert.reset();
         } });
    if (isViewLoaded() && view()->window())
        m_tocAlert->showInWindow(view()->window());
}

// The wait display covers the pane's window; the import runs a moment later so that it shows first.
void NoteSearchViewController::CreateNoteFromPDF()
{
    dismissPopover(true);
    if (isViewLoaded() && view()->window())
        m_commandWindow = view()->window()->weak_from_this();
    showDocumentAndNotebook();
    QVariantMap info;
    if (isViewLoaded() && view()->window())
        info.insert(QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()->window()));
    const void *self = static_cast<const void *>(this);
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, self, info);
    fnd::DelayedCalls::cancel(self, "delayCreateNoteFromPDF", {});
    fnd::DelayedCalls::perform(
        self, "delayCreateNoteFromPDF", {}, kImportDelayMs, [this] { delayCreateNoteFromPDF(); });
}

void NoteSearchViewController::delayCreateNoteFromPDF()
{
    const int made = m_host ? m_host->importReaderAnnotations() : 0;
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    if (made == 0)
        showAlert({}, localized("AnnotationEmpty"));
}

void NoteSearchViewController::importFromNotebooks()
{
    dismissPopover(false);
    showDocumentAndNotebook();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kQueryImportableNotes, static_cast<const void *>(this));
}

void NoteSearchViewController::CreateNoteFromHighlight()
{
    dismissPopover(true);
    showDocumentAndNotebook();
}
