#include "notebook/NoteSearchViewController.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "notebook/DigestTableView.h"
#include "notebook/MindMapCanvas.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

NoteSearchViewController::NoteSearchViewController()
    : noteTableView(std::make_shared<DigestTableView>())
    , mindmapView(std::make_shared<MindMapCanvas>())
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::init"));
    // The card editor asks for the search to be cleared when the filter hides the note it opens.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        QStringLiteral("ClearSearch"), nullptr, [](const fnd::Notification &) {
            CallTrace::record(QStringLiteral("NoteSearchViewController::ClearSearch:"));
        });
}

NoteSearchViewController::~NoteSearchViewController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void NoteSearchViewController::dismissBookTips()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::dismissBookTips"));
    if (auto tips = m_bookToolTip.lock())
        tips->removeFromSuperview();
    m_bookToolTip.reset();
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
    CallTrace::record(QStringLiteral("NoteSearchViewController::CreateNoteFromTOC:"),
        { { QStringLiteral("topicid"), m_currTopic } });
    const std::shared_ptr<CvBookNote> root = m_tocImporter ? m_tocImporter(m_currTopic) : nullptr;
    if (root) {
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshAfterDBChange"),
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

void NoteSearchViewController::setTopicList(const QStringList &topicids)
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::setTopicList:"),
        { { QStringLiteral("topicList"), topicids } });
}

void NoteSearchViewController::setSearchText(const QString &text)
{
    CallTrace::record(
        QStringLiteral("NoteSearchViewController::setSearchText:"), { { QStringLiteral("text"), text } });
}

void NoteSearchViewController::loadNotes()
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::loadNotes:"));
}
