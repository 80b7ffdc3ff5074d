// Filling a link card: a web link's text, a page link's thumbnail of the top of its target page,
// or a foot note's text. Measuring (fill false) walks the same steps and makes no view.
#include "notes/FootNoteView.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "notes/FootNoteFrameView.h"
#include "notes/FootNoteTextView.h"
#include "notes/LineView.h"
#include "notes/NoteLineHost.h"
#include "notes/NoteLineViewController.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextMeasure.h"

#include <cmath>

namespace {

} // namespace

// f.H is the running height: it starts at linkFrameStart, each link type adds its content plus
// titleTop, and m_originHeight is derived from it at the end. Both runs must add the same amounts,
// or a measured card would differ from the filled one.
void FootNoteView::fillLink(bool fill)
{
    Fill f = beginFill(fill);
    clearResource();
    m_noteFrameView->setFrame(QRectF(0, m_frameYOff, f.w, m_style.linkFrameStart));
    f.H = m_style.linkFrameStart;
    if (fill) {
        m_backView = std::make_shared<ui::View>(m_noteFrameView->bounds());
        m_backView->layer()->setShadowOpacity(0.5);
        m_backView->layer()->setShadowOffset(QSizeF(1, 1));
        m_backView->layer()->setShadowColor(Qt::gray);
        m_backView->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        m_backView->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
        m_backView->setUserInteractionEnabled(false);
        m_noteFrameView->setBackView(m_backView);
        m_noteFrameView->addSubview(m_backView);
        fillBadges(f, false);
    }
    const qreal fontSize = f.collapsed ? m_style.linkFontCollapsed
                                       : (f.wide ? m_style.titleFontWide : m_style.titleFontNarrow);
    const QFont font = ui::Font::systemFont(fontSize);
    const qreal frameWidth = f.w;

    switch (m_bookLink.type) {
    case NoteLineLink::Type::LaunchURL: {
        QString text = m_bookLink.text;
        // The blank of a collapsed card is not an empty string, so it still goes through the
        // measuring below.
        if (f.collapsed)
            text = QStringLiteral(" ");
        else if (text.isEmpty())
            text = m_bookLink.url;
        // Rounding up keeps the last line whole, and titleMaxHeight caps long text at 200. A
        // measured 17.2 gives T = 18, and H goes from 10 to 10 + 18 + 7 = 35.
        const qreal T = text.isEmpty()
            ? 0
            : std::min(
                m_style.titleMaxHeight, std::ceil(ui::TextMeasure::sizeOfString(text, font, f.Wt).height()));
        if (fill) {
            m_titleLabel = std::make_shared<CvUILabel>(QRectF(f.titleX, m_style.titleTop, f.Wt, T));
            m_titleLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
            m_titleLabel->setNumberOfLines(0);
            m_titleLabel->setFont(font);
            m_titleLabel->setMinimumScaleFactor(m_style.titleMinScale);
            m_titleLabel->setBackgroundColor(Qt::transparent);
            m_titleLabel->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));
            m_titleLabel->setText(text);
            m_noteFrameView->addSubview(m_titleLabel);
        }
        f.H += T + m_style.titleTop;
        break;
    }
    case NoteLineLink::Type::FootNote: {
        QString text = m_bookLink.contents.value_or(QString());
        // Only the note's own contents are cut, as the fallbacks come later: 151 characters become
        // the first 150 and three dots, while exactly 150 stay as they are.
        if (text.size() > m_style.footNoteMaxChars)
            text = text.left(m_style.footNoteMaxChars) + QStringLiteral("...");
        if (text.isEmpty())
            text = m_bookLink.text;
        if (text.isEmpty())
            text = m_bookLink.ref;
        // Blanked after the fallbacks, so that none of them brings text back onto a collapsed
        // card. Unlike a web link's, this blank is trimmed before the test, so h is 0 and only
        // titleTop is added.
        if (f.collapsed)
            text = QStringLiteral(" ");
        const qreal width = frameWidth - m_style.titleWidthLess;
        const qreal h = text.trimmed().isEmpty()
            ? 0
            : std::min(
                m_style.textMaxHeight, std::ceil(ui::TextMeasure::sizeOfString(text, font, width).height()));
        if (fill) {
            auto view
                = std::make_shared<FootNoteTextView>(QRectF(m_style.thumbInset, m_style.titleTop, width, h));
            view->setFont(font);
            view->setNumberOfLines(0);
            view->setUserInteractionEnabled(true);
            view->setFrameView(m_noteFrameView);
            view->setBackgroundColor(Qt::transparent);
            view->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
            // The card keeps the text view in m_commentViews, so a shared pointer to the card in
            // the handler would close an ownership cycle. The plain pointer needs the card to be
            // alive whenever the handler runs.
            FootNoteView *card = this;
            view->setHotWordHandler(
                [card](int hotWord, const QString &word) { card->hotWordTapped(hotWord, word); });
            view->setText(text);
            m_noteFrameView->addSubview(view);
            m_commentViews.push_back(view);
        }
        f.H += h + m_style.titleTop;
        break;
    }
    case NoteLineLink::Type::ScrollTo: {
        // A card 300 wide gives a strip of 265 by 140 at the running height of 10, and H ends at
        // 10 + 140 + 7 = 157.
        const QRectF area(
            m_style.thumbInset, f.H, frameWidth - m_style.titleWidthLess, (frameWidth - 20) / 2);
        if (fill) {
            m_thumbnail = std::make_shared<ui::ImageView>(area);
            m_thumbnail->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
            m_noteFrameView->addSubview(m_thumbnail);
            requestThumbnail(m_bookLink.pageNo, m_thumbnail);
        }
        f.H += area.height() + m_style.titleTop;
        break;
    }
    }
    growFrame(f);
    if (m_backView)
        m_backView->setFrame(m_noteFrameView->bounds());
    m_originHeight = float(f.H + m_style.heightBelowContent);
    if (fill) {
        m_lineView
            = std::make_shared<LineView>(QRectF(-m_style.connectorWidth, 0, m_style.connectorWidth, 1));
        addSubview(m_lineView);
    } else {
        m_titleLabel.reset();
    }
    setFrameYOff(-10, 10000);
}

void FootNoteView::requestThumbnail(int pageNo, const std::shared_ptr<ui::ImageView> &view)
{
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    const std::shared_ptr<NoteLineHost> host = line ? line->host() : nullptr;
    if (!host)
        return;
    // A page outside the document renders nothing: the thumbnail keeps its page colour.
    const std::optional<NoteLineHost::PdfPageBox> page = host->noteLinePdfPage(pageNo);
    // An empty crop box ends here too, which keeps the division by the page width below away from
    // zero.
    if (!page || page->cropSize.isEmpty())
        return;
    QSizeF pageSize = page->cropSize;
    const int rotation = page->rotation % 360;
    // A quarter turn swaps the sides: a crop box of 600 by 800 turned by 90 degrees shows as 800
    // by 600.
    if (rotation == 90 || rotation == 270)
        pageSize.transpose();
    const AppServices *services = AppServices::current();
    const double s = services ? services->getMainScreenScale() : 1.0;
    // The whole page is rendered at the thumbnail's width in screen pixels: 265 points at scale 2
    // give 530, and a page of 600 by 800 then gets a height of about 707.
    const qreal width = view->frame().width() * s;
    const QSizeF pixels(width, width * pageSize.height() / pageSize.width());
    // Held weakly, so a pending render does not keep the thumbnail of a cleared or refilled card
    // alive.
    const std::weak_ptr<ui::ImageView> target = view;
    host->noteLineRenderPdfPage(pageNo, pixels, [target](const QImage &image) {
        const std::shared_ptr<ui::ImageView> thumb = target.lock();
        if (!thumb || image.isNull())
            return;
        // The top of the page, in the thumbnail's proportions.
        const QRectF f = thumb->frame();
        // An image 530 wide for a thumbnail of 265 by 140 keeps its top 280 rows. A page flatter
        // than the thumbnail has fewer rows, hence the minimum in the copy.
        const int height = int(std::round(image.width() * f.height() / f.width()));
        thumb->setImage(ui::Image(image.copy(0, 0, image.width(), std::min(height, image.height()))));
        thumb->setNeedsDisplay();
    });
}
