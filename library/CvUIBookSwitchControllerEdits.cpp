// The book switcher's changes to the notebook: adding and removing references, and rebinding the
// notes of one of its books to another book. Each goes through the one commit path.
#include "base/BookIdentity.h"
#include "base/Localized.h"
#include "base/views/PopoverNotifications.h"
#include "library/BookSwitchLists.h"
#include "library/CvUIBookSwitchController.h"
#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

// Adds the book in a commit of its own and only then refreshes the switcher and the home view. The
// key is taken by value, so it stays usable after setCurrentTopic even if the caller's string
// belonged to a list replaced there.
void CvUIBookSwitchController::addReference(QString bookmd5)
{
    if (!m_topic || bookmd5.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    {
        EditCommit edit;
        tool->addBook(bookmd5, m_currentTopic);
        // Leaving here keeps m_openingbookmd5 as it was, so a book that was not stored is never
        // queued for opening.
        if (!edit.commit().isStored())
            return; // told to the user
    }
    // Setting the same notebook again rereads its references and the catalogue; loadTopics leaves
    // out the notebook's own books, so the added one moves from section 2 to section 1.
    setCurrentTopic(m_currentTopic);
    // Only the latest addition is remembered: after adding A and then B, leaving manage mode opens
    // B.
    m_openingbookmd5 = bookmd5;
    showHud(localized("ReferencePrompt").replace(QStringLiteral("%@"), tool->getBookMd5Title(bookmd5)),
        static_cast<const void *>(this));
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshHomeWebView, static_cast<const void *>(this));
}

bool CvUIBookSwitchController::removeReference(QString bookmd5)
{
    if (!m_topic || bookmd5.isEmpty())
        return false;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Tested before anything changes, so a refused removal also keeps the book waiting to be
    // opened.
    if (tool->hasNotes(m_currentTopic, bookmd5)) {
        showHud(localized("UnreferencePrompt"), static_cast<const void *>(this));
        return false;
    }
    // Cleared whichever reference goes, so that leaving manage mode cannot open a book that has
    // just been removed.
    m_openingbookmd5.clear();
    {
        EditCommit edit;
        tool->removeBook(bookmd5, m_currentTopic);
        if (!edit.commit().isStored())
            return false; // told to the user
    }
    setCurrentTopic(m_currentTopic);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshHomeWebView, static_cast<const void *>(this));
    return true;
}

void CvUIBookSwitchController::confirmRebind(QString target)
{
    if (!m_reconnectMode || target.isEmpty())
        return;
    // The alert needs a window, so nothing is asked while the switcher is off screen.
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    if (!window)
        return;
    // The count only fills the warning; replaceWith fetches the notes again once the user agrees.
    const int count = int(
        CvModelTool::sharedInstance()->getTopicNotes(m_currentTopic, { m_reconnectSourceBookmd5 }).size());
    m_alert = ui::AlertController::alertControllerWithTitle(
        {}, localized("Rebind warning").replace(QStringLiteral("%@"), QString::number(count)));
    m_alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Default, {} });
    // The index follows the order of addAction: 0 is No, 1 is Yes. The target is captured by value
    // because the handler runs after this method has returned.
    m_alert->setTapHandler([this, target](int index) {
        if (index != 1)
            return; // rebind mode stays on the same row
        replaceWith(target);
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.post(notif::kDismissSummary, static_cast<const void *>(this));
        center.post(notif::kRefreshHomeWebView, static_cast<const void *>(this));
    });
    m_alert->showInWindow(window);
}

void CvUIBookSwitchController::replaceWith(QString target)
{
    if (!m_reconnectMode || !m_topic || target.isEmpty() || m_reconnectSourceBookmd5.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    if (!context)
        return;
    const QString source = m_reconnectSourceBookmd5;
    const QString topicid = m_currentTopic;
    // Fetched before the edit, because the search goes by the source book and would miss notes
    // already moved.
    const QList<std::shared_ptr<CvBookNote>> notes = tool->getTopicNotes(topicid, { source });
    {
        // Notes, sync copies and the notebook's book list change inside this one edit, so they are
        // stored and undone together.
        EditCommit edit(QStringLiteral("replaceBook"), { { QStringLiteral("topicid"), topicid } });
        QStringList moved;
        for (const auto &note : notes) {
            note->setValue(attr::kBookmd5, target);
            note->setUserData({});
            moved.append(note->string(attr::kNoteid));
        }
        // The last-synced copies differ from the notes now, so the next sync sends them.
        if (!moved.isEmpty()) {
            const auto copies = StoreQuery(context, entity::kBookNoteSync,
                QStringLiteral("topicid = %@ and noteid in %@"), { topicid, moved })
                                    .objects();
            for (const auto &copy : copies) {
                // One added space is enough to make the copy differ: "a" becomes "a ", and an
                // empty value becomes " ". The note's own position is left alone.
                const QString pos = copy->value(attr::kMindpos).toString();
                copy->setValue(attr::kMindpos, pos + QStringLiteral(" "));
            }
        }
        // A reference row changes only the `booklist`. The main row also changes the notebook's
        // main book, and only if the source is still that book.
        if (m_reconnectIndexPath.section != 0) {
            m_topic->setBooklist(
                BookSwitchLists::replaceEntry(m_topic->booklist(), source, target, m_topic->localbookmd5()));
        } else if (source == m_topic->localbookmd5()) {
            const auto oldBook = tool->getBookFromMd5(source);
            // The list is normalized against the new main book, so the target is passed here and
            // not the source.
            m_topic->setLocalbookmd5(target);
            m_topic->setBooklist(
                BookSwitchLists::normalized(BookSwitchLists::entries(m_topic->booklist()), target));
            if (oldBook)
                tool->getMyTopicOfBook(oldBook);
        }
        // Marked even when no notes moved, since the notebook's own books may have changed.
        edit.markTopicDirty(topicid);
        if (!edit.commit().isStored())
            return; // told to the user
    }
    // Reached only after a stored commit and with the edit closed, so the panes reread finished
    // data.
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, static_cast<const void *>(this));
}
