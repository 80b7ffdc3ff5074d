// The reader pane's saved arrangement of readers per notebook ("BookViewStatus" in the UI status)
// and the replay of a recorded drawing over the readers.
#include "study/CvUIDetailViewController.h"

#include "drawing/HighlightViewController.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/ValueText.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"

#include <algorithm>
#include <utility>

namespace {
// The value under this key is a map from topic id to an entry holding "multiview_settings",
// "booklocations" and "bookindex". Saving and loading must agree on these names.
const QString kBookViewStatus = QStringLiteral("BookViewStatus");
// Names the delayed start of a replay. perform and cancel must pass the same target, name and
// argument for a pending start to be found.
const QByteArray kStartReplay = QByteArrayLiteral("playActionList");
constexpr int kReplayStartMs = 200;

// Returns an empty map for a reader with no book or no md5. The caller appends it all the same, so
// that list positions keep matching reader slots.
QVariantMap locationEntry(const BookViewController &reader)
{
    QVariantMap entry;
    const std::shared_ptr<CvBook> book = reader.currBook();
    if (!book || book->md5real().isEmpty())
        return entry;
    entry.insert(QStringLiteral("md5"), book->md5real());
    if (const std::optional<BookLocation> &at = reader.currBookLocation()) {
        if (at->currpage.isValid())
            entry.insert(QStringLiteral("currpage"), at->currpage);
        if (at->currpageoff.isValid())
            entry.insert(QStringLiteral("currpageoff"), at->currpageoff);
        if (at->currpagepercent.isValid())
            entry.insert(QStringLiteral("currpagepercent"), at->currpagepercent);
    }
    return entry;
}

} // namespace

// ---- Each notebook's arrangement ---------------------------------------------------------------

void CvUIDetailViewController::saveBookViewStatus()
{
    const std::shared_ptr<BookViewController> active = m_bookViewController;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!active || !tool)
        return;
    const QString topicid = active->currTopicId();
    // stored stays untouched as the baseline for the comparisons below, while the changes go into
    // the copy, status.
    const QVariantMap stored = tool->getUiStatus().value_or(QVariantMap());
    QVariantMap status = stored;
    const QVariant storedLayouts = stored.value(kBookViewStatus);
    QVariantMap layouts = storedLayouts.toMap();
    if (m_bookViewControllers.size() <= 1) {
        // The reader's place goes into its book's settings, so the book opens there alone too.
        active->keepReadingPlace();
        status.insert(QStringLiteral("bookviewmode"), active->viewmode());
        // With the entry gone, loadBookViewStatusFromTopicId finds no locations for this notebook
        // and goes back to one reader.
        if (!topicid.isEmpty())
            layouts.remove(topicid);
    } else if (!topicid.isEmpty()) {
        QVariantMap entry;
        // Must come before the loop: what gets saved is m_multiviewSettings as it stands after
        // this call.
        normalizedShares();
        QVariantList shares;
        for (double share : m_multiviewSettings)
            shares.append(share);
        entry.insert(QStringLiteral("multiview_settings"), shares);
        QVariantList locations;
        // Stays 0, the front slot, unless the loop finds the active reader further along. With
        // three readers and the last one active, "bookindex" becomes 2 beside three locations.
        int activeSlot = 0;
        for (int k = 0; k < int(m_bookViewControllers.size()); ++k) {
            const auto &reader = m_bookViewControllers.at(k);
            locations.append(locationEntry(*reader));
            reader->keepReadingPlace();
            if (reader == active)
                activeSlot = k;
        }
        entry.insert(QStringLiteral("booklocations"), locations);
        entry.insert(QStringLiteral("bookindex"), activeSlot);
        layouts.insert(topicid, entry);
    }
    // Compared by their text forms: an unchanged arrangement writes nothing.
    if (!storedLayouts.isValid()
        || fnd::ValueText::text(QVariant(layouts)) != fnd::ValueText::text(storedLayouts))
        status.insert(kBookViewStatus, layouts);
    // A changed "bookviewmode" is enough to cause a write, even when the layouts are the same.
    if (status != stored)
        tool->setUiStatus(status);
    // Runs even when the status was not written, because keepReadingPlace may have changed the
    // books' settings.
    EditCommit::save();
}

void CvUIDetailViewController::storeReadingPlaces()
{
    // Without this check, a lone reader with no book would make saveBookViewStatus drop the
    // notebook's saved arrangement.
    if (m_bookViewController && m_bookViewController->currBook())
        saveBookViewStatus();
}

void CvUIDetailViewController::loadBookViewStatusFromTopicId(const QString &topicid)
{
    const CvModelTool *tool = CvModelTool::sharedInstance();
    const QVariantMap status = tool ? tool->getUiStatus().value_or(QVariantMap()) : QVariantMap();
    // A missing key at any level yields an empty map, so an unknown notebook ends up with no
    // shares and a single reader.
    const QVariantMap entry = status.value(kBookViewStatus).toMap().value(topicid).toMap();
    QList<double> shares;
    for (const QVariant &share : entry.value(QStringLiteral("multiview_settings")).toList())
        shares.append(share.toDouble());
    // Replaced even when the list is empty, so the previous notebook's shares don't carry over,
    // and set before setMultiViewCount changes the readers.
    m_multiviewSettings = shares;
    // Only the number of locations is used here; the saved books and pages are not applied in this
    // method.
    const QVariantList locations = entry.value(QStringLiteral("booklocations")).toList();
    if (locations.size() < 2) {
        setMultiViewCount(1);
        return;
    }
    setMultiViewCount(int(std::min<qsizetype>(locations.size(), kMaxReaders)));
    // The active reader opens the notebook's book: it moves to the slot it was saved in.
    bool ok = false;
    const int slot = entry.value(QStringLiteral("bookindex")).toInt(&ok);
    // The upper bound is the actual number of readers, since the count may have been capped above.
    // For slot 2, readers A, B, C with A active become C, B, A; m_bookViewController still points
    // to A.
    if (ok && slot > 0 && slot < int(m_bookViewControllers.size())
        && m_bookViewControllers.front() == m_bookViewController) {
        std::swap(m_bookViewControllers.front(), m_bookViewControllers.at(size_t(slot)));
        if (isViewLoaded())
            layoutReader();
    }
}

// ---- Replaying a drawing -----------------------------------------------------------------------

void CvUIDetailViewController::playActionList(const QVariantList &actions, double timestamp)
{
    // The replay runs over the pane's main reader, held weakly: a reader closed meanwhile stops it.
    const std::weak_ptr<DrawingHost> reader
        = m_bookViewController ? m_bookViewController->drawingHost() : std::weak_ptr<DrawingHost>();
    // A replay that already exists, paused or running, takes the new list at once, without the
    // delayed start.
    if (m_actionsPlayController) {
        m_actionsPlayController->playDrawActionList(actions, timestamp, reader);
        return;
    }
    m_actionsPlayController = std::make_shared<HighlightViewController>();
    m_actionsPlayController->setBookViewController(reader);
    if (isViewLoaded()) {
        const std::shared_ptr<ui::View> &layer = m_actionsPlayController->view();
        layer->setFrame(view()->bounds());
        layer->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        // The layer covers the whole pane, so it must let touches through to the readers beneath.
        layer->setUserInteractionEnabled(false);
        ui::View *line = fNoteLineController->view();
        // Inserting below the note line keeps that line visible above the drawing, but works only
        // while both share this parent view.
        if (line->superview() == view())
            view()->insertSubviewBelow(layer, line);
        else
            view()->addSubview(layer);
    }
    // The new layer starts a moment later, from where the sound has got to by then.
    const qint64 asked = fnd::Clock::monotonicMs();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kStartReplay, {});
    // timestamp is in seconds and the clock in milliseconds: a start asked for at 12.0 that fires
    // 230 ms later plays from 12.23. stopActionList clears the controller, hence the check inside.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kStartReplay, {}, kReplayStartMs,
        [this, actions, timestamp, asked, reader] {
            if (m_actionsPlayController)
                m_actionsPlayController->playDrawActionList(
                    actions, timestamp + double(fnd::Clock::monotonicMs() - asked) / 1000, reader);
        });
}

void CvUIDetailViewController::pauseActionList()
{
    // The controller and its layer are kept, so the next playActionList call reuses them.
    if (m_actionsPlayController)
        m_actionsPlayController->stopPlayDrawActionList();
}

void CvUIDetailViewController::stopActionList()
{
    // Cancelled before the early return, so no pending start outlives the stop.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kStartReplay, {});
    // The member is emptied first, so the next playActionList builds a new controller, while the
    // local pointer keeps the old one alive until its view is removed.
    const std::shared_ptr<HighlightViewController> replay = std::exchange(m_actionsPlayController, nullptr);
    if (!replay)
        return;
    replay->stopPlayDrawActionList();
    replay->view()->removeFromSuperview();
}
