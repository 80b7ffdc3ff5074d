/*
 * Builds a table row's views once, lays them out in one of two ways depending on whether the
 * chooser has a current notebook, and runs the row's commands. The menu, the title editor and the
 * alerts go through the chooser, which also carries out a confirmed deletion; a tag press is
 * posted as a notification instead. The row holds a plain pointer to its chooser, which the
 * commands check for null, while the closures of the menu and the delete question hold weak
 * references. setTagButtons fills the list that layoutSubviews places and tagClicked searches.
 */
#include "library/CvTopicSelectTableViewCell.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/UIButtonUIEx.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookListHost.h"
#include "library/NotebookOwnerKind.h"
#include "library/NotebookSyncSwitch.h"
#include "library/NotebookTitleEditor.h"
#include "model/CvBook.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"

namespace {

constexpr qreal kMenuWidth = 260;
constexpr qreal kMenuRowHeight = 44;
constexpr qreal kSwitchHeight = 29;
constexpr qreal kAuthorFontSize = 12;

} // namespace

const QString CvTopicSelectTableViewCell::kReuseIdentifier = QStringLiteral("TopicSelectCellIdentifier0");

CvTopicSelectTableViewCell::CvTopicSelectTableViewCell(qreal width)
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    // The row starts at the picker's height. The frames below are first values, which the resizing
    // masks or layoutSubviews adjust later.
    setFrame(QRectF(0, 0, width, CvUITopicSelectController::kPickerRowHeight));
    contentView()->setFrame(bounds());
    ui::View *content = contentView();

    m_menuBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    // Both buttons are placed from the right edge and keep that distance as the row widens. In a
    // row 320 wide this one covers 260 to 304 and the copy button 196 to 296.
    m_menuBtn->setFrame(QRectF(width - 60, 20, 44, 44));
    m_menuBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    setSimpleImage(*m_menuBtn, QStringLiteral("menu44"));
    ui::ToolTip::setFor(*m_menuBtn, localized("NotebookMenu"));
    m_menuBtn->addTarget([this](ui::Control &, ui::Event *) { menuClick(); }, ui::ControlEventTouchUpInside);
    content->addSubview(m_menuBtn);

    m_cpyBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_cpyBtn->setFrame(QRectF(width - 124, 18, 100, 44));
    m_cpyBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    setSimpleImage(*m_cpyBtn, QStringLiteral("import50"));
    ui::ToolTip::setFor(*m_cpyBtn, localized("CopyIntoNotebook"));
    m_cpyBtn->addTarget([this](ui::Control &, ui::Event *) { copyNote(); }, ui::ControlEventTouchUpInside);
    content->addSubview(m_cpyBtn);

    m_bookThumb = std::make_shared<ui::ImageView>();
    m_bookThumb->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_bookThumb);
    m_boardThumb = std::make_shared<ui::ImageView>();
    m_boardThumb->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_boardThumb->layer()->setBorderWidth(1);
    m_boardThumb->layer()->setBorderColor(toQColor(InterfaceTheme::defaultBookShelfColor()));
    content->addSubview(m_boardThumb);

    m_noteCountView = std::make_shared<ui::View>(QRectF(width - 80, 70, 40, 40));
    m_noteCountView->setUserInteractionEnabled(false);
    content->addSubview(m_noteCountView);

    m_authorLabel = std::make_shared<ui::Label>(QRectF(100, 62, width - 200, 20));
    QFont author = ui::Font::systemFont(kAuthorFontSize);
    author.setItalic(true);
    m_authorLabel->setFont(author);
    m_authorLabel->setTextColor(QColor::fromRgbF(0, 0, 0.4));
    m_authorLabel->setBackgroundColor(Qt::transparent);
    m_authorLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_authorLabel->setHidden(true);
    content->addSubview(m_authorLabel);

    // Sits on the last point of the row and follows the bottom edge when the height changes.
    m_lineView = std::make_shared<ui::View>(QRectF(0, bounds().height() - 1, width, 1));
    m_lineView->setBackgroundColor(QColor::fromRgbF(0.9, 0.9, 0.9));
    m_lineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    content->addSubview(m_lineView);

    // Added after the labels, pictures and buttons above, so it covers them, and before the
    // switch, which stays on top of it. It takes no touches itself.
    m_grayView = std::make_shared<ui::View>(bounds());
    m_grayView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_grayView->setHidden(true);
    m_grayView->setUserInteractionEnabled(false);
    content->addSubview(m_grayView);

    m_cloudModeSwitch = NotebookSyncSwitch::make(0);
    // The lambda reads topic and controller at the moment of the change, so refilling the row
    // needs no new target.
    m_cloudModeSwitch->addTarget(
        [this](ui::Control &, ui::Event *) {
            NotebookSyncSwitch::segmentChosen(m_cloudModeSwitch->selectedSegmentIndex(), topic, controller);
        },
        ui::ControlEventValueChanged);
    content->addSubview(m_cloudModeSwitch);
}

CvTopicSelectTableViewCell::~CvTopicSelectTableViewCell()
{
    // Observers are kept under the row's address, which must not stay registered once the row is
    // gone.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void CvTopicSelectTableViewCell::setTagButtons(QList<TagButton> buttons)
{
    // The old views have to leave the content view here, because replacing the list drops the
    // row's references to them without removing them from the screen.
    for (const TagButton &old : std::as_const(m_tagBtns)) {
        old.backview->removeFromSuperview();
        old.button->removeFromSuperview();
    }
    m_tagBtns = std::move(buttons);
    for (const TagButton &added : std::as_const(m_tagBtns)) {
        // The back view goes in first, so the button lies above it and gets the press.
        contentView()->addSubview(added.backview);
        contentView()->addSubview(added.button);
        // A plain pointer, used just to identify the button. A shared pointer captured here would
        // make the button own itself through its own target and never be freed.
        const ui::Button *pressed = added.button.get();
        added.button->addTarget([this, pressed](ui::Control &, ui::Event *) { tagClicked(pressed); },
            ui::ControlEventTouchUpInside);
    }
}

void CvTopicSelectTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal c = contentView()->bounds().width();
    const qreal w = bounds().width();
    // A current notebook in the chooser means the picker's layout; a row without a chooser, or
    // with an empty current notebook, gets the normal one.
    const bool picker = controller && !controller->currentTopic().isEmpty();
    ui::Label *title = textLabel();
    // A long title wraps over as many lines as fit and may shrink to half its font size.
    title->setNumberOfLines(0);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5);
    if (picker) {
        title->setFrame(QRectF(140, 10, 160, 60));
        m_authorLabel->setFrame(QRectF(100, 52, w - 200, 20));
        imageView()->setFrame(QRectF(14, 15, 50, 50));
    } else {
        // With a content width of 320 the title covers x 80 to 280. The switch and the tag buttons
        // are placed from this frame, and in this layout the pictures too, so it has to be set
        // before them.
        title->setFrame(QRectF(80, 10, c - 120, 40));
        m_authorLabel->setFrame(QRectF(100, 62, w - 200, 20));
        imageView()->setFrame(QRectF(14, 25, 50, 50));
    }
    const QRectF l = title->frame();
    const QRectF i = imageView()->frame();
    if (picker) {
        // The covers lie exactly over the row's own picture, x 14 to 64, and the mind map follows
        // at 64 to 114.
        m_bookThumb->setFrame(i);
        m_boardThumb->setFrame(QRectF(i.x() + i.width(), i.y(), i.width(), i.height()));
    } else {
        // With the title at x 80 and 200 wide, the covers take y 60 to 80 and the map y 90 to 190.
        // The note count is a square of 40 at x 60, y 120, half over the map's left edge.
        m_bookThumb->setFrame(QRectF(l.x(), 60, l.width() / 2, 20));
        m_boardThumb->setFrame(QRectF(l.x(), m_bookThumb->frame().bottom() + 10, l.width(), 100));
        m_noteCountView->setFrame(QRectF(l.x() - 20, m_bookThumb->frame().bottom() + 40, 40, 40));
    }
    // A row that is not in a window yet gets the width of 250; a window exactly 320 wide gets 240.
    const ui::View *root = window();
    const qreal switchWidth = root && root->bounds().width() == 320 ? 240 : 250;
    m_cloudModeSwitch->setFrame(QRectF(l.x(), 60, switchWidth, kSwitchHeight));
    // Tags run from right to left, 80 wide and 10 apart: with the title at 80 to 280 the first
    // starts at x 200 and the second at 110. Each button reaches 5 points above and below its back
    // view, which makes it easier to hit.
    for (qsizetype n = 0; n < m_tagBtns.size(); ++n) {
        const qreal x = l.x() + l.width() - 80 - 90 * qreal(n);
        m_tagBtns.at(n).backview->setFrame(QRectF(x, 60, 80, 20));
        m_tagBtns.at(n).button->setFrame(QRectF(x, 55, 80, 30));
    }
    for (const ui::ViewPtr &badge : m_noteCountView->subviews())
        badge->setFrame(m_noteCountView->bounds());
}

void CvTopicSelectTableViewCell::menuClick()
{
    CvUITopicSelectController *chooser = controller;
    if (!chooser || !chooser->isViewLoaded())
        return;
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    // The menu can outlive the row, for example when the table is reloaded under it, so its
    // entries hold the row weakly and do nothing once it is gone.
    const std::weak_ptr<ui::View> weakRow = sharedFromThis();
    // Makes one menu entry: a localised title, and a closure that runs a member function of the
    // row when the entry is chosen.
    const auto command = [&](const char *title, void (CvTopicSelectTableViewCell::*run)()) {
        return QVariantMap { { QStringLiteral("title"), localized(title) },
            { QStringLiteral("selector"),
                QVariant::fromValue(CvUIMenuController::Selector([weakRow, run](
                                                                     const QVariant &, const QVariant &) {
                    if (const auto row = std::static_pointer_cast<CvTopicSelectTableViewCell>(weakRow.lock()))
                        ((*row).*run)();
                })) } };
    };
    // Changing a notebook's cover has no effect yet; the item stays for its place in the menu.
    menu->commandTable = { command("RenameNotebook", &CvTopicSelectTableViewCell::renameNotebookTitle),
        command("DeleteNotebook", &CvTopicSelectTableViewCell::delNotebook),
        command("ChangeCover", nullptr) };
    CvUIPopoverController *popover = chooser->createPopover(menu);
    // Three entries of 44 give 260 by 132. The menu and its popover get the same size, and it
    // follows the table if an entry is added.
    const QSizeF size(kMenuWidth, kMenuRowHeight * menu->commandTable.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    popover->setPopoverContentSize(size);
    // Presenting needs a window. The button's bounds are converted to the chooser's view, because
    // that is the view the popover is placed in.
    if (chooser->view()->window())
        popover->presentPopoverFromRect(m_menuBtn->convertRectTo(m_menuBtn->bounds(), chooser->view()),
            chooser->view(), ui::PopoverArrowDirectionAny, true);
}

void CvTopicSelectTableViewCell::renameNotebookTitle()
{
    CvUITopicSelectController *chooser = controller;
    // The editor works on the title label inside the table, so it needs the chooser, its table and
    // a notebook; lacking one, the command does nothing.
    if (!chooser || !chooser->tableView() || !topic)
        return;
    chooser->removePopover();
    NotebookTitleEditor::present(*textLabel(), *chooser->tableView(), topic, chooser);
}

void CvTopicSelectTableViewCell::delNotebook()
{
    CvUITopicSelectController *chooser = controller;
    if (!chooser || !topic)
        return;
    chooser->removePopover();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The book no longer opens on a notebook that may go.
    if (const auto book = tool->getBookFromMd5(topic->localbookmd5());
        book && book->string(attr::kCurrenttopicid) == topic->topicid()) {
        EditCommit edit;
        book->setValue(attr::kCurrenttopicid, QVariant());
    }
    // Shared by the two refusals below: an alert with a single button and no handler, so closing
    // it changes nothing.
    const auto tell = [chooser](const QString &message) {
        auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        chooser->showAlert(alert);
    };
    if (NotebookInEvernoteAccount(*topic)) {
        tell(localized("CannotDeleteSyncing"));
        return;
    }
    // The workspace never writes into a deleted notebook.
    if (chooser->listHost() && chooser->listHost()->isNotebookOpen(topic->topicid())) {
        tell(localized("CannotDeleteCurrent"));
        return;
    }
    auto alert = ui::AlertController::alertControllerWithTitle(localized("DeleteNoteBookAlertTitle"),
        localized("DeleteNoteBookAlertMsg").replace(QLatin1String("%@"), topic->title()));
    // The first button deletes; Escape and closing the question answer Cancel.
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    // Answers are told apart by position: OK was added first and is 0, Cancel is 1. Swapping the
    // two calls would make Cancel the button that deletes.
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // The table may refill this row while the question is open, so the notebook is captured now
    // and not read from topic when the answer comes.
    const std::shared_ptr<CvTopic> doomed = topic;
    // Held weakly so that an open question does not keep the chooser alive. If the chooser is gone
    // by the time of the answer, nothing is deleted.
    const std::weak_ptr<ui::ViewController> weakChooser = chooser->shared_from_this();
    alert->setTapHandler([doomed, weakChooser](int index) {
        if (index != 0)
            return;
        if (const auto owner = std::static_pointer_cast<CvUITopicSelectController>(weakChooser.lock()))
            owner->deleteTopic(doomed);
    });
    chooser->showAlert(alert);
}

// The row just names the target notebook by its id; whether notes are copied or a map is imported
// is up to the chooser.
void CvTopicSelectTableViewCell::copyNote()
{
    if (controller && topic)
        controller->chooseTopic(topic->topicid());
}

void CvTopicSelectTableViewCell::tagClicked(const ui::Button *button)
{
    // The button is looked up by address among the current ones, so a press from a button that has
    // since been replaced finds no entry and posts nothing.
    for (const TagButton &entry : std::as_const(m_tagBtns)) {
        if (entry.button.get() == button) {
            fnd::NotificationCenter::defaultCenter().post(notif::kSwitchTag, static_cast<const void *>(this),
                { { QStringLiteral("tag"), QVariant::fromValue(entry.tag) } });
            // Leaves at once, since a handler of the notification may refill the row and with it
            // the list being walked.
            return;
        }
    }
}
