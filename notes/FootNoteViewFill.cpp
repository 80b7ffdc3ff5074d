// Filling a note card: the title band, the comments, the link rows, the audio button, the badges.
// Measuring (fill false) walks the same steps and makes no view, so both give one height.
#include "notes/FootNoteView.h"

#include "base/AppServices.h"
#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/media/PaintClipImages.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "base/views/TextHelpers.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EpubPosition.h"
#include "model/NotePosition.h"
#include "notes/FootNoteFrameView.h"
#include "notes/FootNoteScrollImage.h"
#include "notes/FootNoteTextView.h"
#include "notes/LineView.h"
#include "notes/NoteLineHost.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"

#include <QCoreApplication>
#include <QTextDocument>

#include <cmath>

namespace {

// Name of the font for titles and comments. beginFill falls back to Helvetica when the setting is
// empty.
const QString kNoteFontKey = QStringLiteral("corvane_notefont");
const QString kNoUppercaseTitleKey = QStringLiteral("corvane_nouppercasetitle");
const QString kHideLinksKey = QStringLiteral("corvane_hidelinks");

// Any other type gives the default QSizeF, whose width is -1, so callers test width() > 0 before
// they divide by it.
QSizeF sizeValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize)
        return value.toSizeF();
    return {};
}

// Turns stored RTF bytes into styled text, with `base` passed to the reader as the font. Empty or
// unreadable data gives nullopt, which fillComments turns into an empty text.
std::optional<ui::AttributedString> rtfText(const QVariant &rtf, const QFont &base, qreal scale)
{
    const QByteArray data = rtf.toByteArray();
    QTextDocument document;
    if (data.isEmpty() || !rtf::RtfReader::read(data, &document))
        return std::nullopt;
    const ui::AttributedString text = ui::TextFormats::read(document, base);
    return scale == 1 ? text : attributedStringWithFontScale(text, scale);
}

// The height a comment text takes at `width`: the same measure for a measured and a filled card.
qreal textHeight(const QString &plain, const std::optional<ui::AttributedString> &rich, const QFont &font,
    qreal width, qreal cap)
{
    qreal h = 0;
    // Rich text wins over plain whenever it is present, even if it holds nothing but blanks: it
    // then measures 0 and the plain text is not consulted.
    if (rich)
        h = rich->string().trimmed().isEmpty() ? 0
                                               : ui::TextMeasure::boundingSizeForWidth(width, *rich).height();
    else if (!plain.trimmed().isEmpty())
        h = std::ceil(ui::TextMeasure::sizeOfString(plain, font, width).height());
    // Longer texts are cut to the cap, so one comment cannot take more than that from the column.
    return std::min(h, cap);
}

// Accepts a decoded picture or the encoded bytes of one. Missing or undecodable bytes give a null
// image, which callers test for.
QImage imageFromVariant(const QVariant &value)
{
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    const QByteArray data = value.toByteArray();
    return data.isEmpty() ? QImage() : QImage::fromData(data);
}

// Looks a picture up by its hash. Without the model tool or a hash the result is a null image and
// the view stays empty.
QImage mediaPicture(const QString &hash)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    return tool && !hash.isEmpty() ? tool->getImageFromHash(hash) : QImage();
}

} // namespace

// Collects the inputs that the steps of a fill share. Each step then reads H as its top edge and
// adds what it used, so the steps must run from top to bottom.
FootNoteView::Fill FootNoteView::beginFill(bool fill) const
{
    Fill f;
    f.fill = fill;
    const AppServices *services = AppServices::current();
    // Without the shell (tools, tests) the column's own width stands for the margin's.
    f.W = services ? services->marginPanelWidth() : bounds().width();
    f.w = bounds().width();
    // The size class comes from the margin's width W, while positions and widths inside the card
    // come from its own width w. The two can differ.
    f.collapsed = f.W <= m_style.collapsedWidth;
    f.wide = f.W >= m_style.wideWidth;
    f.P = m_style.inset;
    f.Wt = f.w - m_style.titleWidthLess;
    f.titleX = m_style.inset;
    f.fontName = fnd::UserDefaults::standardUserDefaults().stringForKey(kNoteFontKey);
    if (f.fontName.isEmpty())
        f.fontName = QStringLiteral("Helvetica");
    f.H = 0;
    return f;
}

// Gives the frame view the running height and leaves its place and width alone. Subviews with
// autoresizing masks follow the change: the back view stretches, and an audio button already added
// keeps its distance to the bottom edge.
void FootNoteView::growFrame(Fill &f)
{
    QRectF frame = m_noteFrameView->frame();
    frame.setHeight(f.H);
    m_noteFrameView->setFrame(frame);
}

// Runs one pass over the note, either to measure it or to build it. The pieces depend on each
// other: comments collect the ids for the link rows, the audio button goes below both, and the
// badges are placed against the finished frame and back view.
void FootNoteView::fillNote(bool fill)
{
    clearResource();
    Fill f = beginFill(fill);
    // The frame starts at the same height as the back view made below. From this equal start, the
    // flexible height lets the back view grow along with the frame.
    m_noteFrameView->setFrame(QRectF(0, m_frameYOff, f.w, m_style.frameStart));
    f.H = m_style.frameStart;
    if (fill) {
        m_backView = std::make_shared<ui::View>(QRectF(0, 0, f.w, m_style.frameStart));
        m_backView->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        m_backView->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
        m_backView->setUserInteractionEnabled(false);
        m_noteFrameView->setBackView(m_backView);
        // Added first so that the title, comments and rows added later lie on top of it.
        m_noteFrameView->addSubview(m_backView);
    }
    fillTitle(f);
    // Ids of comments that turn out to be links to other notes. fillComments takes no height for
    // them, as fillLinkRows gives each one it can find a row.
    QStringList linkIds;
    // A collapsed card keeps its title band and, if it has recordings, its audio button. Comments,
    // link rows and the minimum height do not apply to it.
    if (!f.collapsed) {
        // Moves the first comment closer to the title. A note without comments keeps the full
        // distance, so its link rows start lower.
        if (!m_bookNote->notes().isEmpty())
            f.H -= m_style.commentsUp;
        fillComments(f, linkIds);
        fillLinkRows(f, linkIds);
        f.H = std::max(f.H, m_style.minContentHeight);
    }
    // Brings the frame to the height of the comments and rows before the audio step. The second
    // call changes nothing after fillAudio, which has already grown the frame itself; it keeps
    // frame and H equal in either case.
    growFrame(f);
    fillAudio(f);
    growFrame(f);
    if (fill) {
        // Autoresizing has stretched the back view to the whole frame by now, so its height is set
        // outright, shorter when there is an audio button. This must come before fillBadges, since
        // the corner buttons are placed from the back view's frame.
        QRectF back = m_noteFrameView->bounds();
        if (m_audio)
            back.setHeight(back.height() - m_style.backShorterWithAudio);
        m_backView->setFrame(back);
    }
    // Taken after the audio step so that the button's height counts. The note line lays out cards
    // by this value, whether or not they have views.
    m_originHeight = float(f.H + m_style.heightBelowContent);
    if (fill) {
        // The connector belongs to the card, not to the frame view: it starts at the anchor's
        // height and lies to the left of the column, from -connectorWidth to 0.
        m_lineView
            = std::make_shared<LineView>(QRectF(-m_style.connectorWidth, 0, m_style.connectorWidth, 1));
        addSubview(m_lineView);
        fillBadges(f, true);
        // The focus outlives the views, so it is applied again to the new ones. The edit button,
        // for one, has just been made hidden.
        if (m_focus)
            setFocus(true);
    } else {
        // fillTitle makes the band and the label when measuring too, though it does not add them
        // to the frame view. Dropping them here keeps titleLabel() and titleBand() null for a
        // measured card.
        m_titleLabel.reset();
        m_titleBand.reset();
    }
    setFrameYOff(m_frameYOff, m_maxHeight);
}

// Measures the title and makes its band and label. The band is made from the title's height T, so
// the text must be final before anything is measured.
void FootNoteView::fillTitle(Fill &f)
{
    const qreal size = f.collapsed ? m_style.titleFontCollapsed
                                   : (f.wide ? m_style.titleFontWide : m_style.titleFontNarrow);
    // The bold face of the note font, as the font system substitutes it.
    QFont font = ui::Font::fontWithNameOrSystem(f.fontName, size);
    font.setBold(true);
    // A collapsed card uses a space instead of an empty text: an empty one would force T to 0,
    // while the space is measured in the title font and leaves a coloured strip.
    QString text = f.collapsed ? QStringLiteral(" ") : m_bookNote->notetitle();
    // Done before measuring, because capitals are wider and can wrap the title onto another line.
    // Titles are in capitals unless the setting turns this off.
    if (!fnd::UserDefaults::standardUserDefaults().boolForKey(kNoUppercaseTitleKey))
        text = text.toUpper();
    // Rounded up so that the last line is not cut by a fraction of a point: a measured 33.2
    // becomes 34. Titles above the maximum are held to it and end with an ellipsis.
    const qreal T = text.isEmpty() ? 0
                                   : std::min(m_style.titleMaxHeight,
                                       std::ceil(ui::TextMeasure::sizeOfString(text, font, f.Wt).height()));

    m_titleBand = std::make_shared<ui::View>(QRectF(0, 0, f.w, m_style.bandBelowTitle + T));
    m_titleBand->setBackgroundColor(
        toQColor(RgbaColor::mix(noteColour(), RgbaColor::black(), m_style.bandShare)));
    m_titleBand->setUserInteractionEnabled(false);
    m_titleLabel = std::make_shared<CvUILabel>(QRectF(f.titleX, m_style.titleTop, f.Wt, T));
    m_titleLabel->setTextColor(toQColor(InterfaceTheme::defaultHighlightBlendColor()));
    m_titleLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_titleLabel->setMinimumScaleFactor(m_style.titleMinScale);
    m_titleLabel->setFont(font);
    m_titleLabel->setText(text);
    if (f.fill) {
        m_noteFrameView->addSubview(m_titleBand);
        m_noteFrameView->addSubview(m_titleLabel);
    }
    // Sets H instead of adding to it: the title begins at the top of the frame, so the starting
    // height from fillNote is replaced, not counted twice.
    f.H = m_style.titleBelowBand + T;
}

// Stacks the note's comments from H downwards. Each branch works out its height outside the `fill`
// block and adds it in both modes; a height that depended on a view or a loaded picture would make
// measured and filled cards differ.
void FootNoteView::fillComments(Fill &f, QStringList &linkIds)
{
    const qreal textSize = f.wide ? m_style.commentFontWide : m_style.commentFontNarrow;
    const qreal richScale = f.wide ? m_style.richScaleWide : 1.0;
    const QFont font = ui::Font::fontWithNameOrSystem(f.fontName, textSize);
    const qreal width = f.w - 2 * f.P;
    // Weak, because the frame view holds the comment views as its subviews; a strong pointer back
    // would keep both alive.
    const std::weak_ptr<FootNoteFrameView> frameView = m_noteFrameView;

    for (const QVariant &value : m_bookNote->notes()) {
        const QVariantMap original = value.toMap();
        // The translated item decides how a comment is shown. The original type is kept beside it
        // to tell a text that stands for a note link from a comment stored as a link.
        const QVariantMap item = CvBookNote::transLinkNote(original);
        const QString originalType = original.value(QStringLiteral("type")).toString();
        const QString type = item.value(QStringLiteral("type")).toString();
        const bool hasRtf = item.contains(QStringLiteral("rtf"));
        // A text that translates into a link with a note id becomes a link row below the comments.
        // A comment stored as LinkNote goes on and is shown by its quoted text or picture.
        if (originalType == QLatin1String("TextNote") && type == QLatin1String("LinkNote")
            && item.contains(QStringLiteral("noteid"))) {
            linkIds << item.value(QStringLiteral("noteid")).toString();
            continue;
        }
        // A quoted picture goes before quoted text: a link that has both is left to the picture
        // branch.
        const bool linkText = type == QLatin1String("LinkNote") && item.contains(QStringLiteral("q_htext"))
            && !item.contains(QStringLiteral("q_hpic"));
        // An HTML comment that also carries RTF is shown as text and needs no render. Without RTF
        // it falls to the branch below.
        if (type == QLatin1String("TextNote") || (type == QLatin1String("HtmlNote") && hasRtf) || linkText) {
            // The presence of "text" decides, not its content: an empty "text" is not replaced by
            // "q_htext".
            const QVariant raw = item.contains(QStringLiteral("text"))
                ? item.value(QStringLiteral("text"))
                : item.value(QStringLiteral("q_htext"));
            const QString plain = raw.typeId() == QMetaType::QString ? raw.toString() : QString();
            // An empty comment without RTF takes no room, not even the gap, so it leaves no hole
            // between its neighbours.
            if (!hasRtf && plain.isEmpty())
                continue;
            std::optional<ui::AttributedString> rich;
            // RTF that cannot be read becomes an empty text of height 0. The comment still has its
            // view and its gap, in both modes alike.
            if (hasRtf)
                rich = rtfText(item.value(QStringLiteral("rtf")), font, richScale)
                           .value_or(ui::AttributedString(QString()));
            const qreal h = textHeight(plain, rich, font, width, m_style.textMaxHeight);
            if (f.fill) {
                auto view = std::make_shared<FootNoteTextView>(QRectF(f.P, f.H, width, h));
                view->setFont(font);
                view->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
                view->setBackgroundColor(Qt::transparent);
                view->setNumberOfLines(0);
                view->setUserInteractionEnabled(true);
                view->setFrameView(frameView);
                // A plain pointer, since the card holds this view and the view holds the handler:
                // a shared pointer would close a cycle and the card would never be freed.
                FootNoteView *card = this;
                view->setHotWordHandler(
                    [card](int hotWord, const QString &text) { card->hotWordTapped(hotWord, text); });
                if (rich)
                    view->setAttributedText(*rich);
                else
                    view->setText(plain);
                m_noteFrameView->addSubview(view);
                m_commentViews.push_back(view);
            }
            f.H += h + m_style.textGap;
        } else if (type == QLatin1String("HtmlNote")) {
            // The stored size gives the height before anything is rendered. A page of 400 x 200
            // shown at a title width of 200 gets v = 100; without a usable size the maximum height
            // is assumed.
            const QSizeF S = sizeValue(item.value(QStringLiteral("htmlSize")));
            const qreal v = S.width() > 0 ? f.Wt * S.height() / S.width() : m_style.htmlMaxHeight;
            const qreal shown = std::min(m_style.htmlMaxHeight, v);
            if (f.fill) {
                auto view = std::make_shared<FootNoteScrollImage>(QRectF(f.P, f.H, width, shown));
                // The view is `shown` high, but its content has the full height v. When v exceeds
                // the maximum, the rest is reached by scrolling.
                view->setSize(QSizeF(f.Wt, v));
                view->setFrameView(frameView);
                view->setBackgroundColor(Qt::transparent);
                view->setOpaque(false);
                m_noteFrameView->addSubview(view);
                m_commentViews.push_back(view);
                // The render gets the page's stored size, not the scaled one. The picture may
                // arrive later without moving anything, as the height was settled above.
                requestHtml(item, S.width() > 0 ? S : QSizeF(f.Wt, m_style.htmlMaxHeight), view);
            }
            f.H += shown + m_style.htmlGap;
        } else if (type == QLatin1String("PaintNote")
            || (type == QLatin1String("LinkNote") && item.contains(QStringLiteral("q_hpic")))) {
            // Such pictures are left out of the card altogether and take neither height nor gap.
            if (item.contains(QStringLiteral("multiquestionindices")))
                continue;
            // A link keeps the description of its picture one level down, under "q_hpic"; a
            // PaintNote is that description itself.
            const QVariantMap picture
                = type == QLatin1String("LinkNote") ? item.value(QStringLiteral("q_hpic")).toMap() : item;
            QSizeF s = sizeValue(picture.value(QStringLiteral("size")));
            // A clip is a region of a page rather than a stored picture. Its size goes through the
            // clip helper's padding first, so the proportions below are those of the padded
            // picture.
            const bool clip = picture.contains(QStringLiteral("pdf_rect"));
            if (clip)
                s = PaintClipPaddedSize(s.width(), s.height());
            // Fits the picture to the full width: 400 x 300 at a width of 200 gives a height of
            // 150. An unknown size gives height 0.
            qreal pw = width, ph = s.width() > 0 ? width * s.height() / s.width() : 0;
            // A picture that is still too high is fitted by height instead, and its width shrinks
            // to keep the proportions. With a limit of 300, a 100 x 400 picture becomes 75 x 300.
            if (ph > m_style.pictureMaxHeight) {
                ph = m_style.pictureMaxHeight;
                pw = s.width() * m_style.pictureMaxHeight / s.height();
            }
            if (f.fill) {
                auto view = std::make_shared<ui::ImageView>(QRectF(f.P, f.H, pw, ph));
                view->setBackgroundColor(Qt::transparent);
                // Loaded during a real fill and not while measuring. If the picture is missing,
                // the empty view keeps the measured height.
                const QImage image = clip ? LoadPaintClipImage(picture, m_bookNote->bookmd5())
                                          : mediaPicture(picture.value(QStringLiteral("paint")).toString());
                if (!image.isNull())
                    view->setImage(ui::Image(blendedImage(image)));
                m_noteFrameView->addSubview(view);
                m_commentViews.push_back(view);
            }
            f.H += ph + m_style.pictureGap;
        }
    }
}

// Has the HTML comment drawn into a picture for `view`. Without a note line or host the view
// simply stays blank at its measured height.
void FootNoteView::requestHtml(
    const QVariantMap &item, const QSizeF &size, const std::shared_ptr<ui::View> &view)
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const std::shared_ptr<NoteLineHost> host = line ? line->host() : nullptr;
    if (!host)
        return; // no reader pane: nowhere to render
    // Weak, so a render waiting in the queue does not keep the views of a cleared card alive.
    const std::weak_ptr<ui::View> target = view;
    auto render
        = std::make_shared<HtmlRenderOperation>(item, size, [target](const HtmlRenderOperation::Result &r) {
              // A view freed before the picture came back is gone: the result is dropped.
              auto *image = dynamic_cast<CvUIScrollImageView *>(target.lock().get());
              // The cast of an expired pointer gives null as well, so this one test covers a freed
              // view and a view of another kind.
              if (image && !r.image.isNull())
                  image->setImage(ui::Image(r.image));
          });
    if (host->noteLineSyncMode())
        render->syncLoad();
    else
        host->noteLineAddLinkOperation(render);
}

// Adds a row for each linked note that can be found, first those from the note's own link list,
// then those collected from its comments. A note named in both gets two rows.
void FootNoteView::fillLinkRows(Fill &f, const QStringList &collected)
{
    QStringList ids;
    // The setting hides both kinds of links: the ids collected from comments are ignored too.
    if (!fnd::UserDefaults::standardUserDefaults().boolForKey(kHideLinksKey)) {
        // Ids are joined by "|", and empty parts are skipped: "a||b" gives a and b.
        ids = m_bookNote->mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        ids << collected;
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    const qreal titleSize = f.wide ? m_style.titleFontWide : m_style.titleFontNarrow;
    const QFont font = ui::Font::systemFont(titleSize);
    const bool sync = syncMode();
    int rows = 0;
    for (const QString &id : std::as_const(ids)) {
        const std::shared_ptr<CvBookNote> linked = tool->getNoteFromId(id);
        // An id whose note cannot be found gets no row and no height, and does not count towards
        // the space below the rows.
        if (!linked)
            continue;
        ++rows;
        QString text, pictureHash;
        // The row shows the first thing available: the note's text, its picture, or else its page.
        // If none applies, the row keeps its height with an empty picture view.
        const QVariant part = linked->questionPart();
        const QString pos = linked->startpos();
        if (part.typeId() == QMetaType::QString && !part.toString().isEmpty()) {
            text = part.toString();
        } else if (part.toMap().contains(QStringLiteral("paint"))) {
            pictureHash = part.toMap().value(QStringLiteral("paint")).toString();
        } else if (NotePosition::isPdfForm(pos) && linked->startpage().isValid()) {
            text = QCoreApplication::translate("Localizable", "LinkPage")
                       .replace(QStringLiteral("%@"), linked->startpage().toString());
        } else if (const std::optional<EpubPosition> place = EpubPosition::fromText(pos)) {
            // The percentage is padded to two digits: page 12 at 5 percent reads "12:05" inside
            // the translated text.
            const QString page = QStringLiteral("%1:%2")
                                     .arg(linked->startpage().toString())
                                     .arg(place->percent(), 2, 10, QLatin1Char('0'));
            text = QCoreApplication::translate("Localizable", "LinkPage").replace(QStringLiteral("%@"), page);
        }

        // R is the row's height and x the button's left edge. Both start with the values for a
        // note of the same book.
        qreal R = m_style.rowSameBook, x = m_style.rowButtonX;
        std::shared_ptr<ui::ImageView> thumbView;
        if (!isEqualToMd5(linked->bookmd5(), m_bookNote->bookmd5())) {
            // The height depends on the book alone. The button moves right only if there is a
            // thumbnail to make room for.
            R = m_style.rowOtherBook;
            const std::shared_ptr<CvBook> book = tool->getBookFromMd5(linked->bookmd5());
            const QImage thumb = book ? imageFromVariant(book->value(attr::kThumbnail)) : QImage();
            if (!thumb.isNull() && thumb.height() > 0) {
                x = m_style.rowButtonXThumb;
                if (f.fill) {
                    const qreal h = m_style.rowThumbHeight;
                    // The width follows from the fixed height: a 300 x 400 thumbnail is three
                    // quarters as wide as it is high.
                    thumbView = std::make_shared<ui::ImageView>(QRectF(
                        m_style.rowThumbX, f.H + m_style.rowThumbTop, thumb.width() * h / thumb.height(), h));
                    thumbView->setImage(ui::Image(thumb));
                    m_noteFrameView->addSubview(thumbView);
                }
            }
        }
        // Measuring stops here because R is the row's whole height. Nothing below may add to H
        // beyond this same R.
        if (!f.fill) {
            f.H += R;
            continue;
        }
        LinkRow row;
        row.thumbnail = thumbView;
        // Centred in the row's height. Its horizontal place is provisional and is set again once
        // the button has its final width.
        row.arrow = std::make_shared<ui::ImageView>(QRectF(f.w - m_style.rowArrowFromRight,
            f.H + (R - m_style.rowArrowSize) / 2, m_style.rowArrowSize, m_style.rowArrowSize));
        row.arrow->setImage(ui::Image::imageNamed(QStringLiteral("right50")).imageWithTintColor(tint));
        row.arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
        row.arrow->layer()->setCornerRadius(m_style.rowArrowSize / 2);
        QColor arrowBack = toQColor(InterfaceTheme::defaultHighlightBlendColor());
        arrowBack.setAlphaF(0.8f);
        row.arrow->setBackgroundColor(arrowBack);
        row.arrow->setUserInteractionEnabled(false);

        QRectF buttonFrame(x, f.H, f.w - x - m_style.inset, R);
        row.button = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, buttonFrame);
        row.button->setContentEdgeInsets({ 0, 0, 0, m_style.rowRightInset });
        row.button->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
        FootNoteView *card = this;
        row.button->addTarget(
            [card](ui::Control &sender, ui::Event *) { card->clickLink(static_cast<ui::Button &>(sender)); },
            ui::ControlEventTouchUpInside);
        // The key is the button's address, so an entry makes sense only while m_linkRows keeps
        // that button. clickLink gets the sender and needs the note that belongs to it.
        m_btnMap.insert(row.button.get(), linked);
        // H already points to the next row from here on; the views below must take their position
        // from buttonFrame or the arrow's frame.
        f.H += R;
        if (!text.isEmpty()) {
            row.button->setTitle(text, ui::ControlStateNormal);
            row.button->setTitleColor(tint, ui::ControlStateNormal);
            row.button->setTitleColor(
                toQColor(RgbaColor::mix(InterfaceTheme::defaultTintColor(), RgbaColor::white(), 0.3)),
                ui::ControlStateHighlighted);
            row.button->titleLabel()->setFont(font);
            row.button->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateTail);
            // The huge width keeps the text on one line, which gives its natural length.
            const qreal textWidth = ui::TextMeasure::sizeOfString(text, font, 1e6).width();
            // Shrinks the button to its text, so the arrow can follow directly after a short
            // title. A long title keeps the full row width and is truncated.
            buttonFrame.setWidth(std::min(textWidth + m_style.rowTitleExtra, buttonFrame.width()));
            row.button->setFrame(buttonFrame);
        } else {
            row.picture = std::make_shared<ui::ImageView>(buttonFrame);
            row.picture->setContentMode(ui::ContentMode::ScaleToFill);
            // The picture lies over the button with the same frame; with interaction off, taps go
            // through to the button.
            row.picture->setUserInteractionEnabled(false);
            const QImage picture = mediaPicture(pictureHash);
            if (!picture.isNull())
                row.picture->setImage(ui::Image(picture));
        }
        if (sync) {
            // Drawn into a file a button would not print: a plain label stands for it.
            row.button->setHidden(true);
            row.label = std::make_shared<CvUILabel>(QRectF(buttonFrame.x(), buttonFrame.y(),
                buttonFrame.width() - m_style.rowLabelLess, buttonFrame.height()));
            row.label->setBackgroundColor(Qt::transparent);
            row.label->setText(text);
            row.label->setTextColor(tint);
            row.label->setFont(font);
            row.label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        }
        // Placed from the button's right edge, which may have moved left to fit the text.
        QRectF arrowFrame = row.arrow->frame();
        arrowFrame.moveLeft(buttonFrame.right() - m_style.rowArrowInButton);
        row.arrow->setFrame(arrowFrame);
        // The button goes in first, so the picture, label and arrow are drawn over it.
        m_noteFrameView->addSubview(row.button);
        if (row.picture)
            m_noteFrameView->addSubview(row.picture);
        if (row.label)
            m_noteFrameView->addSubview(row.label);
        m_noteFrameView->addSubview(row.arrow);
        m_linkRows.push_back(std::move(row));
    }
    // Added once below the last row, in both modes, since rows are counted before measuring
    // branches off.
    if (rows > 0)
        f.H += m_style.rowsBelow;
}

// Adds the strip with the audio button at the bottom of the card. It runs for collapsed cards too,
// so their recordings can still be played.
void FootNoteView::fillAudio(Fill &f)
{
    if (m_bookNote->getAudioLst().isEmpty())
        return;
    const qreal top = f.H;
    // The frame takes its final height before the button goes in: the button keeps to the bottom
    // edge (flexible top margin), so growing the frame afterwards would push it below the card,
    // over the next one.
    f.H += m_style.audioHeight;
    growFrame(f);
    if (f.fill) {
        m_audio = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom,
            QRectF(m_style.audioX, top, m_style.audioSize, m_style.audioSize));
        m_audio->layer()->setBorderWidth(1);
        m_audio->layer()->setBorderColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f));
        m_audio->layer()->setCornerRadius(m_style.audioSize / 2);
        m_audio->setBackgroundColor(Qt::white);
        FootNoteView *card = this;
        m_audio->addTarget(
            [card](ui::Control &, ui::Event *) { card->playOrStopAudio(); }, ui::ControlEventTouchUpInside);
        m_audio->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
        m_mediaImageView = std::make_shared<ui::ImageView>(m_style.speaker.translated(0, top));
        m_mediaImageView->setImage(speakerImage(-1));
        m_mediaImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        m_mediaImageView->setUserInteractionEnabled(false);
        m_mediaImageView->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
        m_noteFrameView->addSubview(m_audio);
        m_noteFrameView->addSubview(m_mediaImageView);
    }
    m_noteFrameView->setClipsToBounds(false);
}

// Frames are numbered by file name: 2 loads "loudspeaker2.png", and a negative frame loads the
// resting symbol. The tint is read on each call, so a new image takes the theme's current colour.
ui::Image FootNoteView::speakerImage(int frame)
{
    const QString name = frame < 0 ? QStringLiteral("loudspeaker-symbol.png")
                                   : QStringLiteral("loudspeaker%1.png").arg(frame);
    return ui::Image::imageNamed(name).imageWithTintColor(toQColor(InterfaceTheme::defaultTintColor()));
}

// Makes the number badges and, for a note card, the author's badge and the edit button. The frame
// view must have its final size, as the positions are read from it.
void FootNoteView::fillBadges(Fill &f, bool noteCard)
{
    // Old badges leave the view tree before new ones are made, so a repeated call does not stack
    // them.
    for (auto *old : { &m_badge, &m_badgeOnBook, &m_userBadge }) {
        if (*old)
            (*old)->removeFromSuperview();
        old->reset();
    }
    // A note card takes its badge colour from the note, a link card from the theme's background.
    // Both are mixed with black.
    const RgbaColor base = noteCard ? noteColour() : InterfaceTheme::defaultBackgroundColor();
    const RgbaColor C = RgbaColor::mix(base, RgbaColor::black(), m_style.badgeShare);
    QColor half = toQColor(C);
    half.setAlphaF(0.5f);
    auto badgeStyle = [&](const QColor &inset, qreal scale) {
        ui::BadgeViewStyle s;
        s.inset = inset;
        s.text = toQColor(InterfaceTheme::defaultHighlightBlendColor());
        s.framed = false;
        s.frame = toQColor(C);
        s.shining = false;
        s.scale = scale;
        return s;
    };
    const QString number = QString::number(m_number);
    // The number badge is a child of the card, not of the frame view, so the frame's origin has to
    // be added to its position.
    const QRectF fr = m_noteFrameView->frame();
    m_badge = std::make_shared<ui::BadgeView>(QRectF(fr.x() + fr.width() - m_style.badgeFromRight,
        fr.y() + m_style.badgeTop, m_style.badgeSize, m_style.badgeSize));
    m_badge->setStyle(badgeStyle(toQColor(C), m_style.badgeScale));
    m_badge->setText(number);
    m_badge->setUserInteractionEnabled(false);
    addSubview(m_badge);

    m_badgeOnBook = std::make_shared<ui::BadgeView>(
        QRectF(-m_style.badgeSize, 0, m_style.badgeSize, m_style.badgeSize));
    m_badgeOnBook->setStyle(badgeStyle(noteCard ? half : toQColor(C), m_style.badgeScale));
    m_badgeOnBook->setText(number);
    m_badgeOnBook->setUserInteractionEnabled(false);
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const std::shared_ptr<NoteLineHost> host = line ? line->host() : nullptr;
    // The page badge is made in any case and merely stays out of the view tree when numbers on the
    // page are hidden or the browser is shown, so badgeOnBook() is not null after a fill.
    if (!fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_hidenumberonbook"))
        && !(host && host->noteLineBrowserShown()))
        addSubview(m_badgeOnBook);
    // While the page moves the note line holds every badge hidden, new ones included.
    if (line && line->badgeLock())
        closeFootBadge();
    if (!noteCard)
        return;

    const QString author = m_bookNote->author();
    // The short name comes from the host's user map. No author, no host or no entry gives an empty
    // name, and then no badge.
    const QString shortName = author.isEmpty() || !host
        ? QString()
        : host->noteLineUserGroupMap().value(author).toMap().value(QStringLiteral("shortName")).toString();
    if (!shortName.isEmpty()) {
        m_userBadge = std::make_shared<ui::BadgeView>();
        // Longer names are drawn smaller to fit the round badge: up to five characters at 0.8, six
        // at about 0.67, eight at 0.5.
        m_userBadge->setStyle(badgeStyle(half, shortName.size() < 6 ? 0.8 : 4.0 / shortName.size()));
        m_userBadge->setText(shortName);
        m_userBadge->setUserInteractionEnabled(false);
        placeCornerButton(*m_userBadge);
        m_noteFrameView->addSubview(m_userBadge);
    }
    // A collapsed card shows no comments, so it gets no button for adding one.
    if (!f.collapsed) {
        m_append = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
        m_append->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        m_append->layer()->setCornerRadius(m_style.cornerButtonSize / 2);
        m_append->layer()->setBorderWidth(1);
        m_append->layer()->setBorderColor(toQColor(C));
        m_append->setImage(ui::Image::imageNamed(QStringLiteral("editpen32")).imageWithTintColor(toQColor(C)),
            ui::ControlStateNormal);
        FootNoteView *card = this;
        m_append->addTarget(
            [card](ui::Control &, ui::Event *) { card->appendComment(); }, ui::ControlEventTouchUpInside);
        m_append->setHidden(true);
        placeCornerButton(*m_append);
        m_noteFrameView->addSubview(m_append);
    }
}

// Puts a view in the lower right corner of the back view, or of the frame view if there is none.
// The author's badge and the edit button share this spot. The back view must already have its
// final height.
void FootNoteView::placeCornerButton(ui::View &view) const
{
    const QRectF back = m_backView ? m_backView->frame() : m_noteFrameView->bounds();
    const qreal s = m_style.cornerButtonSize;
    // A low back view uses its own distance from the right edge and sets no mask, so the button
    // keeps its place if the frame grows later.
    if (back.height() < m_style.cornerButtonLowBack) {
        view.setFrame(QRectF(
            back.width() - m_style.cornerFromRightLow, back.height() - m_style.cornerFromBottom, s, s));
    } else {
        view.setFrame(
            QRectF(back.width() - m_style.cornerFromRight, back.height() - m_style.cornerFromBottom, s, s));
        // Keeps the button at the bottom edge when the frame's height changes after the fill.
        view.setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    }
}
