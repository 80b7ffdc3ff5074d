/*
 * Builds the card's views once, lays them out from its size, and sorts taps into renaming, tag
 * editing and plain selection. The recogniser first asks gestureRecognizerShouldBegin, which tests
 * the area of the text itself; a tap let through reaches handleTap, which tests the labels' whole
 * frames and then starts the title editor or posts a request to edit the tags. The callbacks read
 * topic and controller when they run, so a card filled again for another notebook acts on the new
 * one.
 */
#include "library/CvTopicCollectionViewCell.h"

#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUITopicSelectController.h"
#include "library/LabelTextZone.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookSyncSwitch.h"
#include "library/NotebookTitleEditor.h"
#include "model/CvTopic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TapGestureRecognizer.h"

namespace {

// Measured from the bottom edge. On a card 200 high the pictures end at 130, the title covers 130
// to 190 and the tags 180 to 200, so the two labels share a strip 10 high.
constexpr qreal kUnderPictures = 70;
constexpr qreal kTitleHeight = 60;
constexpr qreal kTagsHeight = 20;
constexpr qreal kMarkSide = 32;
constexpr qreal kMarkOutset = 6;
constexpr qreal kBadgeSide = 40;
constexpr qreal kSwitchFontSize = 12;
const QColor kSelectedMark(0, 122, 255);

} // namespace

const QString CvTopicCollectionViewCell::kReuseIdentifier
    = QStringLiteral("CvTopicCollectionViewCellIdentifier");

CvTopicCollectionViewCell::CvTopicCollectionViewCell(const QRectF &frame)
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    setFrame(frame);
    contentView()->setFrame(bounds());
    ui::View *content = contentView();
    m_bookThumb = std::make_shared<ui::ImageView>();
    m_bookThumb->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_bookThumb);
    m_boardThumb = std::make_shared<ui::ImageView>();
    m_boardThumb->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_boardThumb->layer()->setBorderWidth(1);
    content->addSubview(m_boardThumb);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setBackgroundColor(Qt::transparent);
    content->addSubview(m_titleLabel);
    m_tagsLabel = std::make_shared<ui::Label>();
    m_tagsLabel->setBackgroundColor(Qt::transparent);
    content->addSubview(m_tagsLabel);
    m_noteCountView = std::make_shared<ui::View>(QRectF(0, 0, kBadgeSide, kBadgeSide));
    m_noteCountView->setUserInteractionEnabled(false);
    content->addSubview(m_noteCountView);
    m_grayView = std::make_shared<ui::View>(bounds());
    m_grayView->setHidden(true);
    m_grayView->setUserInteractionEnabled(false);
    content->addSubview(m_grayView);
    m_cloudModeSwitch = NotebookSyncSwitch::make(kSwitchFontSize);
    m_cloudModeSwitch->addTarget(
        [this](ui::Control &, ui::Event *) {
            NotebookSyncSwitch::segmentChosen(m_cloudModeSwitch->selectedSegmentIndex(), topic, controller);
        },
        ui::ControlEventValueChanged);
    // Added after the veil, so the switch lies above it and can be used while the veil shows.
    content->addSubview(m_cloudModeSwitch);
    // The mark sits half over the card's top left corner, above the content.
    m_multiSelView
        = std::make_shared<ui::ImageView>(QRectF(-kMarkOutset, -kMarkOutset, kMarkSide, kMarkSide));
    m_multiSelView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_multiSelView->setHidden(true);
    addSubview(m_multiSelView);
    // Must come after m_multiSelView is made, because this class's setSelected writes the mark's
    // picture into it.
    setSelected(false);

    m_tapG = std::make_shared<ui::TapGestureRecognizer>();
    m_tapG->addTarget(
        [this](ui::GestureRecognizer &recognizer) { handleTap(recognizer.locationInView(contentView())); });
    m_tapG->setDelegate(this);
    addGestureRecognizer(m_tapG);
}

CvTopicCollectionViewCell::~CvTopicCollectionViewCell()
{
    // The recogniser is shared and may outlive the card, so it must not keep a pointer to it.
    m_tapG->setDelegate(nullptr);
}

void CvTopicCollectionViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal w = bounds().width();
    const qreal h = bounds().height();
    contentView()->setFrame(bounds());
    m_bookThumb->setFrame(QRectF(0, 0, w / 2, h - kUnderPictures));
    m_boardThumb->setFrame(QRectF(w / 2, 0, w / 2, h - kUnderPictures));
    m_titleLabel->setFrame(QRectF(0, h - kUnderPictures, w, kTitleHeight));
    // The badge keeps its own size and moves to the right edge: 40 wide on a card 200 wide, it
    // starts at x 160.
    const QSizeF badge = m_noteCountView->frame().size();
    m_noteCountView->setFrame(QRectF(QPointF(w - badge.width(), 0), badge));
    for (const ui::ViewPtr &shown : m_noteCountView->subviews())
        shown->setFrame(m_noteCountView->bounds());
    m_tagsLabel->setFrame(QRectF(0, h - kTagsHeight, w, kTagsHeight));
    m_cloudModeSwitch->setFrame(QRectF(0, h - kTagsHeight, w, kTagsHeight));
    m_grayView->setFrame(bounds());
}

// Changes the mark's picture and not its visibility: the mark is created hidden, and whoever
// enters edit mode has to show it.
void CvTopicCollectionViewCell::setSelected(bool selected, bool animated)
{
    const ui::Image mark = selected ? ui::Image::imageNamed(QStringLiteral("selectmark"))
                                    : ui::Image::imageNamed(QStringLiteral("selectmark0"));
    m_multiSelView->setImage(FlatUIKit::tintedImage(mark, selected ? kSelectedMark : QColor(Qt::lightGray)));
    ui::TableViewCell::setSelected(selected, animated);
}

// Refusing here leaves the tap to the grid. A tags label without text cannot start a tap, whatever
// its frame covers.
bool CvTopicCollectionViewCell::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    const QPointF at = recognizer->locationInView(contentView());
    if (labelTextZone(*m_titleLabel).contains(at))
        return true;
    return !m_tagsLabel->text().isEmpty() && labelTextZone(*m_tagsLabel).contains(at);
}

void CvTopicCollectionViewCell::handleTap(const QPointF &pointInContent)
{
    // The title is tested first, so it wins in the strip it shares with the tags.
    if (m_titleLabel->frame().contains(pointInContent)) {
        renameNotebookTitle();
        return;
    }
    // The request carries a list of one item, this card's notebook, and the card itself as the
    // sender. Without a notebook nothing is posted.
    if (!m_tagsLabel->text().isEmpty() && m_tagsLabel->frame().contains(pointInContent) && topic)
        fnd::NotificationCenter::defaultCenter().post(notif::kShelfEditTags, static_cast<const void *>(this),
            { { QStringLiteral("items"), QVariantList { QVariant::fromValue(store::RecordPtr(topic)) } },
                { QStringLiteral("sender"), QVariant::fromValue(static_cast<ui::View *>(this)) } });
}

void CvTopicCollectionViewCell::renameNotebookTitle()
{
    CvUITopicSelectController *chooser = controller;
    if (!chooser || !chooser->collectionView() || !topic)
        return;
    chooser->removePopover();
    NotebookTitleEditor::present(*m_titleLabel, *chooser->collectionView(), topic, chooser);
}
