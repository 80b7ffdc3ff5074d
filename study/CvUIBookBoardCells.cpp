/*
 * Builds and lays out the board panel's three row kinds on the plain table cell. Each constructor
 * adds a foot line through makeBoardLineView, and each layoutSubviews lets the base class lay out
 * first, then overrides the frames of label, picture and line.
 */
#include "study/CvUIBookBoardCells.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "model/CvTopic.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"

const QString CvUIBookOfTopicCell::kReuseIdentifier = QStringLiteral("BookOfTopicCell");
const QString CvUIBoardMenuCell::kReuseIdentifier = QStringLiteral("ViewModeCell");
const QString CvUIBoardTopicCell::kReuseIdentifier = QStringLiteral("TopicBoardCell");

// The line sits on the cell itself, not in its content view, so it spans the cell's full width.
// The cell's view tree and the caller's pointer share it, and it takes no touches from the row.
std::shared_ptr<ui::View> makeBoardLineView(ui::TableViewCell &cell)
{
    const QRectF b = cell.bounds();
    auto line = std::make_shared<ui::View>(QRectF(0, b.height() - 1, b.width(), 1));
    line->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    line->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    line->setUserInteractionEnabled(false);
    cell.addSubview(line);
    return line;
}

namespace {

// Keeps the foot line at the foot whatever height the table gave the row.
void placeLine(ui::TableViewCell &cell, ui::View &line)
{
    const QRectF b = cell.bounds();
    line.setFrame(QRectF(0, b.height() - 1, b.width(), 1));
}

} // namespace

CvUIBookOfTopicCell::CvUIBookOfTopicCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    m_lineView = makeBoardLineView(*this);
}

void CvUIBookOfTopicCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal w = contentView()->bounds().width();
    // The label starts 10 right of the icon, which ends at 50 + 30 = 80; qMax keeps its width from
    // going negative in a cell narrower than 90.
    textLabel()->setFrame(QRectF(90, 0, qMax<qreal>(0, w - 90), 60));
    imageView()->setFrame(QRectF(50, 15, 30, 30));
    placeLine(*this, *m_lineView);
}

CvUIBoardMenuCell::CvUIBoardMenuCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    m_lineView = makeBoardLineView(*this);
}

void CvUIBoardMenuCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal w = contentView()->bounds().width();
    // Starting at 60 with a width of w - 90 leaves 30 free on the right.
    textLabel()->setFrame(QRectF(60, 0, qMax<qreal>(0, w - 90), 60));
    placeLine(*this, *m_lineView);
}

CvUIBoardTopicCell::CvUIBoardTopicCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    m_boardThumb = std::make_shared<ui::ImageView>();
    // Fills the square and cuts off the overflow instead of distorting the map.
    m_boardThumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_boardThumb->setClipsToBounds(true);
    ui::Layer *layer = m_boardThumb->layer();
    layer->setBorderWidth(1);
    layer->setBorderColor(toQColor(InterfaceTheme::defaultBookShelfColor()));
    layer->setCornerRadius(5);
    contentView()->addSubview(m_boardThumb);
    m_lineView = makeBoardLineView(*this);
}

CvUIBoardTopicCell::~CvUIBoardTopicCell() = default;

void CvUIBoardTopicCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal w = contentView()->bounds().width();
    textLabel()->setFrame(QRectF(120, 10, qMax<qreal>(0, w - 150), 60));
    m_boardThumb->setFrame(QRectF(30, 5, 70, 70));
    placeLine(*this, *m_lineView);
}

// Drops the old notebook and picture, so a late thumbnail is not matched to a recycled row.
void CvUIBoardTopicCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    topic.reset();
    m_boardThumb->setImage(ui::Image());
}
