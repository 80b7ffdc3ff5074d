#include "notes/FootNoteView.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

FootNoteView::FootNoteView(std::shared_ptr<CvBookNote> note, const QRectF &frame)
    : ui::View(frame)
    , m_bookNote(std::move(note))
{
    setUp(frame);
}

FootNoteView::FootNoteView(const QVariantMap &link, const QRectF &frame)
    : ui::View(frame)
    , m_bookLink(link)
{
    setUp(frame);
}

FootNoteView::~FootNoteView() = default;

void FootNoteView::setUp(const QRectF &frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    m_noteFrameView = std::make_shared<ui::View>();
    m_noteFrameView->setBackgroundColor(m_style.frameFill);
    m_noteFrameView->layer()->setBorderWidth(m_style.borderWidth);
    m_noteFrameView->layer()->setBorderColor(m_style.frameBorder);
    m_noteFrameView->layer()->setCornerRadius(m_style.cornerRadius);
    addSubview(m_noteFrameView);

    const qreal frameWidth = qMax<qreal>(0, frame.width() - m_style.frameInset - m_style.titlePadding);
    ui::Label measure;
    measure.setFont(ui::Font::systemFont(m_style.fontSize));
    measure.setNumberOfLines(m_style.titleLines);
    measure.setText(titleText());
    const qreal textHeight = measure.sizeThatFits(QSizeF(frameWidth - 2 * m_style.titlePadding, 0)).height();
    m_originHeight = float(qMax(m_style.minHeight, textHeight + 2 * m_style.titlePadding));
    m_noteFrameView->setFrame(QRectF(m_style.frameInset, m_style.initialYOff, frameWidth, m_originHeight));
    fillResource();
}

void FootNoteView::setOriginHeight(float height)
{
    m_originHeight = height;
    QRectF f = m_noteFrameView->frame();
    f.setHeight(height);
    m_noteFrameView->setFrame(f);
    if (m_titleLabel)
        m_titleLabel->setFrame(m_noteFrameView->bounds().adjusted(
            m_style.titlePadding, m_style.titlePadding, -m_style.titlePadding, -m_style.titlePadding));
    placeConnector();
    placeBadges();
}

QString FootNoteView::titleText() const
{
    if (m_bookNote) {
        const QString title = m_bookNote->notetitle().trimmed();
        QStringList lines { title.isEmpty() ? m_bookNote->highlight_text().trimmed() : title };
        // The comments follow, one a line, so a comment shows on its card as soon as it is saved.
        for (const QVariant &item : m_bookNote->notes()) {
            const QVariantMap map = item.toMap();
            if (CvBookNote::isComplexQuestionItem(map))
                continue;
            const QString text = CvBookNote::itemText(map).trimmed();
            if (!text.isEmpty())
                lines << text;
        }
        lines.removeAll(QString());
        return lines.join(QLatin1Char('\n'));
    }
    for (const char *key : { "title", "contents", "url" }) {
        const QString text = m_bookLink.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

bool FootNoteView::pointInside(const QPointF &point, const ui::Event *) const
{
    return m_noteFrameView->frame().contains(point);
}

bool FootNoteView::loadingOver() const
{
    if (m_bookNote)
        return true;
    return !(m_bookLink.value(QStringLiteral("type")).toString() == QLatin1String("FootNote")
        && m_bookLink.value(QStringLiteral("hasFragment")).toBool()
        && !m_bookLink.contains(QStringLiteral("contents")));
}

void FootNoteView::fillResource()
{
    if (m_hasResource)
        return;
    m_hasResource = true;
    // Drawn into a PDF page as text, so the exported card's title can be found and copied.
    m_titleLabel = std::make_shared<CvUILabel>();
    m_titleLabel->setFont(ui::Font::systemFont(m_style.fontSize));
    m_titleLabel->setNumberOfLines(m_style.titleLines);
    m_titleLabel->setTextColor(m_style.title);
    m_titleLabel->setText(titleText());
    m_titleLabel->setFrame(m_noteFrameView->bounds().adjusted(
        m_style.titlePadding, m_style.titlePadding, -m_style.titlePadding, -m_style.titlePadding));
    m_noteFrameView->addSubview(m_titleLabel);

    for (auto &stroke : { &m_connectorAcross, &m_connectorDown }) {
        *stroke = std::make_shared<ui::View>();
        (*stroke)->setBackgroundColor(m_style.connector);
        (*stroke)->setUserInteractionEnabled(false);
        insertSubviewBelow(*stroke, m_noteFrameView.get());
    }
    for (auto &badge : m_badges) {
        badge = std::make_shared<ui::BadgeView>(QRectF(0, 0, m_style.badgeSize, m_style.badgeSize));
        badge->setUserInteractionEnabled(false);
        addSubview(badge);
    }
    placeConnector();
    // The number is written once there is content to write it into.
    setNumber(m_number);
}

void FootNoteView::clearResource()
{
    if (!m_hasResource)
        return;
    m_hasResource = false;
    for (auto *view :
        { static_cast<ui::View *>(m_titleLabel.get()), m_connectorAcross.get(), m_connectorDown.get(),
            static_cast<ui::View *>(m_badges[0].get()), static_cast<ui::View *>(m_badges[1].get()) })
        view->removeFromSuperview();
    m_titleLabel.reset();
    m_connectorAcross.reset();
    m_connectorDown.reset();
    m_badges[0].reset();
    m_badges[1].reset();
}

void FootNoteView::appendComment()
{
    if (m_appendHandler)
        m_appendHandler(*this);
}

void FootNoteView::setFocus(bool focus)
{
    m_focus = focus;
    m_noteFrameView->layer()->setBorderWidth(focus ? m_style.focusBorderWidth : m_style.borderWidth);
    m_noteFrameView->layer()->setBorderColor(focus ? focusBorderColor() : m_style.frameBorder);
}

CvUIDragProcess *FootNoteView::checkDragging(const QVariantMap &info)
{
    if (!m_bookNote)
        return nullptr;
    const QPointF p
        = m_noteFrameView->convertPointFrom(info.value(ui::DragInfo::kLocation).toPointF(), nullptr);
    if (!m_noteFrameView->bounds().contains(p))
        return nullptr;
    m_dropMarked = true;
    m_noteFrameView->layer()->setBorderWidth(m_style.focusBorderWidth);
    m_noteFrameView->layer()->setBorderColor(m_style.dropBorder);
    return this;
}

void FootNoteView::exitDragging(const QVariantMap &)
{
    if (!m_dropMarked)
        return;
    m_dropMarked = false;
    setFocus(m_focus); // the border the card had before the drag came over it
}

bool FootNoteView::performDragOperation(const QVariantMap &info)
{
    if (!m_bookNote)
        return false;
    exitDragging(info);
    QVariantMap drop = info;
    drop.insert(QStringLiteral("note"), QVariant::fromValue(m_bookNote));
    drop.remove(QStringLiteral("draggingFromSelection"));
    fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, static_cast<const void *>(this), drop);
    return true;
}

QColor FootNoteView::focusBorderColor() const
{
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    const RgbaColor colour = m_bookNote ? m_bookNote->highlightColor(tint) : tint;
    return FlatUIKit::toQColor(RgbaColor::mix(RgbaColor::black(), colour, m_style.focusDarkening));
}

void FootNoteView::setXoff(float xoff)
{
    m_xoff = xoff;
    placeConnector();
}

void FootNoteView::setFrameYOff(float yOff, float maxHeight)
{
    m_frameYOff = yOff;
    m_maxHeight = maxHeight;
    QRectF f = m_noteFrameView->frame();
    f.moveTop(yOff);
    m_noteFrameView->setFrame(f);
    placeConnector();
    placeBadges();
}

// The connector leaves the anchor at the column's left edge (or at xoff when the anchor lies left
// of the column, as it does beside the page), runs to the middle of the inset and down or up to
// the frame's top band, 10 points in, where a frame that was not moved starts.
void FootNoteView::placeConnector()
{
    if (!m_connectorAcross)
        return;
    const qreal from = qMin<qreal>(0, m_xoff);
    const qreal bend = m_style.frameInset / 2;
    m_connectorAcross->setFrame(
        QRectF(from, -m_style.connectorWidth / 2, bend - from, m_style.connectorWidth));
    const qreal target = m_frameYOff + (-m_style.initialYOff);
    const qreal top = qMin<qreal>(0, target), bottom = qMax<qreal>(0, target);
    m_connectorDown->setFrame(
        QRectF(bend - m_style.connectorWidth / 2, top, m_style.connectorWidth, bottom - top));
    placeBadges();
}

void FootNoteView::placeBadges()
{
    if (!m_badges[0])
        return;
    const QRectF f = m_noteFrameView->frame();
    m_badges[0]->setFrame(QRectF(f.left() - m_style.badgeSize / 2, f.top() - m_style.badgeSize / 2,
        m_style.badgeSize, m_style.badgeSize));
    m_badges[1]->setFrame(QRectF(f.right() - m_style.badgeSize / 2, f.top() - m_style.badgeSize / 2,
        m_style.badgeSize, m_style.badgeSize));
}

void FootNoteView::setNumber(int number)
{
    m_number = number;
    if (!m_hasResource)
        return;
    for (auto &badge : m_badges) {
        badge->setText(number > 0 ? QString::number(number) : QString());
        badge->setFrame(QRectF(badge->frame().topLeft(), QSizeF(m_style.badgeSize, m_style.badgeSize)));
    }
    placeBadges();
    if (m_badgeLock && m_badgeLock())
        closeFootBadge();
    else
        openFootBadge();
}

void FootNoteView::closeFootBadge()
{
    for (auto &badge : m_badges) {
        if (badge)
            badge->setHidden(true);
    }
}

void FootNoteView::openFootBadge()
{
    for (auto &badge : m_badges) {
        if (badge)
            badge->setHidden(m_number <= 0);
    }
}

bool FootNoteView::badgesShown() const
{
    return m_hasResource && m_badges[0] && !m_badges[0]->isHidden();
}
