#include "notebook/NoteSearchViewController.h"

#include "base/CallTrace.h"
#include "mindmap/MindMapCanvas.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

namespace {
constexpr int kImportDelayMs = 10;
}

NoteSearchViewController::NoteSearchViewController()
    : noteTableView(std::make_shared<DigestTableView>())
    , mindmapView(std::make_shared<MindMapCanvas>())
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::init"));
    // The card editor asks for the search to be cleared when the filter hides the note it opens.
    fnd::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void *>(this), notif::kClearSearch, nullptr, [](const fnd::Notification &) {
            CallTrace::record(QStringLiteral("NoteSearchViewController::ClearSearch:"));
        });
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kCreateNoteFromPDF, nullptr, [this](const fnd::Notification &) { CreateNoteFromPDF(); });
}

NoteSearchViewController::~NoteSearchViewController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void NoteSearchViewController::dismissBookTips()
{
    if (auto tips = m_bookToolTip.lock())
        tips->removeFromSuperview();
    m_bookToolTip.reset();
}

void NoteSearchViewController::edit()
{
    m_editing = true;
    noteTableView->setEditing(true, false);
}

void NoteSearchViewController::updateScrollPos()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::updateScrollPos"));
}

void NoteSearchViewController::loadScrollPos()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::loadScrollPos"),
        { { QStringLiteral("topicid"), m_currTopic } });
}

void NoteSearchViewController::hideHighlights(bool hide, bool refresh)
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::hideHighlights:refresh:"),
        { { QStringLiteral("hide"), hide }, { QStringLiteral("refresh"), refresh } });
}

void NoteSearchViewController::CreateNoteFromTOC()
{
    const std::shared_ptr<CvBookNote> root = m_tocImporter ? m_tocImporter(m_currTopic) : nullptr;
    if (root) {
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
            static_cast<const void *>(this),
            { { QStringLiteral("topicid"), m_currTopic },
                { QStringLiteral("note"), QVariant::fromValue(root) } });
        return;
    }
    m_tocAlert = ui::AlertController::alertControllerWithTitle(
        {}, QCoreApplication::translate("Localizable", "TOCEmpty"));
    // The window may keep the alert after the pane is gone: the button checks the pane first.
    const std::weak_ptr<ui::AlertController> shown = m_tocAlert;
    const std::weak_ptr<ui::ViewController> self = weak_from_this();
    m_tocAlert->addAction({ QCoreApplication::translate("Localizable", "OKButton"),
        ui::AlertController::ActionStyle::Default, [this, self, shown] {
            if (self.lock() && m_tocAlert == shown.lock())
                m_tocAlert.reset();
        } });
    if (isViewLoaded() && view()->window())
        m_tocAlert->showInWindow(view()->window());
}

// ---- What the card editor's leaving a review asks of the pane ------------------------------------

QStringList NoteSearchViewController::reviewTopics() const
{
    if (!m_topicList.isEmpty())
        return m_topicList;
    return m_currTopic.isEmpty() ? QStringList() : QStringList { m_currTopic };
}

void NoteSearchViewController::setTopicList(const QStringList &topicids)
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::setTopicList:"),
        { { QStringLiteral("topicList"), topicids } });
    m_topicList = topicids;
}

void NoteSearchViewController::setSearchText(const QString &text)
{
    CallTrace::record(
        QStringLiteral("NoteSearchViewController::setSearchText:"), { { QStringLiteral("text"), text } });
    m_searchText = text;
}

void NoteSearchViewController::loadNotes()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::loadNotes:"));
}

void NoteSearchViewController::clearCache()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::clearCache"));
}

// ---- Importing the open PDF's annotations ---------------------------------------------------------

// The wait display covers the pane's window; the import runs a moment later so that it shows first.
void NoteSearchViewController::CreateNoteFromPDF()
{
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
    const int made = m_pdfAnnotationImport ? m_pdfAnnotationImport() : 0;
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    if (made != 0)
        return;
    const QString message = QCoreApplication::translate("Localizable", "AnnotationEmpty");
    auto alert = ui::AlertController::alertControllerWithTitle({}, message);
    alert->addAction({ QCoreApplication::translate("Localizable", "OKButton"),
        ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, weakSelf, shown](int) {
        if (weakSelf.lock() && m_alert == shown.lock())
            m_alert.reset();
    });
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || !alert->showInWindow(window)) {
        qWarning("%s", qPrintable(message)); // no window to say it in
        return;
    }
    m_alert = alert;
}
