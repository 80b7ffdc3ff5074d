// The reader pane's exports: the PDF of the book with its notes, and the notebook package it
// writes itself (the notebook's store alone, or zipped with its books) and offers in a save panel.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "exchange/CvUIFileExportViewController.h"
#include "exchange/ExportAnkiViewController.h"
#include "exchange/ExportPDFViewController.h"
#include "exchange/MindMapExportOperation.h"
#include "exchange/OutlineExportOperation.h"
#include "exchange/WordExportOperation.h"
#include "library/LibraryNotifications.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/services/FileReveal.h"
#include "platform/services/SafeReplace.h"
#include "platform/services/SavePanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/PdfExportJob.h"
#include "study/NotebookPackageWriter.h"
#include "study/StudyFileExportHost.h"
#include "study/StudyNotifications.h"
#include "sync/CvUIEvernoteSettingController.h"

#include <QFileInfo>

#include <utility>

namespace {

// Together with the pane's address and the topic id, this key names a pending call, so cancel and
// perform must both pass the same one.
const QByteArray kDelayAppShareTopic = QByteArrayLiteral("delayAppShareTopic");
constexpr int kDelayAppShareTopicMs = 200;
constexpr unsigned kUpOrDown = ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown;
const QSizeF kExportMenuSize(450, 525);
const QSizeF kAnkiDialogSize(340, 464);
const QSizeF kPdfDialogSize(300, 464);
const QSizeF kCloudSettingSize(320, 370);

// Gives null for a missing key and for a value of another type, and a stored null pointer also
// comes back as null. Callers therefore need a single null check.
ui::View *viewIn(const QVariantMap &info, const char *key)
{
    const QVariant value = info.value(QLatin1String(key));
    return value.canConvert<ui::View *>() ? value.value<ui::View *>() : nullptr;
}

// The popover shows the content on the theme's page colour where it cannot be see-through.
void clearBackground(ui::ViewController &content)
{
    content.view()->setBackgroundColor(Qt::transparent);
}

// An export reads the store file from a context of its own, so the user's changes go to disk
// first. When that save fails the user is told why and nothing is exported: a file without their
// last change would look complete.
bool storedForExport()
{
    return EditCommit::save().isStored();
}

} // namespace

// Each closure holds a bare this, so these registrations must end before the pane does. The null
// third argument sets no filter on the sender, and the pane relies on that for its own posts:
// shareTopic and exportPdf send a notification which comes back here to OpenFileExport and
// ExportPdf.
void CvUIDetailViewController::observeExports()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(
        self, notif::kExportPdf, nullptr, [this](const fnd::Notification &n) { ExportPdf(n); });
    center.addObserver(
        self, notif::kAppShareTopic, nullptr, [this](const fnd::Notification &n) { AppShareTopic(n); });
    center.addObserver(self, notif::kOpenFileExport, nullptr,
        [this](const fnd::Notification &n) { OpenFileExport(n.userInfo()); });
    center.addObserver(self, notif::kEvernoteExport, nullptr,
        [this](const fnd::Notification &n) { EvernoteExport(n.userInfo()); });
    center.addObserver(self, notif::kDropboxExport, nullptr,
        [this](const fnd::Notification &n) { DropboxExport(n.userInfo()); });
    center.addObserver(
        self, notif::kMindManagerExport, nullptr, [this](const fnd::Notification &) { MindManagerExport(); });
    center.addObserver(self, notif::kOmniOutlinerExport, nullptr,
        [this](const fnd::Notification &) { OmniOutlinerExport(); });
    center.addObserver(self, notif::kWordOutlinerExport, nullptr,
        [this](const fnd::Notification &) { WordOutlinerExport(); });
    center.addObserver(
        self, notif::kDevonThinkExport, nullptr, [this](const fnd::Notification &) { DevonThinkExport(); });
}

// Empty when there is no reader. The outline, Word and mind map exports pass the id on as it is,
// without a check for that.
QString CvUIDetailViewController::activeTopicId() const
{
    return m_bookViewController ? m_bookViewController->currTopicId() : QString();
}

// ---- The export menu and the option dialogs -------------------------------------------------------

void CvUIDetailViewController::shareTopic(ui::View *sender)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenFileExport, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(isViewLoaded() ? view() : nullptr) },
            { QStringLiteral("sender"), QVariant::fromValue<ui::View *>(sender) } });
}

void CvUIDetailViewController::OpenFileExport(const QVariantMap &info)
{
    ui::View *in = viewIn(info, "view");
    ui::View *sender = viewIn(info, "sender");
    const std::shared_ptr<CvUIFileExportViewController> menu = exportFileController;
    if (!menu || !in || !in->window())
        return;
    // The popover is presented in the same view the rect is converted to, and the two must stay
    // paired. A sender of 40 by 30 whose corner lies at (100, 20) in that view gives the rect
    // (100, 20, 40, 30); without a sender the rect is null, at the origin.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), in) : QRectF();
    menu->setSender(sender);
    // The host is made on the first opening and then kept by the pane. The menu gets only a bare
    // pointer to it, so the host has to live as long as the menu may call it.
    if (!m_fileExportHost)
        m_fileExportHost = std::make_unique<StudyFileExportHost>(*this);
    menu->setHost(m_fileExportHost.get());
    closePopoverTopicSwitch();
    // The same menu controller serves each opening, so its view may still sit in the hierarchy of
    // an earlier popover. It is taken out before a new popover wraps it.
    menu->view()->removeFromSuperview();
    clearBackground(*menu);
    m_popoverTopicSwitch = std::make_shared<CvUIPopoverController>(menu);
    m_popoverTopicSwitch->setPopoverContentSize(kExportMenuSize);
    m_popoverTopicSwitch->setDelegate(this);
    m_popoverTopicSwitch->presentPopoverFromRect(anchor, in, kUpOrDown, true);
}

// Shared by the Anki and PDF dialogs. It presents in the pane's superview, not in the pane, and
// keeps the popover in m_popover, while the export menu and the note service settings use
// m_popoverTopicSwitch. A null dialog or a pane outside a window returns before anything is
// closed, so popovers already open stay as they are.
void CvUIDetailViewController::presentExportDialog(
    const std::shared_ptr<ui::ViewController> &dialog, const QSizeF &size, ui::View *sender)
{
    ui::View *board = isViewLoaded() ? view()->superview() : nullptr;
    if (!dialog || !board || !board->window())
        return;
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), board) : QRectF();
    closePopover(false);
    closePopoverTopicSwitch();
    dialog->view()->removeFromSuperview();
    // The Cancel item needs a navigation bar to appear in, which is why the dialog is wrapped in a
    // navigation controller below instead of going into the popover directly.
    dialog->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonItem::SystemItem::Cancel, [this](ui::BarButtonItem &) { closePopover(true); }));
    auto navigation = std::make_shared<ui::NavigationController>(dialog);
    clearBackground(*dialog);
    m_popover = std::make_shared<CvUIPopoverController>(navigation, CvUIPopoverController::Mode::Package);
    m_popover->setPreferDialogPresent(true);
    m_popover->setDelegate(this);
    m_popover->setPopoverContentSize(size);
    m_popover->presentPopoverFromRect(anchor, board, kUpOrDown, true);
}

// Sets the dialog's action anew on each opening, so that its button leads to exportAnki. A null
// controller is let through, because presentExportDialog returns on it.
void CvUIDetailViewController::exportAnkiPre(ui::View *sender)
{
    if (exportAnkiController) {
        exportAnkiController->setPreferredContentSize(kAnkiDialogSize);
        exportAnkiController->setExportAction([this](ui::View *button) { exportAnki(button); });
    }
    presentExportDialog(exportAnkiController, kAnkiDialogSize, sender);
}

void CvUIDetailViewController::exportPdfPre(ui::View *sender)
{
    if (exportPDFController)
        exportPDFController->setExportAction([this](ui::View *) { exportPdf(); });
    presentExportDialog(exportPDFController, kPdfDialogSize, sender);
}

// Closes both popovers first and then hands the work to the notebook pane through stream. That
// pane is held weakly: if it is gone, the popovers still close and no export starts.
void CvUIDetailViewController::exportAnki(ui::View *sender)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kDismissSummary, static_cast<const void *>(this));
    closePopover(false);
    closePopoverTopicSwitch();
    if (const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock())
        notebook->stream(sender);
}

// ---- Note service, Dropbox, outlines and maps -------------------------------------------------

void CvUIDetailViewController::EvernoteExport(const QVariantMap &info)
{
    closePopoverTopicSwitch();
    // Two things can be absent here: the function that supplies the engine, which must be tested
    // before it is called, and the engine it returns. In either case the request is dropped
    // without a message. The topic arrives under "topic" but goes to the engine as "topicid".
    if (EverNoteSyncManager *engine = m_evernoteEngine ? m_evernoteEngine() : nullptr)
        engine->exportNotebook({ { QStringLiteral("topicid"), info.value(QStringLiteral("topic")) },
            { QStringLiteral("notebookGuid"), info.value(QStringLiteral("notebookGuid")) } });
}

void CvUIDetailViewController::DropboxExport(const QVariantMap &info)
{
    closePopoverTopicSwitch();
    if (DropboxSyncManager *engine = m_dropboxEngine ? m_dropboxEngine() : nullptr)
        engine->exportNotebook(info);
}

void CvUIDetailViewController::OmniOutlinerExport()
{
    closePopoverTopicSwitch();
    if (!storedForExport())
        return;
    // The operation gets the id that is current now, so switching to another topic while it waits
    // in the queue doesn't change what is exported.
    queue().addOperation(std::make_shared<OutlineExportOperation>(activeTopicId(), QVariantMap()));
}

void CvUIDetailViewController::WordOutlinerExport()
{
    closePopoverTopicSwitch();
    if (!storedForExport())
        return;
    queue().addOperation(std::make_shared<WordExportOperation>(activeTopicId(), QVariantMap()));
}

void CvUIDetailViewController::DevonThinkExport()
{
    closePopoverTopicSwitch();
    if (!storedForExport())
        return;
    if (const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock())
        notebook->devonthink(nullptr);
}

// Saves, asks whether to export hyperlinks, and queues the operation only from the answer. Without
// a window the alert is built but not shown, so nothing is queued.
void CvUIDetailViewController::MindManagerExport()
{
    closePopoverTopicSwitch();
    if (!storedForExport())
        return;
    m_exportAlert = ui::AlertController::alertControllerWithTitle({}, localized("ExportHyperLinks"));
    m_exportAlert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_exportAlert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<bool> alive = m_exportAlive;
    // The topic id is taken when the question is put, so the answer applies to that topic even if
    // the reader has moved on. The weak token is tested before this is used, because the tap may
    // come after the pane has been destroyed.
    m_exportAlert->setTapHandler([this, alive, topicid = activeTopicId()](int index) {
        if (!alive.lock())
            return;
        auto operation = std::make_shared<MindMapExportOperation>(topicid, QVariantMap());
        // Index 0 is taken as Yes, the action added first, and No gives 1 and so false. Changing
        // the order of the actions means changing this test too.
        operation->setExportLinks(index == 0);
        queue().addOperation(operation);
    });
    if (isViewLoaded() && view()->window())
        m_exportAlert->showInWindow(view()->window());
}

void CvUIDetailViewController::sendNotebook(ui::View *sender)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kEvernoteShareTopic, static_cast<const void *>(this),
        { { QStringLiteral("sender"), QVariant::fromValue<ui::View *>(sender) },
            { QStringLiteral("topic"), activeTopicId() }, { QStringLiteral("arrow"), 1 } });
}

void CvUIDetailViewController::evernoteSetting(ui::View *sender)
{
    // The settings' sync reads the store file; a failed save is told and the settings still open.
    EditCommit::save();
    const std::shared_ptr<CvUIEvernoteSettingController> settings = fEvernoteSetting;
    if (!settings || !isViewLoaded() || !view()->window())
        return;
    const QRectF anchor = anchorRect(sender);
    // The settings use the same popover member as the export menu, so opening one closes the
    // other.
    closePopoverTopicSwitch();
    settings->view()->removeFromSuperview();
    settings->setPreferredContentSize(kCloudSettingSize);
    clearBackground(*settings);
    m_popoverTopicSwitch = std::make_shared<CvUIPopoverController>(settings);
    m_popoverTopicSwitch->setPopoverContentSize(kCloudSettingSize);
    m_popoverTopicSwitch->setDelegate(this);
    m_popoverTopicSwitch->presentPopoverFromRect(anchor, view(), kUpOrDown, true);
}

// Shares m_exportAlert with the questions asked by the exports, so the pane holds one alert at a
// time and a new one takes the place of the last.
void CvUIDetailViewController::showExportAlert(const QString &message)
{
    m_exportAlert = ui::AlertController::alertControllerWithTitle({}, message);
    m_exportAlert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    if (isViewLoaded() && view()->window())
        m_exportAlert->showInWindow(view()->window());
}

// Switches the workspace to the document alone, then posts the request instead of calling the
// renderer. The dialog's button thus takes the same path through ExportPdf as any other sender of
// kExportPdf.
void CvUIDetailViewController::exportPdf()
{
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::DocumentOnly);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kExportPdf, static_cast<const void *>(this), { { QStringLiteral("renderMode"), 0 } });
}

void CvUIDetailViewController::ExportPdf(const fnd::Notification &notification)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kDismissSummary, static_cast<const void *>(this));
    closePopover(false);
    closePopoverTopicSwitch();
    const auto reader = m_bookViewController;
    if (!reader)
        return;
    // A topic without notes gets the warning and no PDF. A renderMode that can't be read as a
    // number becomes 0 through toInt, which is also the mode exportPdf sends.
    if (CvModelTool::sharedInstance()->hasNotes(reader->currTopicId())) {
        reader->pdfExport().renderVelloraBookToPdf(notification.value(QStringLiteral("renderMode")).toInt());
        return;
    }
    showExportAlert(localized("ExportWarning0"));
}

// ---- The notebook package ------------------------------------------------------------------------

void CvUIDetailViewController::AppShareTopic(const fnd::Notification &notification)
{
    closePopoverTopicSwitch();
    if (!storedForExport())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic
        = tool->getTopicFromId(notification.value(QStringLiteral("topic")).toString());
    if (!topic)
        return;
    ui::View *board = isViewLoaded() ? view()->superview() : nullptr;
    // Posted only once the save has succeeded and the topic is found, because the returns above
    // post no kStopWaitHUD to take the notice down again.
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(board) } });
    const QString topicid = topic->topicid();
    const void *self = this;
    // Cancelling first makes a repeated request restart the delay instead of asking twice.
    // Requests for one topic at 0 and 150 ms lead to one question, at about 350 ms. The topic id
    // is part of the key, so a request for another topic is left alone.
    fnd::DelayedCalls::cancel(self, kDelayAppShareTopic, topicid);
    fnd::DelayedCalls::perform(self, kDelayAppShareTopic, topicid, kDelayAppShareTopicMs,
        [this, topicid] { delayAppShareTopic(topicid); });
}

void CvUIDetailViewController::delayAppShareTopic(const QString &topicid)
{
    // Only the id was carried over the delay, so the topic is looked up again. If it has gone in
    // the meantime, the wait notice is taken down and the export ends.
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    if (!topic) {
        fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
        return;
    }
    QString message = localized("BookAttachPrompt");
    // The localized text marks the title's place with %@, which QString::arg would not fill, so it
    // is replaced by hand. A text without the mark is shown unchanged.
    message.replace(QStringLiteral("%@"), topic->title());
    m_exportAlert = ui::AlertController::alertControllerWithTitle({}, message);
    m_exportAlert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_exportAlert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Default, {} });
    std::weak_ptr<bool> alive = m_exportAlive;
    // Index 0 is Yes, the first action added, and packs the books too; No passes false and writes
    // the notebook's store alone.
    m_exportAlert->setTapHandler([this, alive, topicid](int index) {
        if (alive.lock())
            writeNotebookPackage(topicid, index == 0);
    });
    if (isViewLoaded() && view()->window())
        m_exportAlert->showInWindow(view()->window());
}

void CvUIDetailViewController::writeNotebookPackage(const QString &topicid, bool withBooks)
{
    const NotebookPackageWriter::Result written = NotebookPackageWriter::write(topicid, withBooks);
    // Posted straight after the write and before the result is looked at, so the wait notice goes
    // on failure as well as on success. An empty path is how the writer reports failure.
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    if (written.path.isEmpty()) {
        showExportAlert(localized("NotebookPackageFailed"));
        return;
    }
    const QFileInfo file(written.path);
    services::SavePanel::Request request;
    request.fileType = file.suffix();
    // completeBaseName drops only the last suffix, so dots in a title survive: "Biology 1.2.zip"
    // gives the name "Biology 1.2" and the type "zip". Plain baseName would cut it to "Biology 1".
    request.fileName = file.completeBaseName();
    std::weak_ptr<bool> alive = m_exportAlive;
    services::SavePanel::current().open(request, [this, alive, written](const QString &chosen) {
        if (chosen.isEmpty())
            return;
        // The replace has to come before the discard, since it reads the written file. The discard
        // then runs whether or not the replace succeeded.
        const bool replaced = services::SafeReplace::replace(written.path, chosen);
        NotebookPackageWriter::discard(written);
        if (!replaced) {
            // Only the alert needs the pane. If the pane has closed while the panel was open, the
            // chosen file is still written and revealed, and a failure then goes without a
            // message.
            if (alive.lock())
                showExportAlert(localized("NotebookPackageFailed"));
            return;
        }
        services::FileReveal::reveal(chosen);
    });
}
