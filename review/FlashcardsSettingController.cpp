// The flashcard panel's command buttons, layout, badge and theme. The filter list and its tokens
// are in FlashcardsSettingFilters.cpp.
#include "review/FlashcardsSettingController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FlatUIKit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/View.h"
#include "review/DueCountBadge.h"
#include "review/FlashcardsSettingCommands.h"

#include <QCoreApplication>

namespace {

// Where the badge sits: left of the repetition button's right edge, above its centre.
constexpr qreal kBadgeFromRight = 35;
constexpr qreal kBadgeAboveCentre = 20;
// The tables in loadView are indexed up to this count, so a new button needs an entry in both of
// them.
constexpr int kButtonCount = 4;

} // namespace

FlashcardsSettingController::FlashcardsSettingController() = default;

FlashcardsSettingController::~FlashcardsSettingController()
{
    // The theme observer is registered under this pointer and its handler captures it, so it has
    // to go before the object does.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    // The table exists only once loadView has run. It is shared and holds plain pointers to this
    // controller, which are cleared in case it lives on.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void FlashcardsSettingController::setSearchBookMarkMode(bool bookMarkMode)
{
    // Before the view is loaded only the flag is kept; the first layout reads it.
    m_searchBookMarkMode = bookMarkMode;
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void FlashcardsSettingController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 200, 400));
    setView(root);
    using Run = void (FlashcardsSettingCommands::*)(ui::View *);
    // The position here is the button's index, its place from the top and its entry in the titles
    // below, so the orders must agree with each other and with the command constants. Repetition
    // stands last so that hiding it leaves no gap between the others.
    const Run runs[] = { &FlashcardsSettingCommands::study, &FlashcardsSettingCommands::review,
        &FlashcardsSettingCommands::speech, &FlashcardsSettingCommands::repetition };
    // The macro only marks the texts for translation; the lookup happens in localized() when the
    // title is set.
    const char *titles[] = { QT_TRANSLATE_NOOP("Localizable", "Q/A"),
        QT_TRANSLATE_NOOP("Localizable", "Review"), QT_TRANSLATE_NOOP("Localizable", "CardsToSpeech"),
        QT_TRANSLATE_NOOP("Localizable", "Spaced repetition") };
    for (int i = 0; i < kButtonCount; ++i) {
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        ui::Button *sender = button.get();
        const Run run = runs[i];
        // The handler belongs to the button, so it captures a plain pointer: a shared one would
        // make the button keep itself alive. The commands are read at the time of the tap, so they
        // may be set or changed after loading.
        button->addTarget(
            [this, run, sender](ui::Control &, ui::Event *) {
                if (m_commands)
                    (m_commands->*run)(sender);
            },
            ui::ControlEventTouchUpInside);
        button->setTitle(localized(titles[i]), ui::ControlStateNormal);
        ui::ButtonStyle style = button->style();
        style.titleFontSize = i == StudyCommand ? kStudyFontSize : kFontSize;
        button->setStyle(style);
        if (i == StudyCommand)
            button->titleLabel()->setFont(ui::Font::boldSystemFont(kStudyFontSize));
        root->addSubview(button);
        m_buttons[i] = std::move(button);
    }

    m_tableView = std::make_shared<ui::TableView>(QRectF(0, 0, 200, 400));
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(ui::TableViewCell::SeparatorStyle::None);
    m_tableView->setAllowsMultipleSelection(true);
    m_tableView->setEditingPermanent(true);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);
    m_lineView = std::make_shared<ui::View>(QRectF(0, 0, 200, 1));
    m_lineView->setBackgroundColor(Qt::lightGray);
    root->addSubview(m_lineView);

    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        InterfaceTheme::kRefreshThemeName, nullptr, [this](const fnd::Notification &) { applyTheme(); });
    applyTheme();
    updateButtons();
}

void FlashcardsSettingController::applyTheme()
{
    // Nothing to colour before loadView. It fills all the buttons before it calls this, so the
    // first one stands for the rest.
    if (!m_buttons[0])
        return;
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    for (const auto &button : m_buttons) {
        button->setTitleColor(tint, ui::ControlStateNormal);
        button->setTitleColor(toQColor(InterfaceTheme::defaultDisableColor()), ui::ControlStateDisabled);
        button->setTitleColor(FlatUIKit::mix(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
    }
    m_tableView->reloadData();
}

void FlashcardsSettingController::viewWillAppear(bool)
{
    // The enabled state set here decides in the next layout whether the repetition button shows.
    // Layout is requested explicitly at the end, because refreshDueCount asks for it only when it
    // makes a badge.
    updateButtons();
    updateFromText(m_commands ? m_commands->filterText() : QString());
    refreshDueCount();
    view()->setNeedsLayout();
}

void FlashcardsSettingController::updateButtons()
{
    if (!m_buttons[0])
        return;
    const bool speaking = m_commands && m_commands->speaking();
    m_buttons[SpeechCommand]->setTitle(
        speaking ? localized("StopSpeech") : localized("CardsToSpeech"), ui::ControlStateNormal);
    // Without commands or with nothing due the button is disabled, and the layout then hides it; a
    // caller that changes this state has to request a layout as well.
    m_buttons[RepetitionCommand]->setEnabled(m_commands && m_commands->dueCount() > 0);
}

void FlashcardsSettingController::viewWillLayoutSubviews()
{
    const QRectF bounds = view()->bounds();
    for (int i = 0; i < kButtonCount; ++i) {
        ui::Button &button = *m_buttons[i];
        button.setFrame(QRectF(0, i * kButtonHeight, bounds.width(), kButtonHeight));
        button.setHidden(m_searchBookMarkMode || (i == RepetitionCommand && !button.isEnabled()));
    }
    const bool repetition = !m_buttons[RepetitionCommand]->isHidden();
    // The table starts below the visible buttons. If they were 40 points high, that would be 160
    // with the repetition button, 120 without it and 0 in bookmark mode.
    const qreal top = m_searchBookMarkMode ? 0 : (repetition ? 4 : 3) * kButtonHeight;
    // A panel lower than its buttons gives the table no height instead of a negative one.
    m_tableView->setFrame(QRectF(0, top, bounds.width(), qMax<qreal>(0, bounds.height() - top)));
    // Lies over the table's top edge and stays visible there because loadView adds it after the
    // table.
    m_lineView->setFrame(QRectF(0, top, bounds.width(), 1));
    m_lineView->setHidden(m_searchBookMarkMode);
    if (m_badge) {
        // Badge and button share a superview, so the button's frame can be used directly. A button
        // with its right edge at 200 and its centre at 140 puts the badge's top left corner at
        // (165, 120); the badge keeps its size.
        const QRectF button = m_buttons[RepetitionCommand]->frame();
        QRectF frame = m_badge->frame();
        frame.moveTopLeft(QPointF(button.right() - kBadgeFromRight, button.center().y() - kBadgeAboveCentre));
        m_badge->setFrame(frame);
    }
}

void FlashcardsSettingController::refreshDueCount()
{
    // The count is written into the badge when it is made, so a refresh replaces the badge.
    // Removing it first also clears it when the checks below return early.
    if (m_badge) {
        m_badge->removeFromSuperview();
        m_badge.reset();
    }
    const int count = m_commands ? m_commands->dueCount() : 0;
    ui::Button *button = m_buttons[RepetitionCommand].get();
    // No badge for a count of zero, in bookmark mode, or before loadView has put the button in
    // place.
    if (count == 0 || m_searchBookMarkMode || !button || !button->superview())
        return;
    m_badge = makeDueCountBadge(count);
    button->superview()->addSubview(m_badge);
    // The new badge still sits at the origin; the layout moves it to the button.
    view()->setNeedsLayout();
}
