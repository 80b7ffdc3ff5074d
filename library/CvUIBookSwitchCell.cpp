/*
 * Presents one book row and turns taps on its two buttons into calls on the owning controller. The
 * row holds no mode of its own: at each tap it combines its section with the controller's edit and
 * rebind flags to decide what the tap means. The controller, section and book id must be filled in
 * before the row is used, and without a controller taps do nothing. Removing the reference to the
 * book open in the reader also queues a delayed notification that sends the notebook back to its
 * main book.
 */
#include "library/CvUIBookSwitchCell.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUIBookSwitchController.h"
#include "library/LibraryNotifications.h"
#include "model/CvTopic.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"

namespace {

const QByteArray kOpenMainBook = "delayOpenMainBook";
constexpr qreal kButtonSide = 40;
constexpr qreal kTextLeft = 80;
constexpr qreal kHighlightShare = 0.3;

std::shared_ptr<ui::Button> makeButton()
{
    auto button = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->titleLabel()->setNumberOfLines(0);
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    button->setTitleColor(tint, ui::ControlStateNormal);
    button->setTitleColor(FlatUIKit::mix(tint, Qt::white, kHighlightShare), ui::ControlStateHighlighted);
    return button;
}

} // namespace

const QString CvUIBookSwitchCell::kReuseIdentifier = QStringLiteral("BookCellIdentifier");

CvUIBookSwitchCell::CvUIBookSwitchCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    textLabel()->setNumberOfLines(0);
    m_editBtn = makeButton();
    m_editBtn->addTarget(
        [this](ui::Control &, ui::Event *) { editBtnClicked(); }, ui::ControlEventTouchUpInside);
    m_bindBtn = makeButton();
    m_bindBtn->addTarget(
        [this](ui::Control &, ui::Event *) { bindBtnClicked(); }, ui::ControlEventTouchUpInside);
    contentView()->addSubview(m_editBtn);
    contentView()->addSubview(m_bindBtn);
    setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
}

CvUIBookSwitchCell::~CvUIBookSwitchCell()
{
    // A queued call captures the raw cell pointer, so it must be dropped here. A switch to the
    // main book that is still waiting is lost with the row.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void CvUIBookSwitchCell::setNumLabel(std::shared_ptr<ui::BadgeView> badge)
{
    // The old badge leaves the view first, otherwise a reused row would show two counts on top of
    // each other. Null just removes it.
    if (m_numLabel)
        m_numLabel->removeFromSuperview();
    m_numLabel = std::move(badge);
    if (m_numLabel)
        contentView()->addSubview(m_numLabel);
    setNeedsLayout();
}

void CvUIBookSwitchCell::layoutSubviews()
{
    // The base layout runs first because the image's x and the text's y and height are taken from
    // its result.
    ui::TableViewCell::layoutSubviews();
    const qreal w = bounds().width();
    const QRectF image = imageView()->frame();
    imageView()->setFrame(QRectF(image.x(), 5, kButtonSide, kButtonSide));
    const QRectF text = textLabel()->frame();
    // A row 320 wide gives text from 80 to 230, the edit button from 240 to 280 and the link
    // button from 280 to 320. Below a width of 170 the text width stops at 0.
    textLabel()->setFrame(QRectF(kTextLeft, text.y(), qMax<qreal>(0, w - 170), text.height()));
    const QRectF box(w - 80, 5, kButtonSide, kButtonSide);
    m_editBtn->setFrame(box);
    if (m_numLabel)
        m_numLabel->setFrame(box);
    m_bindBtn->setFrame(QRectF(w - 40, 5, kButtonSide, kButtonSide));
}

void CvUIBookSwitchCell::editBtnClicked()
{
    CvUIBookSwitchController *list = controller;
    if (!list)
        return;
    // The switcher reloads its rows as it changes the notebook, and this row may show another
    // book afterwards: the book is taken now.
    const QString md5 = bookmd5;
    // Rebind mode is tested before edit mode, so a catalogue row never does both. The main book's
    // section matches neither branch.
    if (section == 2) {
        if (list->reconnectMode())
            list->confirmRebind(md5);
        else if (list->editMode())
            list->addReference(md5);
        return;
    }
    if (section == 1 && list->editMode() && !list->reconnectMode()) {
        // This is asked before the removal, so the answer describes the reader as it was at the
        // tap. A removal that fails queues nothing.
        const bool wasOpen = list->isOpenInReader(md5);
        if (list->removeReference(md5) && wasOpen)
            scheduleOpenMainBook();
    }
}

void CvUIBookSwitchCell::bindBtnClicked()
{
    CvUIBookSwitchController *list = controller;
    if (!list || !list->editMode() || section > 1)
        return;
    // Row 0 of the section stands in when there is no table or the table does not find this cell.
    ui::IndexPath path { section, 0 };
    if (ui::TableView *table = list->tableView()) {
        if (const auto found = table->indexPathForCell(this))
            path = *found;
    }
    list->startRebind(path, textLabel()->text(), bookmd5);
}

void CvUIBookSwitchCell::scheduleOpenMainBook()
{
    CvUIBookSwitchController *list = controller;
    if (!list || !list->topic())
        return;
    // Both ids are copied now, so the later post does not depend on what the controller or this
    // row shows by then.
    m_openTopic = list->currentTopic();
    m_openBook = list->topic()->localbookmd5();
    const void *self = static_cast<const void *>(this);
    // Dropping the earlier call means several removals from this row end in one post, timed from
    // the last.
    fnd::DelayedCalls::cancel(self, kOpenMainBook, {});
    fnd::DelayedCalls::perform(self, kOpenMainBook, {}, CvUIBookSwitchController::kReopenMainBookMs,
        [this] { delayOpenMainBook(); });
}

void CvUIBookSwitchCell::delayOpenMainBook()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
        { { QStringLiteral("topicid"), m_openTopic }, { QStringLiteral("bookmd5"), m_openBook } });
}
