/*
 * Shows a note or a link as a card, with a line and number badges tying it to its place on the
 * page. setUp makes the frame view that holds the content, a fill adds the views, and
 * clearResource drops them while the number, offsets and focus stay, so fillResource can fill
 * again. setFrameYOff places the frame, line and badges together, and setXoff goes through it.
 * Link rows, hot words and drops leave the card as notifications. View members are null while the
 * card is not filled, so methods check them first.
 */
#include "notes/FootNoteView.h"

#include "base/HotWordScanner.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvUILabel.h"
#include "base/views/CvUIScrollImageView.h"
#include "base/views/FlatUIKit.h"
#include "base/views/STTweetLabel.h"
#include "model/CvBookNote.h"
#include "model/HotLinkAddress.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteFrameView.h"
#include "notes/LineView.h"
#include "notes/NoteLineHost.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"

#include <QPainter>

namespace {

// Separate names let stopWatchingAudio cancel the watch without dropping a link row's pending
// open.
const QByteArray kWatchAudio = QByteArrayLiteral("watchAudio");
const QByteArray kOpenLink = QByteArrayLiteral("openLink");

void post(const FootNoteView *card, const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(card), info);
}

} // namespace

FootNoteView::FootNoteView(std::shared_ptr<CvBookNote> note, const QRectF &frame)
    : ui::View(frame)
    , m_bookNote(std::move(note))
{
    // setUp comes first because setFrameYOff uses m_noteFrameView unchecked. The offset of -10
    // puts the line's level at 0, so a line is 1 point high until the card is placed.
    setUp();
    fillNote(false);
    setFrameYOff(-10, 10000);
}

FootNoteView::FootNoteView(const NoteLineLink &link, const QRectF &frame)
    : ui::View(frame)
    , m_bookLink(link)
{
    setUp();
    fillLink(false);
    setFrameYOff(-10, 10000);
}

FootNoteView::~FootNoteView()
{
    // The frame view may outlive the card for a moment (a pending hit test, an animation): it no
    // longer reaches the card, and nothing the card armed runs.
    m_noteFrameView->setNoteView(nullptr);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void FootNoteView::setUp()
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    m_noteFrameView = std::make_shared<FootNoteFrameView>();
    m_noteFrameView->setNoteView(this);
    addSubview(m_noteFrameView);
}

bool FootNoteView::hasResource() const
{
    return m_lineView != nullptr;
}

void FootNoteView::fillResource()
{
    if (m_bookNote)
        fillNote(true);
    else
        fillLink(true);
}

void FootNoteView::clearResource()
{
    // This is a copy of the list, since removing a view changes the frame view's own. The line
    // view is removed separately, and resetting it is what makes hasResource() false.
    const auto subviews = m_noteFrameView->subviews();
    for (const auto &view : subviews)
        view->removeFromSuperview();
    m_noteFrameView->setBackView(nullptr);
    m_noteFrameView->setClipsToBounds(true);
    m_backView.reset();
    if (m_lineView)
        m_lineView->removeFromSuperview();
    m_lineView.reset();
    // The badges go with the views: a freed card far from the visible part shows no number on
    // the page either.
    for (auto *badge : { &m_badge, &m_badgeOnBook }) {
        if (*badge)
            (*badge)->removeFromSuperview();
        badge->reset();
    }
    m_titleLabel.reset();
    m_titleBand.reset();
    m_audio.reset();
    m_mediaImageView.reset();
    m_userBadge.reset();
    m_append.reset();
    m_thumbnail.reset();
    m_commentViews.clear();
    m_linkRows.clear();
    // Emptied with the views: a height never depends on the buttons of earlier fills.
    m_btnMap.clear();
}

bool FootNoteView::loadingOver() const
{
    if (m_bookNote)
        return true;
    // Only a foot-note link with a fragment waits for contents; contents that are set but empty
    // count as loaded.
    return !(m_bookLink.type == NoteLineLink::Type::FootNote && m_bookLink.hasFragment
        && !m_bookLink.contents.has_value());
}

QImage FootNoteView::blendedImage(const QImage &image)
{
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();
    // Multiplying by white changes nothing, so the image is returned as it is. Otherwise each
    // channel of an opaque pixel is scaled: 200 under a blend value of 128 becomes about 100, and
    // black stays black.
    if (image.isNull() || blend == RgbaColor::white())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(out.rect(), toQColor(blend));
    return out;
}

RgbaColor FootNoteView::noteColour() const
{
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    return m_bookNote ? m_bookNote->highlightColor(background) : background;
}

bool FootNoteView::syncMode() const
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const std::shared_ptr<NoteLineHost> host = line ? line->host() : nullptr;
    return host && host->noteLineSyncMode();
}

// ---- Placement, numbering, focus ------------------------------------------------------------

void FootNoteView::setFrameYOff(float yOff, float maxHeight)
{
    m_frameYOff = yOff;
    m_maxHeight = maxHeight;
    QRectF f = m_noteFrameView->frame();
    f.moveTop(yOff);
    m_noteFrameView->setFrame(f);
    if (m_badge) {
        QRectF b = m_badge->frame();
        b.moveTop(yOff + m_style.badgeTop);
        m_badge->setFrame(b);
    }
    if (!m_lineView)
        return;
    // c is the level 10 points below the frame's top. An offset of 30 gives 40 and a line from
    // -0.5 to 40.5; an offset of -50 gives -40 and a flipped line from -40.5 to 0.5. The half
    // point at each end keeps the height at 1 or more.
    const qreal c = yOff + 10;
    QRectF line = m_lineView->frame();
    if (c < 0) {
        m_lineView->setFlip(true);
        line = QRectF(line.x(), c - 0.5, line.width(), 1 - c);
    } else {
        m_lineView->setFlip(false);
        line = QRectF(line.x(), -0.5, line.width(), c + 1);
    }
    m_lineView->setFrame(line);
    if (m_badgeOnBook) {
        const std::shared_ptr<NoteLineViewController> owner = noteLine();
        const std::shared_ptr<NoteLineHost> host = owner ? owner->host() : nullptr;
        const ui::View *reader = host ? host->noteLineReaderView() : nullptr;
        // xoff is the anchor's x less the reader view's width. The column's cards start at the
        // reader's right edge only when the reader ends there; a lone reader runs on under the
        // column, so the anchor is found in the reader itself, not by the card's own place.
        qreal anchorX = m_xoff;
        // With a reader 800 wide and an anchor at x 300, m_xoff is -500; 800 - 500 gives 300
        // again, which is then converted to the card's coordinates.
        if (reader)
            anchorX = convertPointFrom(QPointF(reader->bounds().width() + m_xoff, 0), reader).x();
        // The badge goes to the line's end at the anchor, near y 0: offsets of 30 and -50 give
        // tops of -10.5 and -9.5.
        const qreal y = c < 0 ? line.y() + line.height() - 10 : line.y() - 10;
        m_badgeOnBook->setFrame(QRectF(anchorX + line.x(), y, m_style.badgeSize, m_style.badgeSize));
        // A page badge whose anchor lies outside the reader's view is not shown over its edge.
        bool inside = false;
        if (reader) {
            const QRectF r = m_badgeOnBook->convertRectTo(m_badgeOnBook->bounds(), reader);
            inside = reader->bounds().contains(r);
        }
        // Alpha is used because openFootBadge and closeFootBadge own the hidden flag. With no
        // reader the badge stays at alpha 0.
        m_badgeOnBook->setAlpha(inside ? 1 : 0);
    }
    m_lineView->setNeedsDisplay();
}

void FootNoteView::setXoff(float xoff)
{
    // The page badge's place depends on this offset, so the layout runs again with the last
    // values.
    m_xoff = xoff;
    setFrameYOff(m_frameYOff, m_maxHeight);
}

void FootNoteView::setNumber(int number)
{
    m_number = number;
    if (!hasResource())
        return;
    // A badge lock keeps closed badges closed, but their text is still updated, so the number is
    // right once they open.
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (!(line && line->badgeLock()))
        openFootBadge();
    for (ui::BadgeView *badge : { m_badge.get(), m_badgeOnBook.get() }) {
        if (!badge)
            continue;
        badge->setText(QString::number(number));
        badge->setFrame(QRectF(badge->frame().topLeft(), badge->sizeThatFits({})));
        badge->setFrame(QRectF(badge->frame().topLeft(), QSizeF(m_style.badgeSize, m_style.badgeSize)));
    }
}

void FootNoteView::closeFootBadge()
{
    for (ui::BadgeView *badge : { m_badge.get(), m_badgeOnBook.get() }) {
        if (badge)
            badge->setHidden(true);
    }
}

void FootNoteView::openFootBadge()
{
    for (ui::BadgeView *badge : { m_badge.get(), m_badgeOnBook.get() }) {
        if (badge)
            badge->setHidden(false);
    }
}

bool FootNoteView::badgesShown() const
{
    return m_badge && !m_badge->isHidden();
}

void FootNoteView::setFocus(bool focus)
{
    m_focus = focus;
    // The focus border is on the back view and the drop border on the frame view, so clearing one
    // leaves the other. The colour is set only with focus, as a width of 0 draws none.
    if (m_backView) {
        m_backView->layer()->setBorderWidth(focus ? m_style.focusBorderWidth : 0);
        if (focus)
            m_backView->layer()->setBorderColor(
                toQColor(RgbaColor::mix(noteColour(), RgbaColor::black(), m_style.badgeShare)));
    }
    if (m_append)
        m_append->setHidden(!focus);
}

ui::View *FootNoteView::hitTest(const QPointF &point, const ui::Event *event)
{
    // setFrameYOff can move the frame view outside the card's own bounds, so when the ordinary
    // search finds nothing the card searches again by the frame view's place. A hidden card gets
    // no second search.
    if (ui::View *hit = ui::View::hitTest(point, event); hit || isHidden())
        return hit;
    if (!isUserInteractionEnabled() || alpha() <= 0.01)
        return nullptr;
    const QRectF frame = m_noteFrameView->frame();
    // The audio button is tried before the frame test, so it can be hit even where it reaches
    // outside the frame.
    if (m_audio && !m_audio->isHidden()
        && m_noteFrameView->convertRectTo(m_audio->frame(), this).contains(point))
        return m_audio.get();
    if (frame.contains(point)) {
        const auto subviews = m_noteFrameView->subviews();
        // Later subviews lie on top, so the walk runs backwards. Only buttons, hot-word labels and
        // scrolling images take the touch themselves; elsewhere it falls to the frame view, which
        // runs the card's tap.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            ui::View *v = it->get();
            if (v->isHidden() || !v->isUserInteractionEnabled())
                continue;
            const bool kind = dynamic_cast<ui::Button *>(v) || dynamic_cast<STTweetLabel *>(v)
                || dynamic_cast<CvUIScrollImageView *>(v);
            if (!kind || !m_noteFrameView->convertRectTo(v->frame(), this).contains(point))
                continue;
            const QPointF inside = convertPointTo(point, v);
            if (ui::View *hit = v->hitTest(inside, event))
                return hit;
            return v;
        }
        return m_noteFrameView.get();
    }
    return nullptr;
}

// ---- Actions ----------------------------------------------------------------------------------

void FootNoteView::playOrStopAudio()
{
    if (!m_bookNote)
        return;
    CvAudioPlayer &player = m_player ? *m_player : CvAudioPlayer::sharedInstance();
    player.playStopAudioList(m_bookNote->getAudioLst(), m_bookNote);
    // Ending the earlier watch first leaves one pending check however often this is called. The
    // watch starts after a stop too, since watchAudio is what stills the speaker.
    stopWatchingAudio();
    m_audioWatching = true;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kWatchAudio, {}, m_style.audioWatchMs, [this] { watchAudio(); });
}

void FootNoteView::watchAudio()
{
    if (!m_audioWatching)
        return;
    CvAudioPlayer &player = m_player ? *m_player : CvAudioPlayer::sharedInstance();
    const QString current = player.currentPlay();
    const bool playing = !current.isEmpty() && m_bookNote && m_bookNote->getAudioLst().contains(current);
    // The check re-arms itself until the audio has ended or the views are gone. While nothing
    // plays and the speaker is still, it goes on, so a late start is picked up; a card refilled
    // during playback is animated again at the next check.
    if (playing && m_mediaImageView && !m_mediaImageView->isAnimating()) {
        QList<ui::Image> frames;
        for (int i = 0; i < 4; ++i)
            frames << speakerImage(i);
        m_mediaImageView->setAnimationImages(frames);
        m_mediaImageView->setAnimationDuration(m_style.speakerCycle);
        m_mediaImageView->setAnimationRepeatCount(0);
        m_mediaImageView->startAnimating();
    } else if (!playing && m_mediaImageView && m_mediaImageView->isAnimating()) {
        m_mediaImageView->stopAnimating();
        m_mediaImageView->setAnimationImages({});
        m_mediaImageView->setImage(speakerImage(-1));
        stopWatchingAudio();
        return;
    } else if (!playing && !m_mediaImageView) {
        // The views were freed: nothing left to animate.
        stopWatchingAudio();
        return;
    }
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kWatchAudio, {}, m_style.audioWatchMs, [this] { watchAudio(); });
}

void FootNoteView::stopWatchingAudio()
{
    m_audioWatching = false;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kWatchAudio, {});
}

bool FootNoteView::speakerAnimating() const
{
    return m_mediaImageView && m_mediaImageView->isAnimating();
}

void FootNoteView::clickLink(const ui::Button &button)
{
    // A button not in the map gives null and is ignored. The ids are copied into info now, so
    // clearing the map before the delay ends does not matter.
    const std::shared_ptr<CvBookNote> linked = m_btnMap.value(&button);
    if (!linked)
        return;
    QVariantMap info { { QStringLiteral("noteid"), linked->noteid() },
        { QStringLiteral("topicid"), linked->topicid() }, { QStringLiteral("noselect"), false } };
    if (!linked->startpage().isValid())
        info.insert(QStringLiteral("MindMap"), true);
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kOpenLink, {}, m_style.linkRowDelayMs,
        [this, info] { post(this, notif::kOpenBookDigestView, info); });
}

void FootNoteView::appendComment()
{
    if (const std::shared_ptr<NoteLineViewController> line = noteLine())
        line->setEditingFootNoteView(sharedFromThis());
}

void FootNoteView::hotWordTapped(int hotWord, const QString &text)
{
    // As with the card's own tap, a non-zero review mode blocks hot words. Outside review, a
    // tapped handle posts nothing.
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    if (line && line->reviewMode() != 0)
        return;
    if (hotWord == HotWordHashtag)
        post(this, notif::kUpdateSearch, { { QStringLiteral("text"), text } });
    else if (hotWord == HotWordLink) {
        // A note's text comes from other devices and shared notebooks: only web addresses open.
        const QUrl address = HotLinkAddress::addressToOpen(text);
        if (address.isValid())
            post(this, notif::kWebDownload, { { QStringLiteral("url"), address.toString() } });
    }
}

// ---- Drops ------------------------------------------------------------------------------------

CvUIDragProcess *FootNoteView::checkDragging(const QVariantMap &info)
{
    // Link cards refuse drops. The frame view's frame is tested, not the card's bounds, because it
    // is the part that moves with the offset; returning this names the card as the drop target.
    if (!m_bookNote)
        return nullptr;
    const QPointF p = convertPointFrom(info.value(ui::DragInfo::kLocation).toPointF(), nullptr);
    if (!m_noteFrameView->frame().contains(p))
        return nullptr;
    m_dropMarked = true;
    m_noteFrameView->layer()->setBorderWidth(m_style.focusBorderWidth);
    m_noteFrameView->layer()->setBorderColor(m_style.dropBorder);
    return this;
}

void FootNoteView::exitDragging(const QVariantMap &)
{
    m_dropMarked = false;
    m_noteFrameView->layer()->setBorderWidth(0);
}

bool FootNoteView::performDragOperation(const QVariantMap &info)
{
    if (!m_bookNote)
        return false;
    // The mark is cleared before the post, so observers find the card already unmarked.
    exitDragging(info);
    // Observers get a copy of the info with the receiving note added and the draggingFromSelection
    // entry left out; the caller's map is unchanged.
    QVariantMap drop = info;
    drop.insert(QStringLiteral("note"), QVariant::fromValue(m_bookNote));
    drop.remove(QStringLiteral("draggingFromSelection"));
    post(this, notif::kDragToNote, drop);
    return true;
}
