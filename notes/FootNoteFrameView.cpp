/*
 * Turns a finished touch on a card into one delayed action. touchesBegan lays a highlight on the
 * back view, touchesEnded and touchesCancelled take it off, and only an ended touch goes on
 * through doTapLater to doTap. doTap reads the card's note or link when it runs, and acts through
 * the line's host and posted notifications. The delayed call is keyed by this object's address,
 * which the destructor uses to cancel it.
 */
#include "notes/FootNoteFrameView.h"

#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/NoteLineHost.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

const QByteArray kDoTap = QByteArrayLiteral("doTap");

void post(const FootNoteFrameView *sender, const QString &name, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(sender), info);
}

} // namespace

FootNoteFrameView::FootNoteFrameView(const QRectF &frame)
    : ui::View(frame)
{
    setUserInteractionEnabled(true);
    setClipsToBounds(true);
}

FootNoteFrameView::~FootNoteFrameView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void FootNoteFrameView::showTouchHighlight()
{
    if (!m_backView)
        return;
    auto highlight = std::make_shared<ui::View>(m_backView->bounds());
    highlight->setBackgroundColor(m_style.touchHighlight);
    highlight->setUserInteractionEnabled(false);
    m_backView->addSubview(highlight);
}

void FootNoteFrameView::clearTouchHighlight()
{
    // Every subview of the back view counts as highlight, here and in touchHighlighted(), so
    // nothing else may be added to it; stacked highlights go together.
    if (!m_backView)
        return;
    const auto subviews = m_backView->subviews();
    for (const auto &view : subviews)
        view->removeFromSuperview();
}

bool FootNoteFrameView::touchHighlighted() const
{
    return m_backView && !m_backView->subviews().isEmpty();
}

void FootNoteFrameView::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    showTouchHighlight();
    ui::View::touchesBegan(touches, event);
}

void FootNoteFrameView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    clearTouchHighlight();
    ui::View::touchesEnded(touches, event);
    doTapLater();
}

void FootNoteFrameView::touchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    clearTouchHighlight();
    ui::View::touchesCancelled(touches, event);
}

void FootNoteFrameView::doTapLater()
{
    const void *self = this;
    // Dropping the pending call first restarts the delay, so two requests within it run doTap
    // once.
    fnd::DelayedCalls::cancel(self, kDoTap, {});
    fnd::DelayedCalls::perform(self, kDoTap, {}, m_style.tapDelayMs, [this] { doTap(); });
}

bool FootNoteFrameView::tapPending() const
{
    return fnd::DelayedCalls::pendingCount(static_cast<const void *>(this)) > 0;
}

void FootNoteFrameView::doTap()
{
    FootNoteView *card = m_noteView;
    if (!card)
        return;
    // A non-zero review mode blocks the tap. A card with no line has no mode to check and no host,
    // yet its notifications are still posted.
    const std::shared_ptr<NoteLineViewController> line = card->noteLine();
    if (line && line->reviewMode() != 0)
        return;
    const std::shared_ptr<NoteLineHost> host = line ? line->host() : nullptr;
    // A note takes precedence over the link, and the host gets the focus note before the editor is
    // asked for.
    if (const std::shared_ptr<CvBookNote> &note = card->bookNote()) {
        if (host)
            host->noteLineSetFocusNote(note);
        post(this, notif::kPopupEditNote,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("hasNoteLine"), true } });
        return;
    }
    const NoteLineLink &link = card->bookLink();
    switch (link.type) {
    case NoteLineLink::Type::LaunchURL:
        post(this, notif::kWebDownload, { { QStringLiteral("url"), link.url } });
        post(this, notif::kCancelEditNote);
        post(this, notif::kCancelPopupLink);
        break;
    case NoteLineLink::Type::ScrollTo:
        if (host)
            host->noteLineOpenPdfPage(link.pageNo);
        post(this, notif::kCancelEditNote);
        post(this, notif::kCancelPopupLink);
        break;
    // The popup is itself the result here, so unlike the other two link types nothing is
    // cancelled.
    case NoteLineLink::Type::FootNote:
        post(this, notif::kPopupLink, { { QStringLiteral("linkKey"), link.key } });
        break;
    }
}
