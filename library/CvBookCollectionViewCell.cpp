/*
 * Builds a book's grid cell and routes the touches that belong to the cell itself. The constructor
 * stacks cover, title, tags, veil and switch in the content view, while the selection mark sits on
 * the cell outside it. Badges are handed in later and placed at the next layout. A touch first has
 * to pass gestureRecognizerShouldBegin, then handleTap sends it to the title editor or posts a
 * request to edit the tags. The switch reports through cloudModeSwitch, which relies on the
 * controller for its host.
 */
#include "library/CvBookCollectionViewCell.h"

#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/BookCloudHost.h"
#include "library/BookTitleEditView.h"
#include "library/CvUITopicSwitchController.h"
#include "library/LabelTextZone.h"
#include "library/LibraryNotifications.h"
#include "model/CvBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TapGestureRecognizer.h"

#include <QCoreApplication>
#include <QList>
#include <QVariant>

namespace {

// Below the cover: the title strip, then the tags line at the bottom.
constexpr qreal kCoverInset = 10;
// The sum of the title and tags heights below, 50 + 20, so the three must change together. In a
// 160 by 220 cell the cover area is 160 by 150, or 140 by 130 inside its inset; the title runs
// from 150 to 200 and the tags from 200 to 220.
constexpr qreal kUnderCover = 70;
constexpr qreal kTitleHeight = 50;
constexpr qreal kTagsHeight = 20;
constexpr qreal kMarkSide = 32;
constexpr qreal kMarkOutset = 6;
constexpr qreal kSwitchFontSize = 12;
constexpr qreal kFormatBadgeSide = 40;
constexpr qreal kCountBadgeSide = 20;
const QColor kSelectedMark(0, 122, 255);

QString localized(const QString &key)
{
    return QCoreApplication::translate("Localizable", key.toUtf8().constData());
}

} // namespace

const QString CvBookCollectionViewCell::kReuseIdentifier
    = QStringLiteral("CvBookCollectionViewCellIdentifier");

CvBookCollectionViewCell::CvBookCollectionViewCell(const QRectF &frame)
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    setFrame(frame);
    contentView()->setFrame(bounds());
    const qreal w = frame.width();
    const qreal h = frame.height();

    m_imageView = std::make_shared<ui::ImageView>(
        QRectF(0, 0, w, h - kUnderCover).adjusted(kCoverInset, kCoverInset, -kCoverInset, -kCoverInset));
    m_imageView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(m_imageView);

    m_titleLabel = std::make_shared<ui::Label>(QRectF(0, h - kUnderCover, w, kTitleHeight));
    m_titleLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    contentView()->addSubview(m_titleLabel);

    m_tagsLabel = std::make_shared<ui::Label>(QRectF(0, h - kTagsHeight, w, kTagsHeight));
    m_tagsLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_tagsLabel->setBackgroundColor(Qt::transparent);
    contentView()->addSubview(m_tagsLabel);

    // Added after the cover and labels so that it veils them, and before the switch so that the
    // switch stays above the veil.
    m_grayView = std::make_shared<ui::View>(bounds());
    m_grayView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_grayView->setHidden(true);
    contentView()->addSubview(m_grayView);

    // Takes the same strip as the tags line. Segment 0 is the local one, which cloudModeSwitch
    // relies on when it falls back.
    m_cloudModeSwitch = std::make_shared<FUISegmentedControl>(
        QStringList { localized(QStringLiteral("LocalOnly")), localized(QStringLiteral("iCloud")) },
        QRectF(0, h - kTagsHeight, w, kTagsHeight), kSwitchFontSize);
    m_cloudModeSwitch->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_cloudModeSwitch->setCornerRadius(5);
    m_cloudModeSwitch->setClipsToBounds(true);
    m_cloudModeSwitch->setHidden(true);
    m_cloudModeSwitch->addTarget(
        [this](ui::Control &, ui::Event *) { cloudModeSwitch(); }, ui::ControlEventValueChanged);
    contentView()->addSubview(m_cloudModeSwitch);

    // The mark sits half over the cover's top left corner, above the content.
    m_multiSelView
        = std::make_shared<ui::ImageView>(QRectF(-kMarkOutset, -kMarkOutset, kMarkSide, kMarkSide));
    m_multiSelView->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
    m_multiSelView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_multiSelView->setHidden(true);
    addSubview(m_multiSelView);
    // Gives the mark its unselected picture, so the image view must exist by now.
    setSelected(false);

    m_tapG = std::make_shared<ui::TapGestureRecognizer>();
    m_tapG->addTarget(
        [this](ui::GestureRecognizer &recognizer) { handleTap(recognizer.locationInView(contentView())); });
    m_tapG->setDelegate(this);
    addGestureRecognizer(m_tapG);
}

CvBookCollectionViewCell::~CvBookCollectionViewCell() = default;

// Replaces the badge; null just takes the present one away. The old badge leaves the view tree
// first, as resetting the pointer alone would leave it on screen. Its frame is set in
// layoutSubviews, hence the layout request.
void CvBookCollectionViewCell::setFormatBadge(std::shared_ptr<ui::BadgeView> badge)
{
    if (m_formatBadge)
        m_formatBadge->removeFromSuperview();
    m_formatBadge = std::move(badge);
    if (m_formatBadge)
        contentView()->addSubview(m_formatBadge);
    setNeedsLayout();
}

void CvBookCollectionViewCell::setNoteCountBadge(std::shared_ptr<ui::BadgeView> badge)
{
    if (m_noteCountBadge)
        m_noteCountBadge->removeFromSuperview();
    m_noteCountBadge = std::move(badge);
    if (m_noteCountBadge)
        contentView()->addSubview(m_noteCountBadge);
    setNeedsLayout();
}

void CvBookCollectionViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QSizeF content = contentView()->bounds().size();
    if (m_formatBadge)
        m_formatBadge->setFrame(
            QRectF(m_imageView->frame().topLeft(), QSizeF(kFormatBadgeSide, kFormatBadgeSide)));
    if (m_noteCountBadge) {
        // Given a provisional 20 by 20 frame, then resized to what its text needs with the top
        // left corner kept, so a longer number grows to the right. In a 160 by 220 cell that
        // corner is at (70, 120).
        m_noteCountBadge->setFrame(
            QRectF(content.width() / 2 - 10, content.height() - 100, kCountBadgeSide, kCountBadgeSide));
        const QSizeF fit = m_noteCountBadge->sizeThatFits(QSizeF(kCountBadgeSide, kCountBadgeSide));
        m_noteCountBadge->setFrame(QRectF(m_noteCountBadge->frame().topLeft(), fit));
    }
}

void CvBookCollectionViewCell::setSelected(bool selected, bool animated)
{
    const ui::Image mark = selected ? ui::Image::imageNamed(QStringLiteral("selectmark"))
                                    : ui::Image::imageNamed(QStringLiteral("selectmark0"));
    // Both states use a tinted picture; the mark's visibility is not touched here.
    m_multiSelView->setImage(FlatUIKit::tintedImage(mark, selected ? kSelectedMark : QColor(Qt::lightGray)));
    ui::TableViewCell::setSelected(selected, animated);
}

QRectF CvBookCollectionViewCell::textZone(const ui::Label &label)
{
    return labelTextZone(label);
}

// Tests the zones narrowed to the text, not the whole labels, so a touch beside a short title is
// refused and left to the grid. An empty tags line never accepts a touch.
bool CvBookCollectionViewCell::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    const QPointF at = recognizer->locationInView(contentView());
    if (textZone(*m_titleLabel).contains(at))
        return true;
    return !m_tagsLabel->text().isEmpty() && textZone(*m_tagsLabel).contains(at);
}

void CvBookCollectionViewCell::handleTap(const QPointF &pointInContent)
{
    // The full label frame is enough here, because the recognizer has already narrowed the touch
    // to the text. The title is tested first and ends the handling.
    if (m_titleLabel->frame().contains(pointInContent)) {
        renameBookTitle();
        return;
    }
    // The book goes out as a one-element list under "items", and the cell as a plain view under
    // "sender". Receivers must unpack exactly these types.
    if (!m_tagsLabel->text().isEmpty() && m_tagsLabel->frame().contains(pointInContent))
        fnd::NotificationCenter::defaultCenter().post(notif::kShelfEditTags, static_cast<const void *>(this),
            { { QStringLiteral("items"), QVariantList { QVariant::fromValue(store::RecordPtr(book)) } },
                { QStringLiteral("sender"), QVariant::fromValue(static_cast<ui::View *>(this)) } });
}

void CvBookCollectionViewCell::renameBookTitle()
{
    // Without a controller, a grid or the grid's superview there is nothing to lay the editor
    // over, and the rename is dropped quietly.
    ui::CollectionView *grid = controller ? controller->collectionView() : nullptr;
    if (!grid || !grid->superview())
        return;
    BookTitleEditView::present(*this, *grid);
}

void CvBookCollectionViewCell::cloudModeSwitch()
{
    BookCloudHost *host = controller ? controller->cloudHost() : nullptr;
    if (host) {
        host->cloudModeSwitch(m_cloudModeSwitch.get(), book);
        return;
    }
    // No cloud service: the book stays local only.
    m_cloudModeSwitch->setSelectedSegmentIndex(0);
}
