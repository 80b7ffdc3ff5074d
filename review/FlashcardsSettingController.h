#pragma once
// The flashcard filter and settings panel of a notebook: four command buttons, full-width rows
// stacked from the top ("Q/A", "Review", the speech button, "Spaced repetition", the last only while
// cards of the notebook are due), which the pane that shows it carries out
// (FlashcardsSettingCommands). Opened from the search bar's bookmark
// button (search-bookmark mode) it shows no command. The filter list below the buttons is a
// stand-in: it lists no hashtags and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class FlashcardsSettingCommands;
namespace ui {
class Button;
}

class FlashcardsSettingController : public ui::ViewController
{
public:
    FlashcardsSettingController();

    // Who carries the commands out (null: the buttons do nothing).
    void setCommands(FlashcardsSettingCommands *commands) { m_commands = commands; }
    // The notebook whose cards the panel filters.
    void setCurrTopic(const QString &topicid);
    // True: the choices become a filter text for the notebook pane's search bar and no command
    // shows; false: the ordinary settings panel.
    void setSearchBookMarkMode(bool bookMarkMode);
    bool searchBookMarkMode() const { return m_searchBookMarkMode; }
    // The hashtags the panel lists, one row each.
    QStringList hashtagList() const { return m_hashtagList; }

    // The command buttons in their order from the top (null before the view loads).
    enum Command { StudyCommand, ReviewCommand, SpeechCommand, RepetitionCommand };
    ui::Button *commandButton(Command command) const { return m_buttons[command].get(); }

    // The buttons' height and the font sizes of the first button and of the others.
    static constexpr qreal kButtonHeight = 50;
    static constexpr qreal kStudyFontSize = 16;
    static constexpr qreal kFontSize = 15;

    void loadView() override;
    // The speech button's title follows the reading, the repetition button the due cards.
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void updateButtons();
    // The cards of the notebook due for repetition now (none without a notebook).
    int dueCount() const;

    FlashcardsSettingCommands *m_commands = nullptr;
    QString m_currTopic;
    bool m_searchBookMarkMode = false;
    QStringList m_hashtagList;
    std::array<std::shared_ptr<ui::Button>, 4> m_buttons;
};
