// The card editor's paging: the note list and the page geometry, the tiling of pages, the shown
// index and title, previous and next, the zoom command, the layout of the rating control, the
// arrow towards the note line and the toolbar states.
//
// Invariants: pages exist only for the needed range of the scroll position (one at rest, two
// during a scroll); each page's first subview is its card; cards and pages are matched to list
// positions by noteid, so a list must not hold the same note twice.
#include "notes/NoteEditView.h"
#include "notes/TitleEditView.h"

#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NoteArrow.h"
#include "notes/comments/NoteEditHost.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ScrollView.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"

#include <algorithm>
#include <cmath>

namespace {
// scrollViewDidScroll restarts this wait on a page change, so paging quickly through several cards
// tells the other panes about the card the user stops at.
constexpr int kOpenDigestDelayMs = 500;
constexpr int kHashtagsDelayMs = 200;
constexpr qreal kNarrowRatingWidth = 160, kWideRatingWidth = 280, kRatingHeight = 29;

// Without a workspace the editor lays itself out as beside the notebook pane alone.
StudyDisplayMode displayMode()
{
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    return workspace ? workspace->displayMode() : StudyDisplayMode::NotebookOnly;
}

// An index out of range, an empty entry and an entry without a note all give an empty id, so
// callers may pass an unchecked index.
QString noteIdOf(const NoteInfoList &list, int index)
{
    if (index < 0 || index >= list.size() || !list.at(index) || !list.at(index)->note)
        return {};
    return list.at(index)->note->noteid();
}

QString firstNoteId(const DigestView *card)
{
    const std::shared_ptr<CvBookNote> note = card ? card->firstNote() : nullptr;
    return note ? note->noteid() : QString();
}

} // namespace

// ---- Lookups ------------------------------------------------------------------------------------

QRectF NoteEditView::frameForPageAtIndex(int index) const
{
    // Pages lie side by side in content coordinates: at a width of 400, index 2 starts at x = 800.
    // tilepages does the reverse division to get from the offset back to indexes.
    const QRectF b = m_pagesView->bounds();
    return QRectF(index * b.width(), b.y(), b.width(), b.height());
}

// A linear search by noteid. The result is -1 for a null card, a card without a note or a note
// that is no longer in the list; tilepages relies on this to drop such pages.
int NoteEditView::findIndexOfDigest(const DigestView *card) const
{
    const QString id = firstNoteId(card);
    if (m_noteInfoLst.isEmpty() || id.isEmpty())
        return -1;
    for (int i = 0; i < m_noteInfoLst.size(); ++i) {
        if (noteIdOf(m_noteInfoLst, i) == id)
            return i;
    }
    return -1;
}

// Searches the tiled pages, not the list, so null means either that the entry has no note or that
// its page is not built.
DigestView *NoteEditView::findDigestViewOfIndex(int index) const
{
    const QString id = noteIdOf(m_noteInfoLst, index);
    if (id.isEmpty())
        return nullptr;
    for (const auto &page : m_visiblePages) {
        auto *card = dynamic_cast<DigestView *>(page->card());
        if (card && firstNoteId(card) == id)
            return card;
    }
    return nullptr;
}

bool NoteEditView::isDisplayingPageForIndex(int index) const
{
    return findDigestViewOfIndex(index) != nullptr;
}

// Compares the card object, not its noteid: another card with the same note does not count as
// tiled.
bool NoteEditView::isInVisiblePages(const DigestView *card) const
{
    return card
        && std::any_of(m_visiblePages.begin(), m_visiblePages.end(),
            [card](const std::shared_ptr<FlashPageView> &page) { return page->card() == card; });
}

// Null while there is no shown card, or while that card is not on a tiled page.
FlashPageView *NoteEditView::shownPage() const
{
    for (const auto &page : m_visiblePages) {
        if (m_noteEditor && page->card() == m_noteEditor.get())
            return page.get();
    }
    return nullptr;
}

// True while the question side covers the card. A flip view that exists but is hidden means the
// answer side is up.
bool NoteEditView::shownFlipVisible() const
{
    const FlashPageView *page = shownPage();
    return page && page->flipView() && !page->flipView()->isHidden();
}

std::shared_ptr<CvBookNote> NoteEditView::shownNote() const
{
    return m_noteEditor ? m_noteEditor->firstNote() : nullptr;
}

bool NoteEditView::isRegularWide() const
{
    // The desktop reports the regular idiom.
    return bounds().width() >= kNarrowWidth;
}

// ---- The list and the tiling --------------------------------------------------------------------

void NoteEditView::refreshNoteList(const NoteInfoList &list)
{
    // The list is replaced first because findIndexOfDigest searches it. m_noteEditor still holds
    // the card shown before, so its note can be found at its new position.
    m_noteInfoLst = list;
    const QSizeF size = m_pagesView->bounds().size();
    m_pagesView->setContentSize(QSizeF(list.size() * size.width(), size.height()));
    const int index = findIndexOfDigest(m_noteEditor.get());
    if (index >= 0) {
        // The shown note keeps its place on screen: if it moved from position 4 to 2 at a width of
        // 400, the offset becomes 800.
        m_pagesView->setContentOffset(QPointF(index * size.width(), 0));
    } else if (const qreal lastPage = std::max<qreal>(0, (list.size() - 1) * size.width());
               m_pagesView->contentOffset().x() > lastPage) {
        // The shown note left the list and the offset now lies past its end: it settles on the
        // last page, so the index clamped to the new count shows that page's card, not an empty
        // space. Like any list without the shown note, this is no page change of the user's.
        m_lockScrollUpdate = true;
        // With three notes left at a width of 400 the last page starts at 800, so an offset of
        // 1600 comes back to 800. For an empty list lastPage is 0.
        m_pagesView->setContentOffset(QPointF(lastPage, 0));
        m_lockScrollUpdate = false;
    }
    tilepages();
    // The pages were filled before the shown card was chosen: its toolbar follows it now.
    refreshEditable();
}

// Builds a page with an empty card at the origin. Its position and notes come later from
// configurePage.
std::shared_ptr<FlashPageView> NoteEditView::makePage()
{
    const QRectF f = m_pagesView->frame();
    auto page = std::make_shared<FlashPageView>(QRectF(0, 0, f.width(), f.height()));
    auto card = std::make_shared<DigestView>(page->bounds(), m_noteLineMode);
    // The card receives the editor as a plain pointer, which is why tilepages sets it back to null
    // when a card goes.
    card->setNeighborDelegate(this);
    card->setTitleEditor(m_cardTitleEditing.get());
    card->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    page->addSubview(card);
    return page;
}

// Brings pages, index, title, shown card and arrows in line with the list and the scroll offset,
// so both must be set before the call. Pages still in range are reused, which lets it run on each
// scroll step.
void NoteEditView::tilepages()
{
    const int count = int(m_noteInfoLst.size());
    const QRectF B = m_pagesView->bounds();
    const qreal pageWidth = frameForPageAtIndex(m_noteInfoIndex).width();
    // An editor not laid out yet (no width) shows the first page.
    int first = 0, last = 0;
    if (pageWidth > 0) {
        first = int(std::floor(B.x() / pageWidth));
        // The 1 taken off keeps a page at rest from touching its neighbour. At a width of 400,
        // offset 800 gives first 2 and last 1199 / 400 = 2, one page; offset 900 gives 2 and 3,
        // two pages.
        last = int(std::floor((B.x() + B.width() - 1) / pageWidth));
    }
    // Clamping covers a pull past either end: offset -50 gives first -1 and last 0, so only page 0
    // is tiled. For an empty list the range is 0 to -1, so the loop below builds nothing.
    const int from = std::max(first, 0), to = std::min(last, count - 1);

    // Pages outside the range go, with their cards.
    for (auto it = m_visiblePages.begin(); it != m_visiblePages.end();) {
        auto *card = dynamic_cast<DigestView *>((*it)->card());
        const int index = findIndexOfDigest(card);
        // A card whose note left the list has index -1, which is below any from, so it goes here
        // too.
        if (index < from || index > to) {
            (*it)->removeFromSuperview();
            if (card)
                card->setNeighborDelegate(nullptr);
            it = m_visiblePages.erase(it);
        } else {
            ++it;
        }
    }

    // Pages other than the leading one wait here, so the leading page is built and filled before
    // them.
    QList<std::pair<std::shared_ptr<FlashPageView>, int>> later;
    for (int i = from; i <= to; ++i) {
        // A card that is already tiled keeps its content and is only moved. A new list with the
        // same noteid therefore does not refill it.
        if (DigestView *card = findDigestViewOfIndex(i)) {
            ui::View *page = card->superview();
            const QSizeF oldSize = page->frame().size();
            page->setFrame(frameForPageAtIndex(i));
            // Moving a page needs no new card layout, a change of size does. m_lockingTilePages
            // holds that refresh back.
            if (page->frame().size() != oldSize && !m_lockingTilePages)
                card->refresh();
            continue;
        }
        std::shared_ptr<FlashPageView> page = makePage();
        if (i == first) {
            m_pagesView->addSubview(page);
            // The page joins m_visiblePages only after it is filled, since lookups match by the
            // note on its card. The refreshEditable inside configurePage therefore does not see
            // this page yet.
            configurePage(*page, i);
            m_visiblePages.append(page);
        } else {
            later.append({ page, i });
        }
    }
    for (const auto &[page, i] : later) {
        m_pagesView->addSubview(page);
        configurePage(*page, i);
        m_visiblePages.append(page);
    }

    // Integer halves favour the left page: with pages 2 and 3 in view the index is 2. Paging right
    // thus counts once the next page fills the view, paging left as soon as the previous page
    // appears. An empty list gives -1.
    m_noteInfoIndex = std::min(std::max((first + last) / 2, 0), count - 1);

    // The title: "index / count", with the filter on a wide editor and the author's name in a
    // shared notebook.
    QString suffix;
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (m_noteInfoIndex >= 0 && m_noteInfoLst.at(m_noteInfoIndex)
        && m_noteInfoLst.at(m_noteInfoIndex)->note) {
        const QString author = m_noteInfoLst.at(m_noteInfoIndex)->note->author();
        if (!author.isEmpty() && host()) {
            // An author missing from the map gives an empty name, and the title then carries no
            // suffix.
            const QString name
                = host()->userGroupMap().value(author).toMap().value(QStringLiteral("name")).toString();
            if (!name.isEmpty())
                suffix = QStringLiteral(" <%1>").arg(name);
        }
    }
    const QString filter = line ? line->searchFilter() : QString();
    // Filter and suffix go in through one arg call, so a "%4" typed into the filter stays text
    // instead of being replaced by the suffix. An empty list reads "0 / 0".
    const QString title = !filter.isEmpty() && isRegularWide()
        ? QStringLiteral("%1 / %2 (%3)%4").arg(m_noteInfoIndex + 1).arg(count).arg(filter, suffix)
        : QStringLiteral("%1 / %2%3").arg(m_noteInfoIndex + 1).arg(count).arg(suffix);
    m_titleButton->setTitle(title, ui::ControlStateNormal);

    // The card of the shown entry becomes noteEditor. A card no longer on a visible page (the one
    // made with the editor, or one whose page went) forgets the editor, and its page goes.
    if (m_noteEditor && !isInVisiblePages(m_noteEditor.get())) {
        m_noteEditor->setNeighborDelegate(nullptr);
        // The parent goes only if it sits directly in the paging view. A page the loop above
        // already took out has no superview and is left alone.
        if (ui::View *page = m_noteEditor->superview(); page && page->superview() == m_pagesView.get())
            page->removeFromSuperview();
    }
    DigestView *shown = findDigestViewOfIndex(m_noteInfoIndex);
    // The editor shares ownership of the shown card. It is null for an empty list or an entry
    // without a note, so users of m_noteEditor must test it.
    m_noteEditor = shown ? std::static_pointer_cast<DigestView>(shown->sharedFromThis()) : nullptr;
    // A card shown long enough is offered to automatic repetition; a question waits for its flip.
    if (!(isQAMode() && shownFlipVisible()))
        checkRepetition();

    for (const auto &b : { m_prevButton, m_nextButton, m_prevButton2, m_nextButton2 })
        b->setHidden(true);
    if (displayMode() == StudyDisplayMode::DocumentOnly && !m_noteLineMode
        && m_pagesView->bounds().width() >= kNarrowWidth) {
        m_prevButton->setHidden(!(m_noteInfoIndex > 0));
        // Of five notes the last has index 4, and 4 < 4 hides the arrow. With an empty list both
        // arrows stay hidden, as -1 passes neither test.
        m_nextButton->setHidden(!(m_noteInfoIndex < count - 1));
    }
    if (m_markWidth != 0) {
        const void *self = this;
        // Tiling repeats during a scroll, so the pending call is replaced each time and the
        // hashtags follow once tiling pauses. The name must be the same in both calls for the
        // cancel to find it.
        fnd::DelayedCalls::cancel(self, "delayUpdateHashtags", {});
        fnd::DelayedCalls::perform(
            self, "delayUpdateHashtags", {}, kHashtagsDelayMs, [this] { delayUpdateHashtags(); });
    }
}

// Order matters: the card takes its size from the page's new bounds, and createFlip reads the
// question from the card's first note, so the notes must be set before it.
void NoteEditView::configurePage(FlashPageView &page, int index)
{
    page.setFrame(frameForPageAtIndex(index));
    auto *card = dynamic_cast<DigestView *>(page.card());
    if (!card)
        return; // defensive: every page is made with its card
    card->setFrame(page.bounds());
    QList<std::shared_ptr<CvBookNote>> notes;
    if (index >= 0 && index < m_noteInfoLst.size() && m_noteInfoLst.at(index)
        && m_noteInfoLst.at(index)->note)
        notes << m_noteInfoLst.at(index)->note;
    card->setNotes(notes);
    card->refresh();
    // The old question side goes even outside a review, so a refilled page cannot keep the
    // question of another note.
    closeFlip(page);
    if (isQAMode())
        createFlip(page);
    refreshEditable();
}

// ---- Scrolling ----------------------------------------------------------------------------------

void NoteEditView::scrollViewDidScroll(ui::ScrollView *)
{
    // While locked, or outside a window, not even the tiling runs. Whoever sets the lock has to
    // call tilepages afterwards.
    if (m_lockScrollUpdate || !window())
        return;
    const int old = m_noteInfoIndex;
    tilepages();
    if (m_noteInfoIndex == old)
        return;
    endNoteEditMode(true);
    refreshEditable();
    m_testResult->setHidden(true);
    // -1 means no segment is chosen, and testResult ignores it. The rating of the previous card
    // must not appear on this one.
    m_testResult->setSelectedSegmentIndex(-1);
    const std::shared_ptr<CvBookNote> note = shownNote();
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (note && line) {
        const QVariant state = line->reviewNoteStates().value(note->noteid());
        // A card already rated in this review shows its rating again: testResult stored the
        // segment index under the noteid.
        if (state.isValid())
            m_testResult->setSelectedSegmentIndex(state.toInt());
    }
    // With lockDigestPos set the card still changes, but the note line and the other panes are not
    // told.
    if (!note || (line && line->lockDigestPos()))
        return;
    if (line)
        line->setPopupKey(note->noteid());
    if (m_noteLineMode && host())
        host()->refreshNotelineAsync();
    if (!m_lockScrollUpdateProperty) {
        const void *self = this;
        fnd::DelayedCalls::cancel(self, "delayOpenDigest", {});
        fnd::DelayedCalls::perform(
            self, "delayOpenDigest", {}, kOpenDigestDelayMs, [this] { delayOpenDigest(); });
    }
}

// Takes the note shown when the delay ends, not the one shown when it was scheduled.
void NoteEditView::delayOpenDigest()
{
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note)
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    const QVariantMap info { { QStringLiteral("note"), QVariant::fromValue(note) } };
    center.post(displayMode() == StudyDisplayMode::SideBySide ? notif::kFocusNoteInDigestView
                                                              : notif::kChangeSpeechNote,
        self, info);
    if (m_noteLineMode) {
        center.post(notif::kOpenBookDigestView, self,
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() },
                { QStringLiteral("noselect"), false }, { QStringLiteral("nomenu"), true },
                { QStringLiteral("NoteClick"), false } });
    }
}

// Only the offset is moved; m_noteInfoIndex follows when the scroll is reported and the pages are
// tiled. Until then a repeated call aims at the same page.
void NoteEditView::prevNote()
{
    if (m_noteInfoIndex <= 0)
        return;
    m_pagesView->setContentOffset(QPointF((m_noteInfoIndex - 1) * m_pagesView->bounds().width(), 0), true);
}

void NoteEditView::nextNote()
{
    // An empty list stops here too, since its index -1 equals 0 - 1.
    if (m_noteInfoIndex >= int(m_noteInfoLst.size()) - 1)
        return;
    m_pagesView->setContentOffset(QPointF((m_noteInfoIndex + 1) * m_pagesView->bounds().width(), 0), true);
}

void NoteEditView::prevPage()
{
    if (displayMode() == StudyDisplayMode::DocumentOnly && !m_noteLineMode && m_noteInfoIndex > 0)
        prevNote();
}

// The delayed step after a rating arrives here. In another display mode, or in note line mode, the
// rated card therefore stays in place.
void NoteEditView::nextPage()
{
    if (displayMode() == StudyDisplayMode::DocumentOnly && !m_noteLineMode
        && m_noteInfoIndex < int(m_noteInfoLst.size()) - 1)
        nextNote();
}

void NoteEditView::zoomNoteEdit()
{
    // Until the offset is set again it belongs to the old page width: 1200 is page 3 at a width of
    // 400 but page 1 at 800. The lock keeps scroll reports from picking that wrong page.
    m_lockScrollUpdate = true;
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current()) {
        if (workspace->displayMode() == StudyDisplayMode::SideBySide)
            workspace->setDisplayMode(StudyDisplayMode::DocumentOnly);
        else if (workspace->displayMode() == StudyDisplayMode::DocumentOnly)
            workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    }
    const QSizeF size = m_pagesView->bounds().size();
    m_pagesView->setContentSize(QSizeF(m_noteInfoLst.size() * size.width(), size.height()));
    // Tiling was held back, so m_noteEditor is still the card shown before the switch and leads to
    // the right page at the new width.
    const int index = findIndexOfDigest(m_noteEditor.get());
    if (index >= 0)
        m_pagesView->setContentOffset(QPointF(index * size.width(), 0));
    m_lockScrollUpdate = false;
    tilepages();
    const qreal rootWidth = host() ? host()->rootViewWidth() : bounds().width();
    if (rootWidth < kNarrowWidth)
        fnd::NotificationCenter::defaultCenter().post(
            notif::kCancelEditNote, static_cast<const void *>(this));
}

// ---- Layout -------------------------------------------------------------------------------------

void NoteEditView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const qreal CW = m_editFrameView->frame().width(), CH = m_editFrameView->frame().height();
    // Compact titles need both an upright frame and a narrow editor; either one alone keeps the
    // wide control.
    const bool narrow = CH > CW && !isRegularWide();
    if (narrow) {
        // The narrow control sits 20 points left of centre: a frame width of 400 gives x = 120 -
        // 20 = 100.
        m_testResult->setFrame(
            QRectF((CW - kNarrowRatingWidth) * 0.5 - 20, CH - 35, kNarrowRatingWidth, kRatingHeight));
        // The segment order is part of the rating: testResult passes the chosen index, 0 to 2, to
        // the store as the ease.
        m_testResult->setTitle(localized("Hard"), 0);
        m_testResult->setTitle(localized("Good"), 1);
        m_testResult->setTitle(localized("Easy"), 2);
    } else {
        m_testResult->setFrame(
            QRectF((CW - kWideRatingWidth) * 0.5, CH - 35, kWideRatingWidth, kRatingHeight));
        m_testResult->setTitle(localized("HardL"), 0);
        m_testResult->setTitle(localized("GoodL"), 1);
        m_testResult->setTitle(localized("EasyL"), 2);
    }
    layoutCommentEditor();
}

void NoteEditView::setYOff(float yOff)
{
    // Stored before the arrow is tested, so the value is kept even while there is no arrow.
    m_yOff = yOff;
    if (!m_editFrameArrow)
        return;
    // Both edges count as inside: 0 and the full height still show the arrow.
    if (yOff < 0 || yOff > bounds().height()) {
        m_editFrameArrow->setHidden(true);
        return;
    }
    m_editFrameArrow->setHidden(false);
    m_editFrameArrow->setYOff(yOff);
    m_editFrameArrow->setNeedsDisplay();
}

// ---- Toolbar states -----------------------------------------------------------------------------

void NoteEditView::refreshEditable()
{
    // Derives the toolbar from the review mode, the side of the card that is up and the editing
    // rights, so it has to run again when one of them changes. Here review includes browsing;
    // isQAMode is the narrower test.
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const bool review = line && line->reviewMode() != 0;
    const qreal CW = m_editFrameView->frame().width(), CH = m_editFrameView->frame().height();
    const qreal L = m_longLan ? 20 : 0;
    const bool flipVisible = shownFlipVisible();

    if (review) {
        const bool qa = isQAMode();
        m_questionButton->setHidden(true);
        if (m_flipButton)
            m_flipButton->setHidden(!qa);
        setQuestionAlpha(0);
        if (qa) {
            // The book switch belongs to the answer side; a question stops the note's audio.
            m_bookButton->setFrame(QRectF(CW - 106 - L, CH - 40, 50, 40));
            m_bookButton->setHidden(flipVisible);
            CvAudioPlayer &player = audioPlayer();
            if (flipVisible && !player.currentPlay().isEmpty())
                player.stopPlay();
        } else {
            m_bookButton->setFrame(QRectF(CW - 56 - L, CH - 40, 50, 40));
            m_bookButton->setHidden(false);
        }
    } else {
        m_questionButton->setHidden(flipVisible);
        if (m_flipButton)
            m_flipButton->setHidden(!flipVisible);
        m_bookButton->setHidden(true);
        m_questionMark->setTitle(
            flipVisible ? QStringLiteral("→ A ") : QStringLiteral("→ Q "), ui::ControlStateNormal);
        setQuestionAlpha(1);
    }

    NoteEditHost *h = host();
    // A question side in view switches editing off, whatever the rights say.
    const bool E = NoteEditability::isEditable(nullptr) && !flipVisible;
    // The edit button stands in for the editing tools, so it hides when they are available.
    m_editButton->setHidden((h && h->readerForumMode()) || E);
    for (const auto &b : { m_listButton, m_speechButton, m_markButton })
        b->setHidden(E || !review);
    const std::shared_ptr<CvBookNote> note = shownNote();
    // Tagging needs the general right and the right to this note; the other tools below ask for
    // the general one alone.
    m_tagButton->setHidden(!(E && NoteEditability::isEditable(note.get())));
    for (const auto &b : { m_imageButton, m_audioButton, m_commentButton, m_moreButton, m_paintButton })
        b->setHidden(!E);
    // The comment button may widen for its "Done" title: what would overlap it hides.
    const QRectF comment = m_commentButton->frame();
    // This must follow the loop above, which may show these buttons again. With the comment button
    // at x = 60, one at 120 stays while the width is 50 (edge 110) and hides at 70 (edge 130).
    for (const auto &b : { m_audioButton, m_paintButton }) {
        if (b->frame().x() < comment.x() + comment.width())
            b->setHidden(true);
    }
}
