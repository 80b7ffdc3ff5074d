/*
 * Shows one tag of the tree as an indented row with level stripes, a fold sign, a menu and a count
 * badge. setTag resets the reused cell, lays it out for the tag's level and schedules the count,
 * so that the queries run later and not while the row is being filled. delayRefreshBookCount then
 * does the counting, stores the number in the tree and has refreshTopicCount build the badge. Taps
 * on the sign and the menu are passed on to the tree, which does the actual work on tags. The tree
 * pointer is checked before use, as a cell may have none.
 */
#include "library/CvBookTagTableCell.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/UIButtonUIEx.h"
#include "library/BookTagRows.h"
#include "library/CvBookTagTableView.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/ToolTip.h"

#include <QSet>
#include <cmath>

const QString CvBookTagTableCell::kReuseIdentifier = QStringLiteral("TagViewCellIdentifier");
const QString CvBookTagTableCell::kSelectingReuseIdentifier = QStringLiteral("TagViewCellIdentifier2");

namespace {

// Names the delayed count call; together with the cell's address it identifies the call to cancel,
// so scheduling and cancelling must use the same key.
const QByteArray kRefreshCount = QByteArrayLiteral("delayRefreshBookCount");

// Per channel: p × a + (1 − p) × b.
QColor mixed(const QColor &a, const QColor &b, float p)
{
    const auto m = [p](float x, float y) { return p * x + (1 - p) * y; };
    return QColor::fromRgbF(
        m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()), m(a.alphaF(), b.alphaF()));
}

// Stripe i's width: 30, then 7/8 of the previous one (single precision, as drawn).
float stripeWidth(int i)
{
    float w = float(CvBookTagTableCell::kFirstStripe);
    for (int k = 0; k < i; ++k)
        w = w * 7.0f / 8.0f;
    return w;
}

ui::BadgeViewStyle badgeStyle(qreal scale)
{
    ui::BadgeViewStyle style;
    style.text = Qt::gray;
    style.inset = toQColor(InterfaceTheme::defaultNotebookColor());
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    style.scale = scale;
    return style;
}

} // namespace

// Builds the layers from back to front. The stripes lie in their own view behind m_inner, and
// m_boundBack is the row's background within m_inner: moving its left edge to the right uncovers
// the stripes of the outer levels. The delete veil comes last to cover everything, but lets
// touches through.
CvBookTagTableCell::CvBookTagTableCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
    const QRectF b = bounds();
    const ui::AutoresizingMask stretch = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
    m_levelView = std::make_shared<ui::View>(b);
    m_levelView->setAutoresizingMask(stretch);
    contentView()->addSubview(m_levelView);
    m_inner = std::make_shared<ui::View>(b);
    m_inner->setAutoresizingMask(stretch);
    contentView()->addSubview(m_inner);
    m_boundBack = std::make_shared<ui::View>(m_inner->bounds());
    m_boundBack->setAutoresizingMask(stretch);
    m_inner->addSubview(m_boundBack);
    m_titleLabel = std::make_shared<ui::Label>(QRectF(30, 10, b.width() - 80, 30));
    m_titleLabel->setAutoresizingMask(stretch);
    m_titleLabel->setNumberOfLines(1);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumScaleFactor(0.5);
    m_titleLabel->setFont(ui::Font::systemFont(16));
    m_inner->addSubview(m_titleLabel);
    m_levelBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF());
    m_levelBtn->addTarget(
        [this](ui::Control &, ui::Event *) { levelClick(); }, ui::ControlEventTouchUpInside);
    m_inner->addSubview(m_levelBtn);
    m_levelPoint = std::make_shared<ui::Label>(QRectF(12, 10, 24, 24));
    m_levelPoint->setBackgroundColor(Qt::transparent);
    m_levelPoint->setTextAlignment(ui::TextAlignment::Center);
    m_inner->addSubview(m_levelPoint);
    m_tagSwitch = std::make_shared<ui::Switch>(QRectF(b.width() - 60, 10, 40, 40));
    m_tagSwitch->setHidden(true);
    m_inner->addSubview(m_tagSwitch);
    m_menuBtn
        = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(b.width() - 70, 3, 44, 44));
    m_menuBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    setSimpleImage(*m_menuBtn, QStringLiteral("menu70"));
    ui::ToolTip::setFor(*m_menuBtn, localized("Tag menu"));
    m_menuBtn->addTarget([this](ui::Control &, ui::Event *) { menuClick(); }, ui::ControlEventTouchUpInside);
    m_menuBtn->setHidden(true);
    m_inner->addSubview(m_menuBtn);
    m_deleteView = std::make_shared<ui::View>(m_inner->bounds());
    m_deleteView->setAutoresizingMask(stretch);
    m_deleteView->setBackgroundColor(QColor::fromRgbF(0.83f, 0.83f, 0.83f, 0.7f));
    m_deleteView->setHidden(true);
    m_deleteView->setUserInteractionEnabled(false);
    m_inner->addSubview(m_deleteView);
}

CvBookTagTableCell::~CvBookTagTableCell()
{
    // The pending count call holds a plain pointer to this cell, so it is withdrawn before the
    // cell goes.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

qreal CvBookTagTableCell::indentForLevel(int level)
{
    qreal x = 0;
    // Each width is rounded down before adding: level 1 gives 30, level 2 gives 30 + 26 = 56,
    // since 26.25 becomes 26. Level 0 gives 0, and levels beyond kStripes indent no further.
    for (int i = 0; i < std::min(level, kStripes); ++i)
        x += std::floor(stripeWidth(i));
    return x;
}

void CvBookTagTableCell::setTag(const std::shared_ptr<CvBookTag> &tag)
{
    // A reused cell may still have a count pending for its former tag; it is dropped before the
    // new tag comes in.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshCount, {});
    // 1.
    m_tag = tag;
    m_titleLabel->setText(tag ? tag->tagname() : QString());
    m_inner->setFrame(m_inner->bounds().translated(-m_inner->bounds().topLeft()));
    const qreal w = contentView()->bounds().width();
    m_inner->setFrame(QRectF(0, 0, w, contentView()->bounds().height()));
    // Back to the frames without indent. Step 6 adds the indent to whatever frames it finds, so
    // without this reset a reused cell would move further right with each tag.
    m_titleLabel->setFrame(QRectF(30, 10, w - 90, 30));
    m_boundBack->setFrame(m_inner->bounds());
    m_deleteView->setHidden(true);
    // 2.
    if (!tag) {
        m_levelPoint->setHidden(true);
        m_menuBtn->setHidden(true);
        removeBadge();
        return;
    }
    // 3.
    m_levelPoint->setHidden(false);
    const int level = tableView ? tableView->getTagLevel(tag->tagid()) : 0;
    // The stripes are built anew below; old ones left in place would pile up with each reuse.
    for (const auto &stripe : m_levelView->subviews())
        stripe->removeFromSuperview();
    // 4.-5.
    const bool selecting = tableView && tableView->tagsSelecting();
    const QColor base = selecting ? QColor(Qt::white) : toQColor(InterfaceTheme::defaultBookPageColor());
    // Starts slightly darker than the base and moves 40% of the way back to it at each stripe. On
    // white, a channel goes from 0.87 to 0.922 for the first stripe and 0.953 for the second, so
    // deeper levels look fainter.
    QColor colour = mixed(base, Qt::black, 0.87f);
    float x = 0;
    const qreal h = contentView()->bounds().height();
    for (int i = 0; i < kStripes; ++i) {
        const float sw = stripeWidth(i);
        colour = mixed(colour, base, 0.6f);
        auto stripe = std::make_shared<ui::View>(QRectF(x, 0, sw, h));
        stripe->setBackgroundColor(colour);
        stripe->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleRightMargin);
        m_levelView->addSubview(stripe);
        // Positions add up unrounded widths while the indent is rounded down, so the second stripe
        // ends at 56.25 and the background of a level 2 row starts at 56. The row thus overlaps
        // the stripe's edge and leaves no gap.
        x += sw;
    }
    // 6.
    const qreal indent = indentForLevel(std::max(level, 0));
    QRectF title = m_titleLabel->frame();
    m_titleLabel->setFrame(QRectF(title.x() + indent, title.y(), title.width() - indent, title.height()));
    const QRectF back = m_boundBack->frame();
    m_boundBack->setFrame(QRectF(back.x() + indent, back.y(), back.width() - indent, back.height()));
    // 7.
    const QRectF point = m_levelPoint->frame();
    // The sign follows the indented title, 20 to its left, so this has to come after step 6. The
    // button then reaches from the row's left edge to the sign's right edge, making the whole
    // indent a fold target: 0 to 34 at level 0.
    m_levelPoint->setFrame(QRectF(m_titleLabel->frame().x() - 20, point.y(), point.width(), point.height()));
    m_levelBtn->setFrame(QRectF(0, 0, m_levelPoint->frame().right(), contentView()->bounds().height()));
    // 8.
    if (BookTagRows::hasChildren(*tag)) {
        const bool folded = BookTagRows::isFolded(*tag);
        m_levelPoint->setText(folded ? QStringLiteral("+") : QStringLiteral("-"));
        m_levelPoint->setFont(ui::Font::systemFont(folded ? 24 : 32));
    } else {
        m_levelPoint->setText(QStringLiteral("·"));
        m_levelPoint->setFont(ui::Font::systemFont(24));
    }
    ui::ToolTip::setFor(*m_levelBtn, localized("Fold or unfold"));
    setNeedsLayout();
    // 9.
    if (selecting) {
        // No counts are shown while tags are being selected, so no query is scheduled either.
        removeBadge();
    } else {
        // sharedFromThis needs the cell to be held by a shared pointer already, so setTag cannot
        // be called from the constructor. The weak pointer is checked before the plain one is
        // used.
        const std::weak_ptr<ui::View> weak = sharedFromThis();
        fnd::DelayedCalls::perform(static_cast<const void *>(this), kRefreshCount, {},
            CvBookTagTableView::kCountDelayMs, [this, weak] {
                if (!weak.expired())
                    delayRefreshBookCount();
            });
    }
}

void CvBookTagTableCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    m_menuBtn->setFrame(QRectF(m_inner->bounds().width() - 50, 3, 44, 44));
    const QRectF p = m_levelPoint->frame();
    // The minus is set in a larger font than the other signs and is placed 5 higher to match. As
    // this depends on the text, setTag asks for a new layout after changing the sign.
    m_levelPoint->setFrame(
        QRectF(p.x(), m_levelPoint->text() == QLatin1String("-") ? 8 : 13, p.width(), p.height()));
}

// Paints m_boundBack and not the content view, so the level stripes keep their colours. setTag
// leaves these colours alone, so a reused cell keeps its former highlight until this is called.
void CvBookTagTableCell::setCurrentSelect(bool on)
{
    m_currentSelect = on;
    if (on) {
        m_boundBack->setBackgroundColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
        m_titleLabel->setTextColor(Qt::white);
        setSimpleImageInverse(*m_menuBtn, QStringLiteral("menu70"));
    } else {
        m_boundBack->setBackgroundColor(toQColor(InterfaceTheme::defaultBookShelfColor()));
        m_titleLabel->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
        setSimpleImage(*m_menuBtn, QStringLiteral("menu70"));
    }
}

void CvBookTagTableCell::levelClick()
{
    if (tableView && m_tag)
        tableView->expandOrCollapseTag(m_tag);
}

void CvBookTagTableCell::delayRefreshBookCount()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || !m_tag || !tableView)
        return;
    const QString id = m_tag->tagid();
    int count = 0;
    if (tableView->displayTopicCount()) {
        // A config may carry a second, long md5, and notebooks are looked up by both.
        QStringList md5s;
        for (const auto &config : tool->getAllBookConfigsByTag(id)) {
            md5s.append(config->string(QStringLiteral("md5")));
            const QString md5long = config->string(QStringLiteral("md5long"));
            if (!md5long.isEmpty())
                md5s.append(md5long);
        }
        // A set of ids, because a notebook can be found through its books as well as by its own
        // tag. Three found through books and two by tag, with one in common, count as 4. The forum
        // mode changes the scope of the first lookup only.
        QSet<QString> topics;
        const auto scope = tableView->forumMode() ? CvModelTool::TopicScope::ReceivedShares
                                                  : CvModelTool::TopicScope::Visible;
        for (const QVariantMap &t : tool->getTopicsOfBooksAsID(md5s, scope))
            topics.insert(t.value(QStringLiteral("topicid")).toString());
        for (const QVariantMap &t : tool->getAllTopicsByTagAsID(id))
            topics.insert(t.value(QStringLiteral("topicid")).toString());
        count = int(topics.size());
    } else {
        count = int(tool->getAllBooksByTagAsID(id).size());
    }
    // Counts are cached under the tag id, so a tag without one is shown but not stored.
    if (!id.isEmpty())
        tableView->cacheCount(id, count);
    refreshTopicCount(count);
}

void CvBookTagTableCell::refreshTopicCount(int count)
{
    // The former badge goes first, or each refresh would lay another over it.
    removeBadge();
    // In edit mode the badge is 18 wide and starts 60 from the right edge; otherwise it is 40 wide
    // and ends 5 before that edge.
    const bool small = tableView && tableView->editMode();
    const qreal w = m_inner->bounds().width();
    m_numLabel
        = std::make_shared<ui::BadgeView>(small ? QRectF(w - 60, 5, 18, 18) : QRectF(w - 45, 5, 40, 40));
    m_numLabel->setHidesWhenZero(false);
    m_numLabel->setStyle(badgeStyle(small ? 0.5 : 0.8));
    m_numLabel->setText(QString::number(count));
    m_numLabel->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_numLabel->setUserInteractionEnabled(false);
    m_inner->addSubview(m_numLabel);
}

void CvBookTagTableCell::removeBadge()
{
    if (m_numLabel)
        m_numLabel->removeFromSuperview();
    m_numLabel.reset();
}

void CvBookTagTableCell::menuClick()
{
    CvBookTagTableView *tree = tableView;
    // The commands find their tag by id, so a tag with an empty id gets no menu.
    if (!tree || !m_tag || m_tag->tagid().isEmpty())
        return;
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    const QString id = m_tag->tagid();
    // Builds one menu entry whose selector calls the given tree method with the tag's id. The id
    // is copied and the cell is not captured, so the command still hits the right tag if the cell
    // is reused while the menu is open. The weak pointer keeps it from calling a tree that is
    // gone.
    const auto command = [tree, id](const char *title, const char *image,
                             void (CvBookTagTableView::*run)(const QString &)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("title"), localized(title));
        entry.insert(QStringLiteral("image"), QString::fromLatin1(image));
        const std::weak_ptr<ui::View> weakTree = tree->sharedFromThis();
        entry.insert(QStringLiteral("selector"),
            QVariant::fromValue(
                CvUIMenuController::Selector([weakTree, tree, id, run](const QVariant &, const QVariant &) {
                    if (!weakTree.expired())
                        (tree->*run)(id);
                })));
        return entry;
    };
    menu->commandTable = { command("RenameNotebook", "rename50", &CvBookTagTableView::renameLine),
        command("DeleteNotebook", "trash50", &CvBookTagTableView::deleteLine),
        command("Increase indents", "IndentRight50", &CvBookTagTableView::increaseLineLevel),
        command("Decrease indents", "IndentLeft50", &CvBookTagTableView::decreaseLineLevel) };
    // The height follows the number of entries, so adding a command needs no change here.
    const QSizeF size(kMenuWidth, kMenuRowHeight * menu->commandTable.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    CvUIPopoverController *popover = tree->createPopover(menu);
    popover->setPopoverContentSize(size);
    // The popover is presented in the tree, so the button's bounds are converted to the tree's
    // coordinates. A tree outside a window presents nothing.
    const QRectF anchor = m_menuBtn->convertRectTo(m_menuBtn->bounds(), tree);
    if (tree->window())
        popover->presentPopoverFromRect(anchor, tree, ui::PopoverArrowDirectionAny, true);
}
