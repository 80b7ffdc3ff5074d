#pragma once
// What the flashcard settings panel's command buttons ask of the notebook pane that shows it, which
// this folder cannot include. The pane that owns the panel installs itself (setCommands) and lives
// longer than the panel.
// Thread contract: main thread only.
namespace ui {
class View;
}

class FlashcardsSettingCommands
{
public:
    virtual ~FlashcardsSettingCommands() = default;

    // "Q/A": study the cards with a question; "Review": browse the cards; "Spaced repetition":
    // study only the cards due; the speech button reads the cards aloud, or stops reading.
    virtual void study(ui::View *sender) = 0;
    virtual void review(ui::View *sender) = 0;
    virtual void repetition(ui::View *sender) = 0;
    virtual void speech(ui::View *sender) = 0;
    // True while cards are read aloud: the speech button then offers to stop.
    virtual bool speaking() const = 0;
};
