// What a click, a right click and a double click mean inside a row, the hit tests that find the
// label and character under a point, the fold button and the row's audio button.
//
// Delayed steps are armed on the cell (cancelled before they are armed again) and hold the cell
// weakly: a row the table dropped meanwhile runs none of them.
#include "mindmap/MindMapNotifications.h"
#include "outline/DigestTableViewCell.h"

#include "base/views/CvUILabel.h"
#include "base/views/NoteEditability.h"
#include "base/views/STTweetLabel.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/AudioButton.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"
#include "platform/uikit/Window.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QByteArray kDelayUpdateHit = QByteArrayLiteral("delayUpdateHit");
const QByteArray kDelayShowBookTips = QByteArrayLiteral("delayShowBookTips");
const QByteArray kUnlockDoubleClick = QByteArrayLiteral("unlockDoubleClick");
const QByteArray kDelayRecoverBorder = QByteArrayLiteral("delayRecoverBorder:");
const QByteArray kDelayOpenBookDigest = QByteArrayLiteral("delayOpenBookDigest:");
const QByteArray kCheckAudioPlayTimer = QByteArrayLiteral("checkAudioPlayTimer:");
const QByteArray kOpenMenu = QByteArrayLiteral("openMenuAtRect:");

constexpr qreal kClickedBorder = 4;
// The resting width of a link's border, put back after a click has widened it.
constexpr qreal kLinkBorder = 1.5;

// True when `point` (in `from`) lies on `view`, shown, its bounds widened by dx and dy.
bool lies(const ui::View &from, const QPointF &point, const ui::View *view, qreal dx, qreal dy)
{
    // A missing or hidden view is never hit. The widening is in the view's own coordinates, so dx
    // = 3 and dy = 10 accept a point 3 outside the sides or 10 above and below.
    if (!view || view->isHidden())
        return false;
    return view->bounds().adjusted(-dx, -dy, dx, dy).contains(from.convertPointTo(point, view));
}

// Calls the label's block for the hot word under `point` (label coordinates); false when none.
bool tapHotWord(const STTweetLabel &label, const QPointF &point)
{
    // A label without a block can't handle the click, so it reports false and the row goes on
    // looking.
    if (!label.bounds().contains(point) || !label.detectionBlock())
        return false;
    const int index = label.characterIndexAtPoint(point);
    if (index < 0)
        return false;
    for (const HotWordRecord &r : label.hotWordsList()) {
        // The range is half open: a word at location 5 with length 3 covers the characters 5, 6
        // and 7.
        if (index >= r.location && index < r.location + r.length) {
            // The block gets both the stored word and the text as the label shows it, since the
            // two may differ.
            label.detectionBlock()(
                r.hotWord, label.text().mid(r.location, r.length), r.protocol, r.location, r.length);
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Clicks ---------------------------------------------------------------------------------------

void DigestTableViewCell::tapCell(const QPointF &p, bool menu, int menuDelayMs)
{
    // The steps are tried in order: hot word, linked note, page badge, menu, and at last opening
    // the book. The first three may replace or redirect what a plain click would do.
    if (!m_note)
        return;
    const auto weak = std::weak_ptr<ui::View>(weak_from_this());
    // Wraps a step so that it runs on the cell if it still exists. What a step needs must be
    // captured by value, because the click is long over by then.
    const auto later = [weak](auto step) {
        return [weak, step] {
            if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
                step(*cell);
        };
    };
    // Armed before anything else, so the row becomes selected even when a hot word takes the click
    // and the method returns early.
    fnd::DelayedCalls::cancel(this, kDelayUpdateHit, {});
    fnd::DelayedCalls::perform(this, kDelayUpdateHit, {}, kUpdateHitDelayMs,
        later([](DigestTableViewCell &cell) { cell.delayUpdateHit(); }));

    // A hashtag or a link word in a comment handles the click itself. The hot-word label reports
    // no taps of its own, so the row finds the character and the hot word around it.
    const QPointF q = convertPointTo(p, m_highlightView.get());
    // Only the container's direct children are searched, and the first label that handles the
    // point ends the click.
    for (const auto &child : m_noteContainer->subviews()) {
        auto *label = dynamic_cast<STTweetLabel *>(child.get());
        if (label && tapHotWord(*label, m_highlightView->convertPointTo(q, label)))
            return;
    }

    // A link to another note stands for that note (its own note when it is gone).
    std::shared_ptr<CvBookNote> m = m_note;
    // The map goes from note id to the view that shows the link. From here on m is the note the
    // click stands for, while m_note stays the row's own.
    for (auto it = m_linkNotesMap.cbegin(); it != m_linkNotesMap.cend(); ++it) {
        ui::View *view = it.value().get();
        if (!view || !view->bounds().contains(convertPointTo(p, view)))
            continue;
        CvModelTool *tool = CvModelTool::sharedInstance();
        if (const auto linked = tool ? tool->getNoteFromId(it.key()) : nullptr)
            m = linked;
        // The thick border is brief feedback. The timer is keyed by the linked note's id, so
        // clicking two links gives each its own timer, and it holds the view weakly because the
        // row may be rebuilt before it fires.
        view->layer()->setBorderWidth(kClickedBorder);
        const std::weak_ptr<ui::View> weakView = it.value();
        fnd::DelayedCalls::cancel(this, kDelayRecoverBorder, it.key());
        fnd::DelayedCalls::perform(this, kDelayRecoverBorder, it.key(), kRecoverBorderMs, [weakView] {
            if (const auto v = weakView.lock())
                v->layer()->setBorderWidth(kLinkBorder);
        });
        break;
    }

    auto &center = fnd::NotificationCenter::defaultCenter();
    const bool inNotebook = m_tableView && !m_tableView->currTopic().isEmpty();
    // The click stays in the notebook while editing, when it means the row's own note, or when the
    // linked note belongs to a group. A link to a note without a group goes on to the book
    // instead.
    if (inNotebook
        && (m_tableView->isEditing() || m->noteid() == m_note->noteid() || !m->groupnoteid().isEmpty())) {
        // A 20 by 20 box round the click in table coordinates; openMenuAtRect takes its centre as
        // the clicked point.
        const QRectF r = convertRectTo(QRectF(p - QPointF(10, 10), QSizeF(20, 20)), m_tableView);
        center.post(notif::kActiveDigestNote, this,
            { { QStringLiteral("noteid"), m->noteid() }, { QStringLiteral("topicid"), m->topicid() } });
        if (lies(*this, p, m_pageNoView.get(), 0, 0)) {
            // The tips point at the badge in window coordinates (the notebook pane's view is not
            // reachable from here; the pane converts from the window).
            m_delayShowBookTipInfo = { { QStringLiteral("note"), QVariant::fromValue(m_note) },
                { QStringLiteral("bookmd5"), m_note->bookmd5() },
                { QStringLiteral("rect"), m_pageNoView->convertRectTo(m_pageNoView->bounds(), nullptr) } };
            // The tips wait so that a second click can still cancel them, which doubleClick does
            // first. A click on the badge ends here and opens no menu.
            fnd::DelayedCalls::cancel(this, kDelayShowBookTips, {});
            fnd::DelayedCalls::perform(this, kDelayShowBookTips, {}, kBookTipsDelayMs,
                later([](DigestTableViewCell &cell) { cell.delayShowBookTips(); }));
            return;
        }
        if (menu && NoteEditability::isEditable(nullptr) && !m_tableView->isEditing()) {
            fnd::DelayedCalls::cancel(this, kOpenMenu, {});
            // Without a delay the menu opens at once. With one, doubleClick has time to cancel it,
            // so a double click doesn't flash the menu.
            if (menuDelayMs <= 0)
                openMenuAtRect(r);
            else
                fnd::DelayedCalls::perform(this, kOpenMenu, {}, menuDelayMs,
                    later([r](DigestTableViewCell &cell) { cell.openMenuAtRect(r); }));
        }
        return;
    }

    // Outside a notebook, or a link to an ordinary note: open the note in its book.
    m_lockDoubleClick = true;
    // While the lock is set, a second click can't start the title edit in a row whose note is just
    // being opened in its book. A new click restarts the time.
    fnd::DelayedCalls::cancel(this, kUnlockDoubleClick, {});
    fnd::DelayedCalls::perform(this, kUnlockDoubleClick, {}, kUnlockDoubleClickMs,
        later([](DigestTableViewCell &cell) { cell.m_lockDoubleClick = false; }));
    // A running note edit is called off before the book is opened.
    center.post(notif::kCancelEditNote, this);
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The layout changes only if the note's book is found; otherwise the panes stay as they are,
    // though the request to open is still sent.
    if (tool && tool->getBookFromMd5(m->bookmd5())) {
        if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
            workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    }
    const QVariantMap info { { QStringLiteral("noteid"), m->noteid() },
        { QStringLiteral("topicid"), m->topicid() }, { QStringLiteral("noselect"), false },
        { QStringLiteral("focus"), true }, { QStringLiteral("delay"), 0.8 },
        { QStringLiteral("checkBook"), true } };
    // Replaces an open that is still waiting, whether it came from here, commentNote or
    // gotoHighlight.
    fnd::DelayedCalls::cancel(this, kDelayOpenBookDigest, {});
    fnd::DelayedCalls::perform(this, kDelayOpenBookDigest, {}, kOpenBookDigestDelayMs,
        later([info](DigestTableViewCell &cell) { cell.delayOpenBookDigest(info); }));
}

void DigestTableViewCell::delayUpdateHit()
{
    // In editing mode the marks come from the table's set of selected notes, so a click must not
    // move the single selection.
    if (!m_tableView || m_tableView->isEditing())
        return;
    m_tableView->setSelIndexPath(m_tableView->indexPathForCell(this));
    // A select type other than 0 makes updateHit choose the note look instead of the selection
    // frame.
    m_tableView->setSelectType(1);
    // Every visible row is refreshed, not just this one, so that the row selected before loses its
    // look. The cast passes over cells of other kinds.
    for (ui::TableViewCell *cell : m_tableView->visibleCells()) {
        if (auto *row = dynamic_cast<DigestTableViewCell *>(cell))
            row->updateHit();
    }
}

void DigestTableViewCell::delayShowBookTips()
{
    // The map was filled at the time of the click, so the badge's rectangle is the one that was
    // clicked.
    fnd::NotificationCenter::defaultCenter().post(mindmap::kShowBookTips, this, m_delayShowBookTipInfo);
}

void DigestTableViewCell::doubleClick(const QPointF &p)
{
    if (!m_note)
        return;
    // The first click may have armed the tips or the menu, and both would get in the way of what
    // the double click opens.
    fnd::DelayedCalls::cancel(this, kDelayShowBookTips, {});
    fnd::DelayedCalls::cancel(this, kOpenMenu, {});
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    const ui::View *board = host ? host->workspaceView() : nullptr;
    if (!board)
        board = window();
    const bool wide = board && board->bounds().width() >= kNarrowBoardWidth;
    // Editing in place needs a board that is wide enough, no lock, an editable note and a label
    // under the point. The badge is excluded. The hit test stands last because it overwrites the
    // recorded click.
    if (!lies(*this, p, m_pageNoView.get(), 0, 0) && wide && !m_lockDoubleClick
        && NoteEditability::isEditable(m_note.get()) && checkTapCharIndex(p)) {
        armEditNoteTitle(0);
        return;
    }
    // With the notebook alone on screen, a note that has a place in a book leads to that place. In
    // all other cases the note itself is opened.
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (!m_note->noteidOnBook().isEmpty() && workspace
        && workspace->displayMode() == StudyDisplayMode::NotebookOnly)
        gotoHighlight();
    else
        commentNote();
}

// Takes a point in table coordinates and returns true only if an edit was armed, so the caller
// knows whether the point was used.
bool DigestTableViewCell::startEditAtPoint(const QPointF &point)
{
    if (!m_tableView || !m_note || !m_tableView->bounds().contains(point)
        || !NoteEditability::isEditable(m_note.get()))
        return false;
    const QPointF c = m_tableView->convertPointTo(point, this);
    // A successful hit test leaves the label and character recorded for the edit armed below.
    if (lies(*this, c, m_pageNoView.get(), 0, 0) || !checkTapCharIndex(c))
        return false;
    armEditNoteTitle(kStartEditDelayMs);
    return true;
}

// ---- Hit tests ------------------------------------------------------------------------------------

void DigestTableViewCell::resetLastClick()
{
    m_lastLabelClick.reset();
    m_lastLabelClickIndex = 0;
    m_lastNoteSubIndex = 0;
}

// Finds the label under the point and records it with its number and the character position. The
// tests go from the excerpt to the title, the comment prompt and last the numbered sub-labels; the
// first hit wins.
bool DigestTableViewCell::checkTapCharIndex(const QPointF &p)
{
    // Clearing first means that a miss leaves no trace of an earlier click.
    resetLastClick();
    CvUILabel *hit = nullptr;
    int subIndex = 0;
    // In the compact look the excerpt label is the one place that counts; a point anywhere else is
    // a miss.
    if (!m_noteLabelMin->isHidden()) {
        if (!lies(*this, p, m_highlightLabelMin.get(), 0, 0))
            return false;
        hit = m_highlightLabelMin.get();
        subIndex = 1;
    } else if (lies(*this, p, m_highlightLabel.get(), 3, 3)) {
        hit = m_highlightLabel.get();
        subIndex = 2;
    } else if (lies(*this, p, m_noteLabel.get(), 3, 10)) {
        hit = m_noteLabel.get();
        subIndex = 1;
    } else if (lies(*this, p, m_commentLabelPrompt.get(), 3, 3)) {
        m_lastLabelClick = m_commentLabelPrompt;
        // The prompt has no text of its own to click into, so it gets a number counted from the
        // notes, and the character stays 0: with two notes the number is 5.
        m_lastNoteSubIndex = int(m_note ? m_note->notes().size() : 0) + 3;
        return true;
    } else {
        // Sorting fixes the order of the search. The areas are widened by 3 points and can
        // overlap, in which case the lowest number wins.
        QList<int> numbers = m_subLabelMap.keys();
        std::sort(numbers.begin(), numbers.end());
        for (int number : std::as_const(numbers)) {
            auto *label = dynamic_cast<CvUILabel *>(m_subLabelMap.value(number).get());
            if (label && lies(*this, p, label, 3, 3)) {
                hit = label;
                subIndex = number;
                break;
            }
        }
        if (!hit)
            return false;
    }
    m_lastLabelClickIndex = checkTapCharIndex(convertPointTo(p, hit), *hit);
    m_lastLabelClick = std::static_pointer_cast<ui::Label>(hit->sharedFromThis());
    m_lastNoteSubIndex = subIndex;
    return true;
}

ui::AttributedString DigestTableViewCell::attributedTextOfLabel(const ui::Label &label, qreal *height) const
{
    const qreal width = label.bounds().width();
    if (label.text().isEmpty() && !label.hasAttributedText()) {
        // An empty label is measured as if it held one letter, so its height is that of one line
        // and not zero.
        if (height)
            *height = heightFromString(QStringLiteral("T"), label.font(), width).height();
        return {};
    }
    const ui::AttributedString text = label.attributedText();
    // The 4 points taken off are the inset of the bounding measure.
    if (height)
        *height = boundingHeightForWidth(width, text).height() - 4;
    return text;
}

// Lays the text out again as the label draws it, finds the line at the point's height and then the
// character in that line. A label without text gives 0.
int DigestTableViewCell::checkTapCharIndex(const QPointF &point, const ui::Label &label) const
{
    if (label.text().isEmpty() && !label.hasAttributedText())
        return 0;
    const ui::AttributedString text = label.attributedText();
    if (text.string().isEmpty())
        return 0;
    // One layout answers both the text's height (where the label centres it) and the character
    // under the point: the lines a label of this font and width draws.
    const QFont base = label.font();
    QString s = text.string();
    // QTextLayout breaks lines at the separator, not at a newline. One character replaces one, so
    // positions in the copy match those in the label's text.
    s.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(s, base);
    QList<QTextLayout::FormatRange> formats;
    for (const ui::AttributedString::Run &r : text.runs()) {
        // Runs that use the label's own font without kerning need no format, because the layout
        // already starts from that font.
        if (r.attributes.font.value_or(base) != base || r.attributes.kern != 0)
            formats.append({ r.start, r.length, ui::TextFormats::charFormat(r.attributes, base, QColor()) });
    }
    layout.setFormats(formats);
    QTextOption option(ui::TextFormats::qtAlignment(ui::TextAlignment::Natural));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal width = label.bounds().width();
    // A label that has no width yet is laid out as if it were practically unlimited, which avoids
    // breaking after each character.
    const ui::TextMeasure::Lines lines
        = ui::TextMeasure::layOutLines(layout, text, width > 0 ? width : 1e7, 1e7, 0, false);
    if (lines.lineY.isEmpty())
        return 0;
    // The height a bounding measure gives (rounded up to even points), without its inset.
    const qreal h = 2 * std::ceil(lines.height / 2);
    // Takes off the space above centred text. In a label 60 high with h = 34 that is 13 - 2 = 11,
    // so a click at 20 falls at 9 in the text. Text taller than the label starts at the top, hence
    // the lower bound of 0.
    const qreal y = point.y() - std::max<qreal>(0, (label.bounds().height() - h) / 2 - 2);
    int row = 0;
    // Picks the last line whose top is not below the point. With tops at 0 and 17, a y of 9 gives
    // the first line and 17 the second; points above or below the text fall to the first or last
    // line.
    while (row + 1 < lines.lineY.size() && y >= lines.lineY.at(row + 1))
        ++row;
    const QTextLine line = layout.lineAt(row);
    // The nearest boundary between characters (never inside a surrogate pair).
    const int index = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    // The upper bound is the size itself, which stands for the position after the last character.
    return std::clamp(index, 0, int(s.size()));
}

// ---- The fold button ------------------------------------------------------------------------------

void DigestTableViewCell::levelClick()
{
    if (!m_note || !m_tableView)
        return;
    // The fold reloads this row: the table may let go of the cell before this returns.
    const auto keep = shared_from_this();
    const std::shared_ptr<CvBookNote> note = m_note;
    // The edit is opened before the fold and committed after the children are closed, so that the
    // whole toggle is covered by it.
    EditCommit edit(QStringLiteral("mindmapToggle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    // The fold commits inside and may rebuild this row: keep to locals from here on.
    DigestTableView *table = m_tableView;
    table->expandOrCollapseNote(note);
    // Tested after the toggle, so this runs when the note has just been folded. Unfolding leaves
    // the children as they are, which shows one level at a time.
    if (note->mindclose())
        closeAllChildren(note);
    edit.commit();
}

// Folds a note and then its children, level by level. A note without children is left untouched,
// so leaves are not marked as folded.
void DigestTableViewCell::closeAllChildren(const std::shared_ptr<CvBookNote> &note)
{
    if (!note || note->mindlinks().isEmpty())
        return;
    // Set before the children are visited: a child already folded is skipped, so links that lead
    // back to this note can't make the recursion endless.
    note->setMindclose(true);
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    // The links are ids joined by bars, and empty parts are dropped: "a||b" gives a and b. An id
    // whose note can't be found is passed over.
    for (const QString &id : note->mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const auto child = tool->getNoteFromId(id);
        if (child && !child->mindclose())
            closeAllChildren(child);
    }
}

// ---- The audio button -----------------------------------------------------------------------------

void DigestTableViewCell::mediaBtnClicked(ui::View *sender)
{
    // Reacts to the row's own button while its view is shown. layoutSubviews hides that view in
    // the full look and for notes without audio.
    if (!m_note || sender != m_mediaBtn.get() || m_mediaView->isHidden())
        return;
    const QStringList audio = m_note->getAudioLst();
    if (audio.isEmpty())
        return;
    // checkAudioPlayTimer chooses the player by the same rule, and the two must agree, or the
    // check would watch a player that isn't playing this note.
    CvAudioPlayer &player = m_tableView ? m_tableView->audioPlayer() : CvAudioPlayer::sharedInstance();
    player.playStopAudioList(audio, m_note);
    // The button takes its playing look whether the call started or stopped the sound. The check
    // armed below puts the play icon back if the player names none of this note's recordings.
    m_mediaBtn->startSpin();
    m_mediaBtn->setImage(
        ui::Image::imageNamed(QStringLiteral("pause60.png")).imageWithTintColor(tintColor()));
    scheduleAudioCheck();
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // With both panes on screen, the book also moves to the note's place while the recording
    // plays.
    if (workspace && workspace->displayMode() == StudyDisplayMode::SideBySide)
        gotoHighlight();
}

// Arms a single check. The repetition comes from checkAudioPlayTimer calling this again, so the
// polling ends by itself when the sound stops or the cell is gone.
void DigestTableViewCell::scheduleAudioCheck()
{
    m_audioCheckRunning = true;
    const auto weak = std::weak_ptr<ui::View>(weak_from_this());
    fnd::DelayedCalls::cancel(this, kCheckAudioPlayTimer, {});
    fnd::DelayedCalls::perform(this, kCheckAudioPlayTimer, {}, kAudioCheckMs, [weak] {
        if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
            cell->checkAudioPlayTimer();
    });
}

void DigestTableViewCell::checkAudioPlayTimer()
{
    CvAudioPlayer &player = m_tableView ? m_tableView->audioPlayer() : CvAudioPlayer::sharedInstance();
    const QString playing = player.currentPlay();
    // The recording is compared with this note's own list, so a row stops spinning when another
    // note's audio takes over the same player, and also when the cell has lost its note.
    if (m_note && !playing.isEmpty() && m_note->getAudioLst().contains(playing)) {
        scheduleAudioCheck();
        return;
    }
    m_mediaBtn->stopSpin();
    m_mediaBtn->setImage(ui::Image::imageNamed(QStringLiteral("play60.png")).imageWithTintColor(tintColor()));
    // Drops a check that may have been armed by another click, so that none is pending once the
    // flag says the polling has ended.
    fnd::DelayedCalls::cancel(this, kCheckAudioPlayTimer, {});
    m_audioCheckRunning = false;
}
