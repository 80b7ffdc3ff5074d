// The notebook pane's flashcards button: the settings panel in the pane's popover with its
// commands, which close the popover and have the workspace start the study or the speech; the
// repetition command only while cards of the notebook are due, the speech command's title
// following the reading.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIPopoverController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"
#include "review/FlashcardsSettingController.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

class NotebookPaneFlashcardsTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        open(800);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
        window->addSubview(workspace);
    }
    // The flashcards button's popover, laid out; null when the panel does not show.
    FlashcardsSettingController *openPanel()
    {
        pane->views().flashcardsBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        FlashcardsSettingController *panel = pane->flashcardsSettingController().get();
        if (!pane->popover() || pane->popover()->contentViewController() != panel)
            return nullptr;
        panel->view()->layoutIfNeeded();
        return panel;
    }
    // The titles of the panel's command buttons that show, from the top.
    static QStringList shownCommands(const FlashcardsSettingController &panel)
    {
        QList<const ui::Button *> shown;
        for (auto command : { FlashcardsSettingController::StudyCommand,
                 FlashcardsSettingController::ReviewCommand, FlashcardsSettingController::SpeechCommand,
                 FlashcardsSettingController::RepetitionCommand }) {
            const ui::Button *button = panel.commandButton(command);
            if (button && !button->isHidden() && !button->frame().isEmpty())
                shown << button;
        }
        std::sort(shown.begin(), shown.end(),
            [](const ui::Button *a, const ui::Button *b) { return a->frame().y() < b->frame().y(); });
        QStringList titles;
        for (const ui::Button *button : shown)
            titles << button->titleLabel()->text();
        return titles;
    }

    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(NotebookPaneFlashcardsTest, TheButtonShowsTheCommandsAndEachStartsItsStudyWithThePopoverClosed)
{
    using Study = vltest::FakeNotebookPaneHost::Study;
    struct Case
    {
        const char *why;
        FlashcardsSettingController::Command command;
        QList<Study> studies;
        int speeches;
    };
    const Case cases[] = {
        { "Q/A studies the question cards", FlashcardsSettingController::StudyCommand, { { true, false } },
            0 },
        { "Review browses the cards", FlashcardsSettingController::ReviewCommand, { { false, false } }, 0 },
        { "the speech button reads aloud", FlashcardsSettingController::SpeechCommand, {}, 1 },
        { "Spaced repetition studies the due cards", FlashcardsSettingController::RepetitionCommand,
            { { true, true } }, 0 },
    };
    // A card of the workspace's notebook is due today: the repetition command shows.
    host.due = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        host.studies.clear();
        host.speeches = 0;
        FlashcardsSettingController *panel = openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(pane->popover()->popoverContentSize(), QSizeF(200, 734)) << "no hashtag rows listed";
        EXPECT_EQ(
            shownCommands(*panel), (QStringList { "Q/A", "Review", "CardsToSpeech", "Spaced repetition" }));
        EXPECT_EQ(
            panel->commandButton(FlashcardsSettingController::StudyCommand)->frame(), QRectF(0, 0, 200, 50))
            << "full-width rows from the top";
        panel->commandButton(c.command)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(pane->popover(), nullptr) << "the popover closes first";
        EXPECT_EQ(host.studies, c.studies);
        EXPECT_EQ(host.speeches, c.speeches);
    }
}

TEST_F(NotebookPaneFlashcardsTest, NoDueCardHidesTheRepetitionAndTheSpeechButtonOffersToStopWhileReading)
{
    struct Case
    {
        const char *why;
        bool speaking;
        QStringList commands;
    };
    const Case cases[] = {
        { "nothing read, nothing due", false, { "Q/A", "Review", "CardsToSpeech" } },
        { "while cards are read aloud", true, { "Q/A", "Review", "StopSpeech" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        shared.speechReading = c.speaking;
        FlashcardsSettingController *panel = openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(shownCommands(*panel), c.commands);
        pane->dismissPopover(false);
    }
    // Opened from the field's bookmark button the panel filters only: no command shows.
    FlashcardsSettingController &panel = *pane->flashcardsSettingController();
    panel.setSearchBookMarkMode(true);
    panel.viewWillLayoutSubviews();
    EXPECT_EQ(shownCommands(panel), QStringList());
}
