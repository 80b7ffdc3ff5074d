// The reader pane's commands that open a popover of their own or hand over to the workspace: the
// hashtag editor of a note, the activity notifications of a shared notebook, the list of a
// notebook's users and the in-app browser. Each popover takes the pane's general slot, closing
// what was there first.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "guides/NotificationController.h"
#include "library/CvUIHashtagViewController.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "model/NoteTagRequest.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"

#include <utility>

namespace {
const QString kHashtagsKey = QStringLiteral("corvane_hashtags");

QStringList storedHashtags()
{
    QStringList tags;
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(kHashtagsKey);
    for (const QVariant &tag : fnd::ArchiveCodec::decode(archive).toList())
        if (!tag.toString().isEmpty())
            tags.append(tag.toString());
    return tags;
}
} // namespace

void CvUIDetailViewController::closePopover(bool animated)
{
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, nullptr)) {
        popover->dismissPopoverAnimated(animated);
        CvUIPopoverController::releaseLater(popover);
    }
    returnLentNotebook();
}

QRectF CvUIDetailViewController::anchorRect(ui::View *sender)
{
    if (!sender || !isViewLoaded())
        return {};
    return sender->convertRectTo(sender->bounds(), view());
}

void CvUIDetailViewController::presentInPopover(const std::shared_ptr<ui::ViewController> &content,
    const QSizeF &size, const QRectF &rect, ui::View *in, unsigned arrows, bool holdsDelayedCalls)
{
    closePopover(false);
    if (!content || !in || !in->window())
        return;
    m_popover = std::make_shared<CvUIPopoverController>(content);
    if (!size.isEmpty())
        m_popover->setPopoverPreferContentSize(size);
    m_popover->popover()->setHoldsDelayedCalls(holdsDelayedCalls);
    m_popover->setDelegate(this);
    m_popover->presentPopoverFromRect(rect, in, arrows, true);
}

void CvUIDetailViewController::editTagOfNote(const QVariantMap &info)
{
    closePopover(false);
    const NoteTagRequest request = NoteTagRequest::fromMap(info);
    const std::shared_ptr<CvBookNote> &note = request.note;
    if (!note || !hashtagController || !isViewLoaded())
        return;
    // The editor points at the note in the workspace's view: from the sender, or from the given
    // rectangle in the window's coordinates.
    ui::View *board = view()->superview() ? view()->superview() : view();
    QRectF rect;
    if (const auto *sender = request.sender.value<ui::View *>())
        rect = sender->convertRectTo(sender->bounds(), board);
    if (request.rect)
        rect = board->convertRectFrom(*request.rect, nullptr);
    const std::weak_ptr<CvUIHashtagViewController> editor = hashtagController;
    hashtagController->setDoneBlock([this, editor] {
        if (const auto shown = editor.lock();
            shown && m_popover && m_popover->contentViewController() == shown.get())
            closePopover(true);
    });
    hashtagController->setHashTagList(storedHashtags(), { note });
    if (!board->window())
        return;
    m_popover = std::make_shared<CvUIPopoverController>(hashtagController);
    m_popover->setPreferDialogPresent(true);
    m_popover->setDelegate(this);
    m_popover->presentPopoverFromRect(rect, board, ui::PopoverArrowDirectionAny, true);
}

void CvUIDetailViewController::popNotifications(ui::View *sender)
{
    const QString topicid = m_bookViewController ? m_bookViewController->currTopicId() : QString();
    // Another notebook's activities start at the first bar, scrolled to the top.
    if (fNotificationController->currentTopic() != topicid) {
        fNotificationController->setBarIndex(0);
        fNotificationController->setScrollPos(0);
    }
    fNotificationController->setCurrentTopic(topicid);
    fNotificationController->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    presentInPopover(fNotificationController, m_style.notificationsSize, anchorRect(sender),
        isViewLoaded() ? view() : nullptr, ui::PopoverArrowDirectionDown);
}

void CvUIDetailViewController::userList(ui::View *sender)
{
    closePopover(false);
    // Nothing makes the users' list yet: without one there is nothing to show.
    if (!forumUserListController)
        return;
    forumUserListController->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    presentInPopover(forumUserListController, {}, anchorRect(sender), isViewLoaded() ? view() : nullptr,
        ui::PopoverArrowDirectionDown);
}

void CvUIDetailViewController::webBrowser()
{
    // The browser opens beside the document: a document shown alone without the note line makes
    // room for it.
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly && m_notemode == 0)
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    fnd::NotificationCenter::defaultCenter().post(notif::kWebDownload, static_cast<const void *>(this));
}
