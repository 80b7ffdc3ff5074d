// The title and the excerpt of the card's note retyped in place: the box opens over the page's
// element (scrolled into view first) and what was typed is stored when it closes.
#include "outline/DigestView.h"
#include "outline/DigestViewTitleEditor.h"

#include "base/views/CoachingCounters.h"
#include "base/views/NoteEditability.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteTextEdit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/WebView.h"

DigestView::BoxPlacement DigestView::titleBoxPlacement(const QRectF &r, qreal viewHeight)
{
    const qreal below = viewHeight - (r.y() + r.height());
    if (below >= 0)
        return { r, 0 };
    // Never so far that the title's top leaves the view.
    const qreal d = float(qMin(-below, r.y()));
    return { r.translated(0, -d), d };
}

DigestView::BoxPlacement DigestView::highlightBoxPlacement(const QRectF &r, qreal viewHeight)
{
    BoxPlacement out { r, 0 };
    const qreal room = viewHeight - (r.y() + r.height());
    if (room < 20) {
        out.scroll = 20 - room;
        out.rect.translate(0, -out.scroll);
    }
    if (out.rect.y() < 0) {
        out.rect.setHeight(out.rect.height() + out.rect.y());
        out.rect.moveTop(0);
    }
    return out;
}

void DigestView::delayedContentOffset(qreal y)
{
    setContentOffsetY(y);
    // The page may still move while it settles: the same offset again twice.
    for (int ms : { 200, 500 }) {
        const QByteArray action = "delaySetContentOffset" + QByteArray::number(ms);
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), action, {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), action, {}, ms, [this, y] { setContentOffsetY(y); });
    }
}

std::optional<QRectF> DigestView::titleBoxRect(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return std::nullopt;
    // Without a page the title shows in the label at its fixed place.
    if (!m_webView)
        return titleRect();
    const auto page = titleOffset(note->noteid());
    if (!page)
        return std::nullopt;
    const BoxPlacement p = titleBoxPlacement(toView(*page), bounds().height());
    if (p.scroll != 0 && innerScrollView())
        delayedContentOffset(innerScrollView()->contentOffset().y() + p.scroll);
    return p.rect;
}

std::optional<QRectF> DigestView::highlightBoxRect(const std::shared_ptr<CvBookNote> &note)
{
    if (!note || !m_webView)
        return std::nullopt;
    const auto page = highlightOffset(note->noteid());
    if (!page)
        return std::nullopt;
    const BoxPlacement p = highlightBoxPlacement(toView(*page), bounds().height());
    if (p.scroll != 0 && innerScrollView())
        delayedContentOffset(innerScrollView()->contentOffset().y() + p.scroll);
    return p.rect;
}

void DigestView::openBox(const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode)
{
    if (!m_titleEditor)
        return;
    m_writing = true;
    // Around a page element the box takes 10 points more above and below.
    m_titleEditor->beginTitleEdit(
        *this, note, m_webView ? rect.adjusted(0, -10, 0, 10) : rect, highlightMode);
}

void DigestView::editNoteTitle(const std::shared_ptr<CvBookNote> &note)
{
    if (const auto r = titleBoxRect(note))
        openBox(note, *r, false);
}

void DigestView::editNoteHighlight(const std::shared_ptr<CvBookNote> &note)
{
    if (const auto r = highlightBoxRect(note))
        openBox(note, *r, true);
}

void DigestView::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    const bool first = note->notetitle().isEmpty();
    if (!NoteTextEdit::setTitle(*note, text).changed)
        return;
    if (first)
        CoachingCounters::raise(CoachingTask::NoteTitle);
    // A title on a note without comments: the next new note asks for its title first.
    if (!note->notetitle().isEmpty() && note->notes().isEmpty())
        fnd::UserDefaults::standardUserDefaults().setBool(true, kLastTitleFirstKey);
    afterTextStored(note);
}

void DigestView::setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (note && NoteTextEdit::setExcerpt(*note, text).changed)
        afterTextStored(note);
}

void DigestView::afterTextStored(const std::shared_ptr<CvBookNote> &note)
{
    refresh();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "resetScroll", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "resetScroll", {}, 100, [this] { resetScroll(); });
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshNoteView", {});
    // The note is stored and dated already (NoteTextEdit): the other panes are only told, so the
    // date is not set a second time outside the edit's commit.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "refreshNoteView", {}, 200, [this, note] {
        post(notif::kReloadDigestNotes,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("command"), QStringLiteral("modify") } });
        EditCommit::tellPanes(
            StoreChange { StoreChange::Note, note->topicid() }, static_cast<const void *>(this));
    });
}

void DigestView::setTitleHighlight()
{
    if (const auto note = firstNote(); note && m_webView)
        setNoteTitle(m_webView->selectedText(), note);
}

bool DigestView::canPerformAction(const QString &action) const
{
    if (action == QLatin1String("copy"))
        return true;
    if (action == QLatin1String("setTitleHighlight")) {
        const auto note = firstNote();
        return NoteEditability::isEditable(nullptr) && note && note->highlight_pic().isEmpty();
    }
    return false;
}

void DigestView::editOver()
{
    m_writing = false;
    m_editingExcerptPicture = false;
    ui::ScrollView *scroll = innerScrollView();
    if (!scroll)
        return;
    qreal y = scroll->contentOffset().y();
    if (y + scroll->bounds().height() > scroll->contentSize().height())
        y = scroll->contentSize().height() - scroll->bounds().height();
    if (y < 0)
        y = 0;
    scroll->setContentOffset(QPointF(scroll->contentOffset().x(), y), true);
}
