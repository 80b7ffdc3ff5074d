// The outline row's comment area: one view per comment item, laid out from y = 5 exactly as
// getNoteHeight2 counts the items, so the filled area matches the measured row. Pictures and
// rendered rich comments come from the outline's picture cache or load in the background under
// their cache key; a delivery for a row that left the window changes nothing but its pending
// entry. Audio comments play through the outline's player and follow it every 0.2 s.
#include "base/views/CvThemeColors.h"
#include "outline/DigestTableViewCell.h"

#include "base/AppServices.h"
#include "base/HotWordScanner.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/media/MediaQueryOperation.h"
#include "base/media/PaintClipImages.h"
#include "base/views/CvUILabel.h"
#include "base/views/CvUIScrollImageView.h"
#include "base/views/STTweetLabel.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/TextHelpers.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/HotLinkAddress.h"
#include "model/ModelNotifications.h"
#include "notes/comments/AudioButton.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextFormats.h"

#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

using namespace ui;

// HTML line break as it occurs in stored text notes. fillNoteContainer turns it into a newline
// before the text is tested for emptiness, measured and shown.
const QString kBreak = QStringLiteral("<br/>");
// Label under which the progress tick is scheduled. Cancelling goes by the button's address and
// not by this label.
const QByteArray kAudioTick = QByteArrayLiteral("checkAudioPlayTimer2:");
constexpr int kAudioTickMs = 200;
// Must stay equal to the constant of the same name used by getNoteHeight2. If only one changes,
// rich link text is laid out taller or shorter than the row has room for.
constexpr qreal kLinkTextCap = 200;

qreal screenScale()
{
    // Without running services the scale is 1, so pictures are then requested at their size in
    // points.
    AppServices *services = AppServices::current();
    return services ? services->getMainScreenScale() : 1;
}

QSizeF sizeValue(const QVariant &value)
{
    // Other types, including a missing value, give a default QSizeF, which is -1 by -1 and not 0
    // by 0. Callers therefore test for width() > 0 before they divide or scale.
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize)
        return value.toSizeF();
    return {};
}

// The item's RTF as display text at font scale 1.2; nothing when absent or unreadable.
std::optional<AttributedString> rtfText(const QVariant &rtf, const QFont &base)
{
    const QByteArray data = rtf.toByteArray();
    if (data.isEmpty())
        return std::nullopt;
    QTextDocument document;
    if (!rtf::RtfReader::read(data, &document))
        return std::nullopt;
    // The 1.2 scale is also used when the row is measured. Both must change together, or rich text
    // no longer fits its measured height.
    return attributedStringWithFontScale(TextFormats::read(document, base), 1.2);
}

void setShadow(View &view)
{
    // Used for link pictures and for pictures cut from a page, to lift them off the row's
    // background.
    Layer *layer = view.layer();
    layer->setShadowColor(Qt::black);
    layer->setShadowOpacity(0.5);
    layer->setShadowRadius(2);
    layer->setShadowOffset(QSizeF(1, 1));
}

Image playImage(const char *name)
{
    // The tint is read at each call, so a button that gets a new image after a theme change takes
    // the new colour.
    return Image::imageNamed(QString::fromLatin1(name))
        .imageWithTintColor(toQColor(InterfaceTheme::defaultTintColor()));
}

} // namespace

// Rebuilds the per-item lookup maps and adds one view per visible item, with y as the running top
// edge. It does not remove earlier subviews from m_noteContainer, so the container has to be empty
// before a refill or old and new views overlap. A null note leaves the maps empty and adds
// nothing.
void DigestTableViewCell::fillNoteContainer(const std::shared_ptr<CvBookNote> &note)
{
    m_linkNotesMap.clear();
    m_subLabelMap.clear();
    // The timers are found through m_audioButtons, so this must run before that list is cleared.
    // It also runs before the null check, so a cell that loses its note stops ticking.
    stopAudioTimers();
    // The keys are raw button addresses. Stale entries could match a new button allocated at the
    // same address and give it the wrong sound.
    m_audioHashes.clear();
    m_audioButtons.clear();
    if (!note)
        return;
    qreal y = 5;
    const QVariantList items = note->notes();
    for (int i = 0; i < items.size(); ++i) {
        // The key follows the item's position in the whole list, skipped items included: the third
        // item has i = 2 and key 5, even if the first two showed nothing.
        const int n = i + 3;
        // getNoteHeight2 passes its items through the same translation. Both must look at the
        // translated form, or they could take different branches for one item.
        const QVariantMap item = CvBookNote::transLinkNote(items[i].toMap());
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("HtmlNote")) {
            if (item.value(QStringLiteral("html")).toString().isEmpty())
                continue;
            const auto v = addHtmlSubNote(item, *note, y);
            // Items shown only as a rendered picture are left out of m_subLabelMap; those carrying
            // RTF are entered.
            if (item.contains(QStringLiteral("rtf")))
                m_subLabelMap.insert(n, v);
            y += v->frame().height();
        } else if (type == QLatin1String("TextNote")) {
            QString text = CvBookNote::itemText(item);
            text.replace(kBreak, QStringLiteral("\n"));
            if (text.isEmpty())
                continue;
            const auto v = addTextSubNote(text, *note, y);
            m_subLabelMap.insert(n, v);
            y += v->frame().height();
        } else if (type == QLatin1String("LinkNote")) {
            addLinkSubNote(item, *note, n, &y);
        } else if (type == QLatin1String("PaintNote")) {
            // A flashcard's occlusion mask takes no room, yet its picture may be the question part.
            const bool mask = item.contains(QStringLiteral("multiquestionindices"));
            const auto v = addPaintSubNote(item, *note, y, mask);
            // addPaintSubNote places the picture 5 below y, so the extra 10 leaves 5 above and 5
            // below it.
            if (!mask)
                y += v->frame().height() + 10;
        } else if (type == QLatin1String("AudioNote")) {
            // A 30 point button in a 40 point slot, with 5 above and below; getNoteHeight2 adds
            // the same 40.
            auto button = std::make_shared<AudioButton>(QRectF(8, y + 5, 30, 30));
            // The handler is stored in the button itself. A strong reference here would make the
            // button own itself and never be freed, and a strong cell reference would keep the row
            // alive through its own subview.
            const std::weak_ptr<AudioButton> weakButton = button;
            const std::weak_ptr<View> weakCell = weak_from_this();
            button->addTarget(
                [weakButton, weakCell](Control &, Event *) {
                    const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock());
                    if (const auto b = weakButton.lock(); b && cell)
                        cell->playAudio(*b);
                },
                ControlEventTouchUpInside);
            m_audioHashes.insert(button.get(), item.value(QStringLiteral("audio")).toString());
            m_audioButtons.append(button);
            m_noteContainer->addSubview(button);
            y += 40;
        }
    }
}

// Shows the part of another note that this item links to, either a picture (q_hpic) or text
// (q_htext). The y pointer moves only when one of these is present; otherwise the function returns
// with y and the maps unchanged. Text 50 high at y = 5 sits at 15 and leaves y at 75, a growth of
// height + 20. A picture 100 high sits at 20 and leaves y at 135, a growth of height + 30.
void DigestTableViewCell::addLinkSubNote(const QVariantMap &item, const CvBookNote &note, int index, qreal *y)
{
    const QString targetId = item.value(QStringLiteral("noteid")).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The target may be null, for example when there is no model tool. The stored part is still
    // shown then, but current and merged both stay false.
    const auto target = tool ? tool->getNoteFromId(targetId) : nullptr;
    const bool merged = target && !target->groupnoteid().isEmpty();
    bool current = false;
    bool picture = false;
    std::shared_ptr<View> v;
    if (item.contains(QStringLiteral("q_hpic"))) {
        const QVariantMap part = item.value(QStringLiteral("q_hpic")).toMap();
        *y += 10;
        v = addPaintSubNote(part, note, *y, false);
        setShadow(*v);
        // current means that the stored part is still the target's own highlight, compared by
        // paint hash here and by text in the other branch.
        current = target
            && part.value(QStringLiteral("paint")).toString()
                == target->highlight_pic().value(QStringLiteral("paint")).toString();
        picture = true;
    } else if (item.contains(QStringLiteral("q_htext"))) {
        const QString part = item.value(QStringLiteral("q_htext")).toString();
        *y += 10;
        current = target && part == target->highlight_text();
        // An unreadable RTF falls back to the plain text part, which is what the row measured.
        const auto rich = item.contains(QStringLiteral("rtf"))
            ? rtfText(item.value(QStringLiteral("rtf")), m_noteLabel2->font())
            : std::nullopt;
        if (rich)
            v = addRtfSubNote(*rich, note, *y, true);
        else
            v = addTextSubNote(part, note, *y);
        // Only the text of merged targets is entered in m_subLabelMap; for other links the tap
        // area in m_linkNotesMap is the way back to the target.
        if (merged)
            m_subLabelMap.insert(index, v);
    } else {
        return;
    }
    const QRectF f = v->frame();
    // The transparent area reaches 5 points beyond the content on each side. It goes below the
    // content, so hot words in a label stay on top of it.
    auto tapArea = std::make_shared<View>(f.adjusted(-5, -5, 5, 5));
    tapArea->setBackgroundColor(Qt::transparent);
    tapArea->setAutoresizingMask(AutoresizingFlexibleWidth);
    m_noteContainer->insertSubviewBelow(tapArea, v.get());
    // The thin bar marks parts that are the target's current highlight or belong to a merged
    // target. Its colour is mixed from the theme's text and background colours.
    if (current || merged) {
        auto bar = std::make_shared<View>(QRectF(f.x() - 14, f.y(), 3, f.height()));
        bar->setBackgroundColor(toQColor(RgbaColor::mix(
            InterfaceTheme::defaultTextColor(), InterfaceTheme::defaultBackgroundColor(), 0.3)));
        m_noteContainer->insertSubviewAbove(bar, v.get());
    }
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    // The arrow is shown for targets that are not merged, unless a study pane is in syncmode;
    // having no pane counts as not in syncmode. Its 25 point square sits at the right edge,
    // centred vertically, and the 12.5 radius makes it a circle.
    if (!(host && host->syncmode()) && !merged) {
        auto arrow = std::make_shared<ImageView>(
            QRectF(f.x() + f.width() - 25, f.y() + (f.height() - 25) / 2, 25, 25));
        arrow->setImage(playImage("right50"));
        arrow->layer()->setCornerRadius(12.5);
        arrow->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.8));
        m_noteContainer->insertSubviewAbove(arrow, v.get());
    }
    *y += f.height() + (picture ? 10 : 0);
    *y += 10;
    m_linkNotesMap.insert(targetId, tapArea);
}

std::shared_ptr<STTweetLabel> DigestTableViewCell::addTextSubNote(
    const QString &text, const CvBookNote &, qreal y)
{
    // Height is measured with m_noteLabel2's font and width, the same ones getNoteHeight2 reads,
    // while the label's own frame takes its width from the container less 8 on each side. Changing
    // the measuring width here alone would break the match with the row height.
    const QFont font = m_noteLabel2->font();
    const qreal width = m_noteLabel2->frame().width();
    // The attributed flag decides which half of the result is valid to use: text when set, plain
    // otherwise. Measuring and assigning below must follow the same choice.
    const DisplayText shown = highlightTextAttribute(text, font);
    const qreal h = shown.attributed ? boundingHeightForWidth(width, shown.text).height()
                                     : heightFromString(shown.plain, font, width).height();
    auto label = std::make_shared<STTweetLabel>(QRectF(8, y, m_noteContainer->frame().width() - 16, h));
    label->setTextSelectable(false);
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    if (shown.attributed)
        label->setAttributedText(shown.text);
    else
        label->setText(shown.plain);
    label->setBackgroundColor(Qt::transparent);
    label->setAutoresizingMask(AutoresizingFlexibleWidth);
    // The block lives in the label, which the cell's container owns, so it holds the cell weakly
    // to avoid a cycle.
    const std::weak_ptr<View> weakCell = weak_from_this();
    label->setDetectionBlock([weakCell](int hotWord, const QString &string, const QString &, int, int) {
        if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock()))
            cell->hotWordTapped(hotWord, string);
    });
    m_noteContainer->addSubview(label);
    return label;
}

std::shared_ptr<STTweetLabel> DigestTableViewCell::addRtfSubNote(
    const AttributedString &text, const CvBookNote &note, qreal y, bool limitHeight)
{
    qreal h = boundingHeightForWidth(m_noteLabel2->frame().width(), text).height();
    // Link text is capped, so 260 points of rich text become 200. An HtmlNote passes false and
    // keeps its full height.
    if (limitHeight)
        h = std::min(h, kLinkTextCap);
    // An empty string goes through addTextSubNote to get a label with the usual font, colours and
    // hot word handling. The height and text it set are then replaced.
    auto label = addTextSubNote(QString(), note, y);
    QRectF f = label->frame();
    f.setHeight(h);
    label->setFrame(f);
    label->setAttributedText(text);
    return label;
}

void DigestTableViewCell::hotWordTapped(int hotWord, const QString &text)
{
    // A tap must not take the user out of a flashcard review.
    if (const StudyPaneQuestions *host = StudyPaneQuestions::current(); host && host->reviewMode())
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (hotWord == HotWordLink) {
        // A link that yields an empty address is dropped without a notification. Kinds other than
        // links and hashtags are ignored as well.
        const QUrl address = HotLinkAddress::addressToOpen(text);
        if (!address.isEmpty())
            center.post(notif::kWebDownload, static_cast<const void *>(this),
                { { QStringLiteral("url"), address.toString() } });
    } else if (hotWord == HotWordHashtag) {
        center.post(
            notif::kUpdateSearch, static_cast<const void *>(this), { { QStringLiteral("text"), text } });
    }
}

std::shared_ptr<View> DigestTableViewCell::addHtmlSubNote(
    const QVariantMap &item, const CvBookNote &note, qreal y)
{
    // Readable RTF wins over the HTML and gives a real label with tappable text. If it can't be
    // read, the item falls through to the rendered picture.
    if (item.contains(QStringLiteral("rtf"))) {
        if (const auto rich = rtfText(item.value(QStringLiteral("rtf")), m_noteLabel2->font()))
            return addRtfSubNote(*rich, note, y, false);
    }
    const qreal labelWidth = m_noteLabel2->frame().width();
    // Without a stored size the picture gets the label's full width and a height of two thirds of
    // it, so 300 wide gives 200 high, and it is rendered at that same size.
    QSizeF shown(labelWidth, labelWidth * 2 / 3);
    float k = 1;
    if (const QSizeF stored = sizeValue(item.value(QStringLiteral("htmlSize"))); stored.width() > 0) {
        // The picture is shown at 6/7 of its stored width at most, and never wider than the label.
        // Stored 700 x 350 with a label of 300 gives w = 300, shown 300 x 150 and k = 700 / 300.
        // Multiplying by k below brings the render size back to 700 x 350, so the page is laid out
        // at its stored size and only the display is reduced.
        const qreal w = std::min(stored.width() * 6 / 7, labelWidth);
        shown = QSizeF(w, stored.height() * w / stored.width());
        k = float(stored.width() / w);
    }
    const QSizeF renderSize = shown * k;
    auto view = std::make_shared<CvUIScrollImageView>(QRectF(QPointF(8, y), shown));
    view->setSize(shown);
    view->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
    m_noteContainer->addSubview(view);
    // The cache and the queues belong to the table. Without one the view stays empty, but it still
    // has its final size, so the layout holds.
    if (!m_tableView)
        return view;

    const QString html = item.value(QStringLiteral("html")).toString();
    // The theme is part of the key because the same HTML is rendered differently per theme; a
    // picture cached under one theme is not reused under another.
    const QString key = DigestTableView::imageKey(
        MD5HexString(html.toUtf8()), note.noteid(), renderSize, InterfaceTheme::currentTheme());
    if (const auto cached = m_tableView->imageCache().object(key)) {
        view->setImage(*cached);
        return view;
    }
    DigestTableView *table = m_tableView;
    const std::weak_ptr<const int> alive = table->aliveToken();
    const std::weak_ptr<View> weakCell = weak_from_this();
    const std::weak_ptr<CvUIScrollImageView> weakView = view;
    // The callback has to tell loadDelivered which operation is finishing, but it is built before
    // the operation exists. This shared slot is filled right after construction and before
    // startLoad, so it is set by the time a result arrives. It holds a raw pointer, so the
    // callback does not keep its own operation alive.
    auto self = std::make_shared<const fnd::Operation *>(nullptr);
    auto operation = std::make_shared<HtmlRenderOperation>(
        item, renderSize, [=](const HtmlRenderOperation::Result &result) {
            // The table is captured as a raw pointer, so the token must be checked before the
            // table is touched. loadDelivered comes next, ahead of the cell check, so the pending
            // entry is settled even when the row is gone.
            if (alive.expired())
                return;
            table->loadDelivered(key, *self);
            if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock()))
                cell->didLoadHtml(key, result.image, weakView);
        });
    *self = operation.get();
    operation->setKey(key);
    table->startLoad(key, operation, table->queueHtml(), [operation] { operation->syncLoad(); });
    return view;
}

std::shared_ptr<ImageView> DigestTableViewCell::addPaintSubNote(
    const QVariantMap &item, const CvBookNote &note, qreal y, bool nullMode)
{
    const bool clip = item.contains(QStringLiteral("pdf_rect"));
    QSizeF s = sizeValue(item.value(QStringLiteral("size")));
    // The padding is added before the fit to the width, in the same order as getNoteHeight2.
    // Swapping the two steps would change the height of a scaled clip.
    if (clip)
        s = PaintClipPaddedSize(s.width(), s.height());
    const qreal a = m_noteContainer->frame().width() - 16;
    // Wide pictures shrink in proportion: 600 x 300 in a width of 300 becomes 300 x 150. Smaller
    // ones are never enlarged.
    if (a < s.width() && s.width() > 0)
        s = QSizeF(a, s.height() * a / s.width());
    auto view = std::make_shared<ImageView>(QRectF(QPointF(8, y + 5), s));
    view->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
    // In nullMode the view is not added to the container, so it lives only as long as the caller
    // holds it. The load still runs, because its result can reach the question picture and the
    // cache without the view.
    if (!nullMode)
        m_noteContainer->addSubview(view);
    if (!m_tableView)
        return view;

    const QString paint = item.value(QStringLiteral("paint")).toString();
    // The key uses the size in pixels, so the same picture shown at another width or screen scale
    // gets its own cache entry.
    const QSizeF pixelSize = s * screenScale();
    const QString key = DigestTableView::imageKey(paint, note.noteid(), pixelSize);
    if (const auto cached = m_tableView->imageCache().object(key)) {
        view->setImage(*cached);
        showQuestionPicture(paint, *cached);
        return view;
    }
    DigestTableView *table = m_tableView;
    const std::weak_ptr<const int> alive = table->aliveToken();
    const std::weak_ptr<View> weakCell = weak_from_this();
    const std::weak_ptr<ImageView> weakView = view;
    // Filled after the operation is built and before startLoad, as in addHtmlSubNote, so the
    // receiver can name its operation to the table.
    auto self = std::make_shared<const fnd::Operation *>(nullptr);
    MediaQueryOperation::Receiver receiver = [=](const QVariantMap &result) {
        if (alive.expired())
            return;
        table->loadDelivered(key, *self);
        if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock()))
            cell->didLoadPaint2(key, result.value(QStringLiteral("hash")).toString(),
                result.value(QStringLiteral("data")).value<QImage>(), weakView);
    };
    std::shared_ptr<MediaQueryOperation> operation;
    // A clip is loaded from the whole item and the book it belongs to; other pictures need only
    // their hash and the pixel size.
    if (clip) {
        operation = std::make_shared<MediaQueryOperation>(item, note.bookmd5(), nullptr, std::move(receiver),
            QVariant(), MediaQueryOperation::Theme::Blend);
        setShadow(*view);
    } else {
        operation = std::make_shared<MediaQueryOperation>(
            paint, pixelSize, nullptr, std::move(receiver), QVariant(), MediaQueryOperation::Theme::Blend);
    }
    *self = operation.get();
    operation->setKey(key);
    table->startLoad(key, operation, table->queue(), [operation] { operation->syncLoad(); });
    return view;
}

// True when a result may be applied: the cell has a table and a note, and either sits in a window
// or belongs to a table that loads synchronously, where the cell need not be on screen. The two
// callers rely on it for a valid m_tableView.
bool DigestTableViewCell::acceptsDelivery() const
{
    if (!m_tableView || !m_note)
        return false;
    return (window() && superview()) || m_tableView->loadsSynchronously();
}

void DigestTableViewCell::showQuestionPicture(const QString &paint, const Image &image)
{
    if (!m_note)
        return;
    const QVariant question = m_note->questionPart();
    // The question part is a map when it is a picture. Only a match on its paint hash updates and
    // reveals m_highlightImgViewMin, so other pictures of the note leave it alone.
    if (question.typeId() == QMetaType::QVariantMap
        && question.toMap().value(QStringLiteral("paint")).toString() == paint) {
        m_highlightImgViewMin->setImage(image);
        m_highlightImgViewMin->setHidden(false);
    }
}

void DigestTableViewCell::didLoadPaint2(
    const QString &key, const QString &hash, const QImage &data, const std::weak_ptr<ImageView> &view)
{
    if (!acceptsDelivery() || data.isNull())
        return;
    const Image image(data);
    // The view may be gone after a refill, or may never have been in the container for a mask. The
    // question picture and the cache are updated all the same.
    if (const auto v = view.lock())
        v->setImage(image);
    showQuestionPicture(hash, image);
    // The cost is counted as four bytes per pixel, so 200 x 100 costs 80,000. The width is widened
    // to 64 bits first so that the product can't overflow an int.
    m_tableView->imageCache().insert(key, image, qint64(data.width()) * data.height() * 4);
}

void DigestTableViewCell::didLoadHtml(
    const QString &key, const QImage &data, const std::weak_ptr<CvUIScrollImageView> &view)
{
    if (!acceptsDelivery() || data.isNull())
        return;
    const Image image(data);
    if (const auto v = view.lock())
        v->setImage(image);
    // Cached under the key made when the load began, so the entry matches the theme and size that
    // were rendered.
    m_tableView->imageCache().insert(key, image, qint64(data.width()) * data.height() * 4);
}

// Hands the tap to the player, shows the pause image at once and starts the tick. If the player is
// no longer on this sound by the first tick, checkAudioPlayTimer2 puts the play image back.
void DigestTableViewCell::playAudio(AudioButton &button)
{
    const QString audio = m_audioHashes.value(&button);
    CvAudioPlayer &player = m_tableView ? m_tableView->audioPlayer() : CvAudioPlayer::sharedInstance();
    player.playStopAudioList({}, nullptr);
    player.playStopAudio(audio, m_note);
    button.setImage(playImage("pause60.png"));
    const double duration = player.duration();
    // The duration can be 0, so it is tested before dividing. At 3 of 12 seconds the progress is
    // 0.25.
    button.setProgress(duration > 0 ? player.currentTime() / duration : 0);
    // Cancels a tick left from an earlier tap; otherwise two chains would run for one button.
    stopAudioTimer(button);
    const std::weak_ptr<View> weakCell = weak_from_this();
    const auto weakButton = std::static_pointer_cast<AudioButton>(button.sharedFromThis());
    // Scheduled under the button's address, which stopAudioTimer uses to cancel. The call holds
    // button and cell weakly, so a waiting tick keeps neither of them alive.
    fnd::DelayedCalls::perform(static_cast<const void *>(&button), kAudioTick, {}, kAudioTickMs,
        [weakCell, weakButton = std::weak_ptr<AudioButton>(weakButton), audio] {
            if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock()))
                cell->checkAudioPlayTimer2(weakButton, audio);
        });
}

// One tick of a chain that renews itself. While the player is on this sound it updates the
// progress and schedules the next tick; otherwise it resets the button and the chain ends. If the
// button or the cell is gone, the chain ends without any update.
void DigestTableViewCell::checkAudioPlayTimer2(
    const std::weak_ptr<AudioButton> &weakButton, const QString &audio)
{
    const auto button = weakButton.lock();
    if (!button)
        return;
    CvAudioPlayer &player = m_tableView ? m_tableView->audioPlayer() : CvAudioPlayer::sharedInstance();
    // An empty hash is ruled out first, so it can't match an empty currentPlay() and tick on for
    // nothing.
    if (!audio.isEmpty() && player.currentPlay() == audio) {
        const double duration = player.duration();
        button->setProgress(duration > 0 ? player.currentTime() / duration : 0);
        const std::weak_ptr<View> weakCell = weak_from_this();
        fnd::DelayedCalls::perform(static_cast<const void *>(button.get()), kAudioTick, {}, kAudioTickMs,
            [weakCell, weakButton, audio] {
                if (const auto cell = std::static_pointer_cast<DigestTableViewCell>(weakCell.lock()))
                    cell->checkAudioPlayTimer2(weakButton, audio);
            });
        return;
    }
    stopAudioTimer(*button);
    button->setProgress(0);
    button->setImage(playImage("play60.png"));
}

void DigestTableViewCell::stopAudioTimer(AudioButton &button)
{
    // Drops all delayed calls scheduled under this button, whatever their label. The address must
    // be formed from the same AudioButton type as when scheduling.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(&button));
}

void DigestTableViewCell::stopAudioTimers()
{
    // The list holds weak references, so buttons already destroyed are skipped.
    for (const auto &weakButton : std::as_const(m_audioButtons))
        if (const auto button = weakButton.lock())
            stopAudioTimer(*button);
}
