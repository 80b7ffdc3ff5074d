#include "review/FlashcardsSettingController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "model/CvModelTool.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "review/FlashcardsSettingCommands.h"

namespace {

// p × a + (1 − p) × b in every channel.
QColor blend(const QColor &a, const QColor &b, qreal p)
{
    return QColor::fromRgbF(p * a.redF() + (1 - p) * b.redF(), p * a.greenF() + (1 - p) * b.greenF(),
        p * a.blueF() + (1 - p) * b.blueF(), p * a.alphaF() + (1 - p) * b.alphaF());
}

} // namespace

FlashcardsSettingController::FlashcardsSettingController() = default;

void FlashcardsSettingController::setCurrTopic(const QString &topicid)
{
    m_currTopic = topicid;
}

void FlashcardsSettingController::setSearchBookMarkMode(bool bookMarkMode)
{
    m_searchBookMarkMode = bookMarkMode;
}

int FlashcardsSettingController::dueCount() const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    return tool && !m_currTopic.isEmpty() ? int(tool->getDueNotes(m_currTopic).size()) : 0;
}

void FlashcardsSettingController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 200, 400));
    setView(root);
    using Run = void (FlashcardsSettingCommands::*)(ui::View *);
    const Run runs[] = { &FlashcardsSettingCommands::study, &FlashcardsSettingCommands::review,
        &FlashcardsSettingCommands::speech, &FlashcardsSettingCommands::repetition };
    const char *titles[] = { QT_TRANSLATE_NOOP("Localizable", "Q/A"),
        QT_TRANSLATE_NOOP("Localizable", "Review"), QT_TRANSLATE_NOOP("Localizable", "CardsToSpeech"),
        QT_TRANSLATE_NOOP("Localizable", "Spaced repetition") };
    for (int i = 0; i < 4; ++i) {
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        ui::Button *sender = button.get();
        const Run run = runs[i];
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
    updateButtons();
}

void FlashcardsSettingController::viewWillAppear(bool)
{
    updateButtons();
    view()->setNeedsLayout();
}

void FlashcardsSettingController::updateButtons()
{
    if (!m_buttons[0])
        return;
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    for (const auto &button : m_buttons) {
        button->setTitleColor(tint, ui::ControlStateNormal);
        button->setTitleColor(toQColor(InterfaceTheme::defaultDisableColor()), ui::ControlStateDisabled);
        button->setTitleColor(blend(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
    }
    const bool speaking = m_commands && m_commands->speaking();
    m_buttons[SpeechCommand]->setTitle(
        speaking ? localized("StopSpeech") : localized("CardsToSpeech"), ui::ControlStateNormal);
    m_buttons[RepetitionCommand]->setEnabled(dueCount() > 0);
}

void FlashcardsSettingController::viewWillLayoutSubviews()
{
    const qreal width = view()->bounds().width();
    for (int i = 0; i < 4; ++i) {
        ui::Button &button = *m_buttons[i];
        button.setFrame(QRectF(0, i * kButtonHeight, width, kButtonHeight));
        button.setHidden(m_searchBookMarkMode || (i == RepetitionCommand && !button.isEnabled()));
    }
}
